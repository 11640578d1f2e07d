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

// ---- globals owned by exec/variables.cpp
extern Variable vars[variable_slots + 1];  // one spare slot: the tenth is fatal
extern std::uint8_t var_number;

// destination: 140 bytes; always terminated.
void Transcribe_String(const char* source, char* destination);
// The same, also marking which bytes of the destination came from a typed
// value: typed[i] for destination[i], as room as the destination.
void Transcribe_Marking_Typed(const char* source, char* destination, bool* typed);
std::uint16_t Get_VX_Var(const char* reference, char* destination, std::uint8_t room);
// Writes the value, or the byte 255 as the not-found mark.
void Find_Env_Var(const char* reference, char* destination, std::uint8_t room);
std::uint16_t Fcompare(const char* reference, const char* entry);
// The slot whose value Get_VX_Var gives for a reference, or -1.
int Slot_Referred_To(const char* reference);

// Adds a variable in the next slot (the name carries its percent signs);
// the slot past the ninth is taken too, and the item run then ends in
// fatal 0.
void Define_Variable(const char* name_with_percents, const char* value, bool typed);
// Releases every used slot, last first; var_number 0.
void Release_Variables();
