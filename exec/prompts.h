// "#ask", "#password" and "#display" in item lines. Owned by exec/prompts.cpp.
#pragma once

void Ask_For_Var(char* line);
void Ask_For_Pass(char* line);
void Create_Text_Box(char* line);
