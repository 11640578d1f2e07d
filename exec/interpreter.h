// The item interpreter: runs the chosen item's lines. Owned by
// exec/interpreter.cpp.
#pragma once

#include <cstdint>

// Line codes of What_To_Do, the kind of an item line. The batch emission
// acts on the same codes.
constexpr std::uint8_t line_command = 0;  // a DOS command line: the batch emission begins
constexpr std::uint8_t line_submenu = 1;  // begins with a percent sign
constexpr std::uint8_t line_display = 2;
constexpr std::uint8_t line_space = 3;
constexpr std::uint8_t line_floppy = 4;
constexpr std::uint8_t line_ask = 5;
constexpr std::uint8_t line_password = 6;
constexpr std::uint8_t line_logout = 7;
// "#reboot" is tested before "#exit", yet "#exit" has the lower code. The
// codes are fixed; do not renumber them to the order of the tests.
constexpr std::uint8_t line_exit = 8;
constexpr std::uint8_t line_reboot = 9;
constexpr std::uint8_t line_if = 10;
constexpr std::uint8_t line_if_username = 11;
constexpr std::uint8_t line_if_member = 12;
constexpr std::uint8_t line_else = 13;
constexpr std::uint8_t line_endif = 14;

void Execute_Item();
// The line code of an item line.
std::uint16_t What_To_Do(const char* line);
