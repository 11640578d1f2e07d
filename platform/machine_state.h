// What the parts of the stand-in PC share: the machine itself
// (platform/machine.cpp), its DOS files (platform/files.cpp), its
// environment block (platform/environment.cpp) and its network client
// (platform/network.cpp). Private to them; nothing else includes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"

// ---- owned by platform/machine.cpp
extern Code_Page code_page;
// Reports to standard error are held until the terminal is restored.
extern std::string error_output;
// Why files were refused, written after the report that follows from it.
extern std::string refusal_notes;

// ---- owned by platform/files.cpp
// A line of a file of host text that holds characters beyond ASCII.
struct Differing_Line {
    std::size_t start;
    std::uint8_t kind;
};

struct Dos_File {
    std::FILE* stream = nullptr;  // files being written
    bool writing() const { return stream != nullptr; }
    std::string name;
    std::string temp_name;
    bool failed = false;   // a write did not reach the file
    bool as_host = false;  // the bytes written are host text already

    // A file being read that holds more than ASCII is held whole: its
    // program text (up to the first Ctrl-Z; its CRs are dropped as it is
    // read) and, for a file of host text, the host's bytes beside it, with
    // what each line of the two has in common.
    std::string text;
    std::string host;
    std::vector<Differing_Line> differing_lines;  // by where they start in host
    std::size_t next_differing = 0;
    std::size_t at = 0;
    std::size_t host_at = 0;
    bool lines_in_step = true;  // host_at is where the line at `at` begins
    bool holds_end_mark = false;
    // While a file holds ASCII alone, `text` is a window of it that is
    // read on as its lines are taken: the descriptor, how many more bytes
    // the size limit lets come, and where the window stands in the file.
    int fd = -1;
    std::size_t stream_left = 0;
    std::size_t window_start = 0;
    // A line with a CR inside it, without its CRs.
    std::string scratch;
    std::string host_scratch;
    std::uint64_t identity = 0;
};

// Every file open now, so that the end of the process closes them all.
extern std::vector<Dos_File*> open_files;
void Closed(Dos_File* file);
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
