// Checking a menu script without running it: the script is loaded as the
// program loads it, every error the loader would stop at is noted and
// loading goes on, and the traps that load silently are warned about. Owned
// by script/check.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

struct Dos_File;

// ---- globals owned by script/check.cpp
// Set while a script is checked: a fatal error of loading is noted
// instead of ending the process.
extern bool script_checked;
// Set while a script is checked with every branch: the parse-time
// conditionals skip nothing.
extern bool check_all_branches;

// What a fatal error of loading throws while a script is checked; the
// loader catches it where the line was handed over, and goes on.
struct Load_Rejected {};

// Called by Critical_Error while a script is checked and read: notes the
// error on the line being loaded and throws Load_Rejected.
[[noreturn]] void Note_Load_Error(int message_number);
// The line reader, for every line it reads of a checked script, loaded or
// skipped, as the file holds it.
struct Text_Line;
void Check_Raw_Line(const Text_Line& raw, Dos_File* file);
// The loader, before it hands a line of a checked script to its handler,
// and after the handler has loaded it.
void Check_Line(const char* line);
void Check_Line_Loaded(const char* line);

enum Severity : std::uint8_t { SEVERITY_ERROR, SEVERITY_WARNING, SEVERITY_NOTE };

struct Diagnostic {
    std::string file;          // host name of the script file, as it was opened
    std::uint32_t line = 0;    // 0: the file as a whole
    std::uint32_t column = 0;  // 1 for the first character; 0 with line 0
    Severity severity = SEVERITY_ERROR;
    std::uint16_t code = 0;  // 101 stands for VX101
    std::string message;     // host text
    std::string source;      // the line as the host wrote it
    // Counted on the line as the loader keeps it (leading blanks and tabs
    // as one blank) until the source is filled in.
    bool kept_column = false;
    bool attached = false;  // a note that belongs to the diagnostic before it
};

constexpr int check_error_limit = 50;  // errors reported for one script

// The files one check read: the script itself and the files it included
// (their identities, Platform_File_Identity).
struct Checked_Files {
    std::uint64_t script = 0;
    std::vector<std::uint64_t> included;
};

// Checks one script as the loader reads it, on a machine already started;
// appends what it finds, in the order of the files, each with its line.
void Check_Script(const char* name, bool all_branches, std::vector<Diagnostic>* found,
                  Checked_Files* files = nullptr);
// The report in the form of compilers (file:line:column: severity: message
// [code], the line and a caret), and as one JSON array.
std::string Text_Report(const std::vector<Diagnostic>& found);
std::string Json_Report(const std::vector<Diagnostic>& found);

// The command "vorlix --check [--all-branches] [--format=json]
// [--no-warnings] FILE...": whether the command line asks for it, and the
// whole program, which gives the exit code (0 nothing found, 1 errors,
// 2 warnings only, 64 a command line it cannot take).
bool Check_Requested(int argc, char** argv);
int Check_Command(int argc, char** argv, Code_Page code_page);
