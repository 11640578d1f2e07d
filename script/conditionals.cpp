// Conditionals decided once while the script loads, and the inclusion of
// other script files. A condition that does not hold makes the loader read
// on without loading, up to the matching "#else" or "#endif".
#include "script/conditionals.h"

#include <cstring>

#include "core/messages.h"
#include "exec/variables.h"
#include "net/identity.h"
#include "platform/platform.h"
#include "script/check.h"
#include "script/loader.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

constexpr std::size_t include_name_limit = 79;  // the name, without ".mnu"
constexpr std::size_t include_name_room = 84;   // the name, ".mnu" and the NUL

bool At_End_Of_File(const char* line) { return static_cast<unsigned char>(line[0]) == 0xFF; }

char* Skip_Blanks(char* text) {
    while (*text == ' ') ++text;
    return text;
}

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

bool Opens_Level(const char* line) {
    return Compare(line, "#if ") || Compare(line, "#if_member") || Compare(line, "#if_username") ||
           Compare(line, "#if_group");
}

// Reads on without loading up to the "#endif", or the "#else", of the
// level where the scan began. Indented lines belong to items and never count.
void Skip_Section(Dos_File* file) {
    if (check_all_branches) return;
    char line[line_room];
    std::uint8_t depth = 0;
    for (;;) {
        Read_Line(line, file);
        if (At_End_Of_File(line)) {
            Drop_Rest_Of_File(file);
            return;
        }
        if (Compare(line, "#endif")) {
            if (depth == 0) return;
            --depth;
        } else if (Compare(line, "#else")) {
            if (depth == 0) return;
        } else if (Opens_Level(line)) {
            // A further level would wrap the 8-bit depth and end the scan
            // inside the section it is meant to pass over.
            if (depth == 255) Critical_Error(message_syntax_error);
            ++depth;
        }
    }
}

// The text condition: "left = right", "left == right", "left != right", or
// one text that holds unless it is empty or begins with "%".
bool Condition_Holds(char* condition) {
    char* op = std::strpbrk(condition, "!=");
    if (!op) return condition[0] != 0 && condition[0] != '%';
    bool differ = *op == '!';
    char* right = op + 1;
    if (differ) {
        if (*right != '=') Critical_Error(message_syntax_error);
        ++right;
    } else if (*right == '=') {
        ++right;
    }
    right = Skip_Blanks(right);
    char* left_end = op;
    while (left_end > condition && left_end[-1] == ' ') --left_end;
    *left_end = 0;
    bool equal = Equal_Ignoring_Case(condition, right) != 0;
    return differ ? !equal : equal;
}

// "if_member" and "if_username": an optional "!" reverses the test.
void Identity_Condition(const char* text, Dos_File* file, bool group) {
    char buffer[line_room];
    char* argument = Expanded_Argument(text, buffer);
    bool reversed = *argument == '!';
    if (reversed) ++argument;
    bool holds = (group ? IsMember(argument) : UserName(argument)) != 0;
    if (holds == reversed) Skip_Section(file);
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
    if (!Condition_Holds(Expanded_Argument(text, buffer))) Skip_Section(file);
}

void Parse_If_Member(const char* text, Dos_File* file) { Identity_Condition(text, file, true); }

void Parse_If_Username(const char* text, Dos_File* file) { Identity_Condition(text, file, false); }

void Parse_Else(Dos_File* file) { Skip_Section(file); }

void Include(const char* text) { Read_Included(text, true); }

void IncludeExist(const char* text) { Read_Included(text, false); }
