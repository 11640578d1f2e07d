// Conditionals in item lines, decided while the item runs and while its
// lines are written to the hand-off batch file, and the tests they share
// with the conditionals the loader decides. Owned by exec/conditionals.cpp.
#pragma once

#include <cstdint>

// typed marks the bytes of the line that came from a typed value (null:
// none): they are operands only, never the sign that compares them.
void Exec_If(char* line, const bool* typed);
void Exec_If_Member(char* line);
void Exec_If_Username(char* line);
void Exec_Else(char* line);

// ---- shared with the loader's conditionals (script/conditionals.cpp)

// One line met by a skip: whether the skip ends on it ("#endif" or "#else"
// of its own level), counting the levels that "#if ", "#if_member",
// "#if_username" and "#if_group" open and "#endif" closes in depth.
bool Skip_Ends_At(const char* line, std::uint8_t& depth);
// The text condition after its keyword: "left = right", "left == right",
// "left != right", or one text that holds unless it is empty or begins
// with "%". Ends the left text in place; "!" without "=" is fatal. A sign
// marked in typed (for operand[i], typed[i]; null: none) is text of an
// operand.
bool Text_Condition_Holds(char* operand, const bool* typed);
// "name" or "!name": the group-membership or user-name test, reversed by
// the "!". The name is changed in place.
bool Identity_Condition_Holds(char* argument, bool membership);
