// Conditionals decided once while the script loads, and the inclusion of
// other script files. A condition that does not hold makes the loader read
// on without loading, up to the matching "#else" or "#endif".
#include "script/conditionals.h"

#include <cstring>

#include "core/messages.h"
#include "exec/conditionals.h"
#include "exec/variables.h"
#include "platform/platform.h"
#include "script/check.h"
#include "script/loader.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

constexpr std::size_t include_name_room = include_name_limit + sizeof ".mnu";  // the name, ".mnu" and the NUL

// The directive text through the variable substitution, and a pointer to
// what follows its first word and the blanks after it.
char* Expanded_Argument(const char* text, char* buffer) {
    Transcribe_String(text, buffer);
    return buffer + (After_Space(buffer) - buffer);
}

// Whatever follows in this file is not loaded: reading stops with the file.
void Drop_Rest_Of_File(Dos_File* file) {
    while (Platform_Read_Char(file) >= 0) {
    }
}

// Reads on without loading up to the "#endif", or the "#else", of the
// level where the scan began. Indented lines belong to items and never count.
void Skip_Section(Dos_File* file) {
    if (check_all_branches) return;
    char room[line_room];
    std::uint8_t depth = 0;
    Line_Window* window = Platform_Line_Window(file);
    for (;;) {
        const char* line = Next_Line(file, window, room);
        if (!line) {
            Drop_Rest_Of_File(file);
            return;
        }
        if (Skip_Ends_At(line, depth)) return;
    }
}

// "if_member" and "if_username": an optional "!" reverses the test.
void Identity_Condition(const char* text, Dos_File* file, bool group) {
    char buffer[line_room];
    if (!Identity_Condition_Holds(Expanded_Argument(text, buffer), group)) Skip_Section(file);
}

void Read_Included(const char* text, bool must_open) {
    const char* saved_file = current_file;
    std::uint16_t saved_count = line_count;
    // The name is opened as the bytes the script holds.
    const char* name = Host_Text(After_Equals(text));
    std::size_t length = std::strlen(name);
    // No name, or one the buffer cannot hold: the directive's own line is
    // named in the report.
    if (length == 0 || length > include_name_limit) Critical_Error(message_illegal_value);
    char name_buffer[include_name_room];
    std::memcpy(name_buffer, name, length + 1);

    line_count = 0;
    current_file = name_buffer;
    if (must_open)
        Parse_Engine();
    else
        Parse_Engine_Exist();
    current_file = saved_file;
    line_count = saved_count;
}

}  // namespace

void Parse_If(const char* text, Dos_File* file) {
    char buffer[line_room];
    // No typed value exists yet while the script loads.
    if (!Text_Condition_Holds(Expanded_Argument(text, buffer), nullptr)) Skip_Section(file);
}

void Parse_If_Member(const char* text, Dos_File* file) { Identity_Condition(text, file, true); }

void Parse_If_Username(const char* text, Dos_File* file) { Identity_Condition(text, file, false); }

void Parse_Else(Dos_File* file) { Skip_Section(file); }

void Include(const char* text) { Read_Included(text, true); }

void IncludeExist(const char* text) { Read_Included(text, false); }
