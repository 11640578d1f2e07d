// Loading the menu script into the tree. Owned by script/loader.cpp.
#pragma once

struct Dos_File;
struct Menu;
struct Linked_Text;

void Parse(const char* name);
void Parse_Engine();
void Parse_Engine_Exist();
void Parse_Menu(const char* line);
void Parse_Item(const char* line);
void Parse_Item_Text(const char* line);
Menu* Find_Menu(Linked_Text* line);
