// The text of the hand-off batch file as sh will read it: where each
// character stands (outside quotes, inside double or single quotes, in a
// comment, in a command substitution, in the body of a here-document), so
// that a value the user typed is written as inert text for that place.
// Owned by exec/shell_text.cpp.
#pragma once

#include <cstdint>

struct Dos_File;

enum Quote_State : std::uint8_t { OUTSIDE, IN_DOUBLE, IN_SINGLE, IN_COMMENT };

// One level of command substitution, "$(...)" or a backquoted one; the
// text of the file itself is the first level.
struct Shell_Level {
    Quote_State state;
    bool backquoted;
    bool in_double;            // a backquoted level opened inside double quotes
    bool fresh;                // "$(" just opened it: a "(" now makes it arithmetic
    bool arithmetic;           // "$((...))"
    std::uint8_t parentheses;  // open "(" of subshells inside this level
};

enum Here_Word : std::uint8_t { NO_HERE_WORD, AFTER_HERE_OPERATOR, IN_HERE_WORD };

constexpr int shell_levels = 16;
constexpr int here_delimiter_room = 64;
constexpr int shell_line_room = 141;

struct Shell_Text {
    Dos_File* file;
    Shell_Level levels[shell_levels];
    int depth;
    bool escape_held;  // a backslash of the text, not yet written
    bool word_start;   // outside quotes: the next character begins a word
    bool dollar;       // the last character was an unescaped "$"
    bool less_than;    // the last character was an unescaped "<" outside quotes

    // Here-documents: the word after "<<" ends the body that starts on the
    // next line; a quoted word makes the body literal.
    Here_Word here_word;
    bool here_dash;  // "<<-": tabs before the delimiter line are dropped
    bool here_announced;
    bool in_here_body;
    bool here_quoted;
    char delimiter[here_delimiter_room];
    int delimiter_length;

    // Inside backquotes sh takes backslashes away, and a backquote ends the
    // command whatever quotes stand in it, before it reads the command:
    // once such a character has been written, where a value stands can no
    // longer be told for sure, and typed values keep only characters that
    // are plain text in every place.
    bool uncertain;

    // The line being written, to find the delimiter line.
    char line[shell_line_room];
    int line_length;
    bool line_typed;  // it holds text the user typed
};

void Shell_Text_Start(Shell_Text* text, Dos_File* file);
// A character the supervisor wrote (in the item or in a choice value):
// written as it is, with the quoting it opens or closes followed.
void Shell_Put_Plain(Shell_Text* text, char c);
// A value the user typed: written so that sh takes it as plain text.
void Shell_Put_Typed(Shell_Text* text, const char* value);
// The line end of the hand-off batch file.
void Shell_End_Line(Shell_Text* text);
