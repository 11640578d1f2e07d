// Reading script lines and taking them apart. Owned by script/reader.cpp.
#pragma once

#include <cstdint>

struct Dos_File;

constexpr int line_room = 141;  // 140 characters and the NUL

// Reads the next line into buffer (at least 141 bytes); 0xFF as its first
// byte at the end of the file.
void Read_Line(char* buffer, Dos_File* file);
std::uint16_t Compare(const char* text, const char* keyword);
const char* After_Space(const char* text);
const char* After_Equals(const char* text);
const char* After_Comma(const char* text);
std::uint8_t Get_Value(const char* text, std::uint8_t default_value);
std::uint8_t Get_Palette(const char* text, std::uint8_t default_palette_number);
std::uint8_t Get_Color(const char* text, std::uint8_t default_attribute);

// 1 when the two texts are equal as wholes, the letters A to Z compared
// without regard to case and every other byte exactly.
std::uint16_t Equal_Ignoring_Case(const char* a, const char* b);
