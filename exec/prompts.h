// "#ask", "#password" and "#display" in item lines. Owned by exec/prompts.cpp.
#pragma once

#include <cstddef>

void Ask_For_Var(char* line);
void Ask_For_Pass(char* line);
void Create_Text_Box(char* line);

// The variable name of "#ask" and "#floppy": after the keyword and its
// blanks, up to the next blank, comma or end of line. Keeps it as
// "%name%" (cut to fit name_room) and returns the end of the name.
const char* Command_Variable_Name(const char* line, char* name, std::size_t name_room);
