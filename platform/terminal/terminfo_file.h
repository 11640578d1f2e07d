// A compiled terminfo entry (term(5)) read from its file without libtinfo:
// the same directories in the same order as libtinfo searches them, the
// standard capabilities of either number format. Owned by
// platform/terminal/terminfo_file.cpp.
#pragma once

#include <cstdint>
#include <string>

struct Terminfo_Entry {
    std::string bytes;  // the whole file
    std::uint16_t bool_count = 0, number_count = 0, string_count = 0, table_size = 0;
    std::size_t bools_at = 0, numbers_at = 0, offsets_at = 0, table_at = 0;
    bool wide_numbers = false;  // the 32-bit format
    // A name this reader does not know was asked for (an extended
    // capability, or one added to the device's list but not to the
    // reader's): its answers are then not libtinfo's, and the caller takes
    // the entry through libtinfo instead.
    mutable bool asked_unknown = false;
};

// Finds and reads the entry of the kind: TERMINFO, then ~/.terminfo, then
// each directory of TERMINFO_DIRS (an empty part is the system's own),
// then the system directories (the last three not for a program running
// with another user's or group's rights, as libtinfo does). False when
// there is none, or where libtinfo would not take it as it stands: a
// generic or hard-copy kind, a damaged file, or a command character set
// through CC (libtinfo then rewrites the strings).
bool Terminfo_Read_Entry(const std::string& kind, Terminfo_Entry* entry);

// A capability of the entry by its terminfo name, as libtinfo's tigetstr,
// tigetnum and tigetflag answer it for the names the terminal device reads
// (cup, colors, am, ...): null, -1 and 0 for one the entry lacks; a name
// the reader does not know answers the same and marks the entry
// asked_unknown.
const char* Terminfo_Entry_String(const Terminfo_Entry& entry, const char* name);
int Terminfo_Entry_Number(const Terminfo_Entry& entry, const char* name);
bool Terminfo_Entry_Flag(const Terminfo_Entry& entry, const char* name);

// The screen size libtinfo keeps as lines and cols after loading for the
// terminal on fd: the window's size, LINES and COLUMNS over it, the
// entry's own where those give none, else 24 x 80.
void Terminfo_Screen_Size(const Terminfo_Entry& entry, int fd, int* lines, int* columns);
