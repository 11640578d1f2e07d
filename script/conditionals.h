// Conditionals and includes decided while the script loads. Owned by
// script/conditionals.cpp.
#pragma once

#include <cstddef>

struct Dos_File;

// The longest file name an include takes, without ".mnu".
constexpr std::size_t include_name_limit = 79;

void Parse_If(const char* text, Dos_File* file);
void Parse_If_Member(const char* text, Dos_File* file);
void Parse_If_Username(const char* text, Dos_File* file);
void Parse_Else(Dos_File* file);
void Include(const char* text);
void IncludeExist(const char* text);
