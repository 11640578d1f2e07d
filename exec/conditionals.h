// Conditionals in item lines, decided while the item runs and while its
// lines are written to the hand-off batch file. Owned by
// exec/conditionals.cpp.
#pragma once

void Exec_If(char* line);
void Exec_If_Member(char* line);
void Exec_If_Username(char* line);
void Exec_Else(char* line);
