// The text of the hand-off batch file as sh will read it. A value the user
// typed never enters the file as shell text: it is assigned to a variable
// VXASK_n right after the first line, and each reference to it is written
// as an expansion of that variable fit for the place where it stands. The
// writer follows the file character by character (quotes, command and
// parameter substitutions, arithmetic, here-documents, comments, case
// patterns) only to choose among these few forms. Owned by
// exec/shell_text.cpp, which keeps where the file stands to itself.
#pragma once

#include <cstdint>

struct Dos_File;

// Deeper than this the writer stops following and writes every reference
// as a number, which is plain text in every place.
constexpr int shell_levels_most = 4096;

// Begins the command lines of a hand-off file.
void Shell_Text_Start(Dos_File* file);
// The assignments of the typed values, one line each: VXASK_n='value'.
// Written straight to the file, not through the line being followed.
void Shell_Assign_Typed(Dos_File* file, std::uint8_t slot_number, const char* value);
// A character the supervisor wrote (in the item or in a choice value):
// written as it is, with the quoting it opens or closes followed.
void Shell_Put_Plain(char c);
// A reference to the typed value of slot n (counted from 1), written as an
// expansion of VXASK_n fit for its place; rest is the line after the
// reference, to see whether an operator that compares numbers follows.
void Shell_Put_Typed(std::uint8_t slot_number, const char* value, const char* rest);
// The line end of the hand-off batch file.
void Shell_End_Line();
