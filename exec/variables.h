// The program variables of one item run and the substitution of %name%
// references by program or environment variables. Owned by
// exec/variables.cpp.
#pragma once

#include <cstdint>

struct Variable {
    char* name;   // with a percent sign before and after it
    char* value;  // empty counts as undefined
    bool typed;   // typed by the user: reaches the hand-off file only as data
};

constexpr int variable_slots = 9;
// The first byte Find_Env_Var writes for a name the environment lacks.
constexpr char not_found_mark = static_cast<char>(0xFF);

// ---- globals owned by exec/variables.cpp
extern Variable vars[variable_slots + 1];  // one spare slot: the tenth is fatal
extern std::uint8_t var_number;
// The first byte of the environment block that every environment look-up
// searches; Set_Up_Enviroment (core/handoff.h) sets it.
extern char* env_start;

// The room of a line with its references replaced, the NUL included; the
// work buffers of the commands that take such lines have the same room.
constexpr std::uint8_t transcription_room = 140;

// destination: transcription_room bytes; always terminated.
void Transcribe_String(const char* source, char* destination);
// The same, also marking which bytes of the destination came from a typed
// value: typed[i] for destination[i], as room as the destination.
void Transcribe_Marking_Typed(const char* source, char* destination, bool* typed);
// Copies the value of the program variable a reference names; 0 when no
// slot holds it.
std::uint16_t Get_VX_Var(const char* reference, char* destination, std::uint8_t room);
// Writes the value, or not_found_mark as its first byte.
void Find_Env_Var(const char* reference, char* destination, std::uint8_t room);
// 1 when an environment entry (NAME=value) is the variable a reference
// (%name%) names, letters in either case.
std::uint16_t Fcompare(const char* reference, const char* entry);
// The slot whose value Get_VX_Var gives for a reference, or -1.
int Slot_Referred_To(const char* reference);

// Adds a variable in the next slot (the name carries its percent signs);
// the slot past the ninth is taken too, and the item run then ends in
// fatal 0.
void Define_Variable(const char* name_with_percents, const char* value, bool typed);
// Releases every used slot, last first; var_number 0.
void Release_Variables();
