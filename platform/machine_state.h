// What the parts of the stand-in PC share: the machine itself
// (platform/machine.cpp), its DOS files (platform/files.cpp), its
// environment block (platform/environment.cpp) and its network client
// (platform/network.cpp). Private to them; nothing else includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// ---- owned by platform/machine.cpp
extern Code_Page code_page;
// Why files were refused, written after the report that follows from it.
extern std::string refusal_notes;

// ---- owned by platform/files.cpp
// Drops the files still being written: they never appear under their
// names (the end of the process).
void Drop_Files_Being_Written();
// A file being written under a temporary name, dropped if the process ends
// before it is renamed into place; and forgotten once it is.
void Remember_Created(const std::string& temp_name);
void Forget_Created(const std::string& temp_name);

// ---- owned by platform/environment.cpp
// The entries handed back to the launcher by this process, one a line: the
// write-back file is written whole at every entry.
extern std::string written_back;
// An entry as program text when it converts without loss; false when it
// stays as it came.
bool Program_Entry(const char* entry, std::size_t length, std::string* text);
// The block built from the process's environment.
void Build_Environment_Block();

// ---- owned by platform/network.cpp
// The local login waits to be looked up until the network client is used:
// most scripts never ask who is logged in.
extern bool local_login_pending;
