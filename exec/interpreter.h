// The item interpreter: runs the chosen item's lines. Owned by
// exec/interpreter.cpp.
#pragma once

#include <cstdint>

void Execute_Item();
// The line code 0 to 14 of an item line.
std::uint16_t What_To_Do(const char* line);
