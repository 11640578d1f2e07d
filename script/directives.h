// The configuration directives of the script. Owned by script/directives.cpp.
#pragma once

struct Dos_File;

void Parse_Command(const char* line, Dos_File* file);
