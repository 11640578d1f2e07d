// The text of the hand-off batch file as sh will read it. A value the user
// typed never enters the file as shell text: it is assigned to a variable
// VXASK_n right after the first line, and each reference to it is written
// as an expansion of that variable fit for the place where it stands. The
// writer follows the file character by character (quotes, command and
// parameter substitutions, arithmetic, here-documents, comments, case
// patterns) only to choose among these few forms. Owned by
// exec/shell_text.cpp.
#pragma once

#include <cstdint>
#include <vector>

struct Dos_File;

enum Quote_State : std::uint8_t { OUTSIDE, IN_DOUBLE, IN_SINGLE, IN_COMMENT, IN_HERE, IN_HERE_QUOTED };

enum Level_Kind : std::uint8_t {
    LEVEL_FILE,
    LEVEL_COMMAND,    // "$(...)"
    LEVEL_BACKQUOTE,  // `...`
    LEVEL_BRACKET,    // "$[...]", arithmetic
    LEVEL_PARAMETER,  // "${...}"
    LEVEL_HERE_BODY,  // the body of a here-document
};

// Where a "${...}" stands: its name, a subscript, after a colon, an
// offset, or the word of an operator.
enum Parameter_Part : std::uint8_t {
    PARAMETER_START,
    PARAMETER_NAME,
    PARAMETER_SUBSCRIPT,
    PARAMETER_NAMED,
    PARAMETER_COLON,
    PARAMETER_OFFSET,
    PARAMETER_WORD
};

constexpr int shell_word_room = 16;

// One level of nesting; the text of the file itself is the first level.
struct Shell_Level {
    Level_Kind kind;
    Quote_State state;
    bool ansi_quoted;               // the single quotes are $'...', where "\" escapes
    bool in_double;                 // opened inside double quotes (or an unquoted here-document body)
    bool fresh;                     // "$(" just opened it: a "(" now makes it arithmetic
    bool arithmetic;                // everything here is evaluated as a number
    std::uint32_t parentheses;      // open "(" inside this level
    std::uint32_t arithmetic_mark;  // "((": arithmetic while parentheses reach it (0: none)
    bool parenthesis_at_start;      // the last character was a "(" that began a word
    std::uint32_t brackets;         // open "[" of "$[" or of a parameter's subscript
    std::uint32_t subscripts;       // open "[" of an array subscript in a word
    Parameter_Part part;

    // The command being read at this level.
    char word[shell_word_room];
    std::uint8_t word_length;
    bool word_pending;
    bool word_quoted;             // the word holds quoting: it is no keyword
    std::uint8_t words;           // words of the command so far, reserved words not counted
    std::uint8_t words_finished;  // every word that has ended here
    bool numeric_command;         // let, shift, ulimit, integer, typeset -i
    bool declaration;             // typeset, declare, local: "-i" makes it numeric
    bool integer_declaration;     // its names get the integer attribute
    bool integer_assignment;      // the word assigns to a variable with it
    bool after_comparison;        // the last word was -eq, -ne, -lt, -le, -gt or -ge
    bool semicolon;               // the last character was ";"
    std::uint32_t cases;          // open case commands
    bool case_subject;            // between "case" and "in"
    bool case_pattern;            // reading a pattern of the innermost case
};

// Deeper than this the writer stops following and writes every reference
// as a number, which is plain text in every place.
constexpr int shell_levels_most = 4096;
// Variables given the integer attribute: what is assigned to them is
// evaluated as a number.
constexpr int integer_names_most = 32;
constexpr int here_delimiter_room = 64;
constexpr int here_documents_pending = 8;
constexpr int shell_line_room = 141;

enum Here_Word : std::uint8_t { NO_HERE_WORD, AFTER_HERE_OPERATOR, IN_HERE_WORD };

struct Here_Document {
    char delimiter[here_delimiter_room];
    int delimiter_length;
    bool dash;    // "<<-": tabs before the delimiter line are dropped
    bool quoted;  // a quoted word makes the body literal
};

struct Shell_Text {
    Dos_File* file;
    std::vector<Shell_Level> levels;
    int depth;
    int lost;          // levels opened beyond the deepest one followed
    bool escape_held;  // a backslash of the text, not yet written
    bool word_start;   // outside quotes: the next character begins a word
    bool dollar;       // the last character was an unescaped "$"
    bool less_than;    // the last character was an unescaped "<" outside quotes

    // The word after "<<" being read, and the here-documents whose bodies
    // start on the next line, in order.
    Here_Word here_word;
    Here_Document word;
    Here_Document pending[here_documents_pending];
    int pending_count;
    int body_level;  // the level of the body being read, or -1

    // Inside backquotes sh takes backslashes away, and a backquote ends the
    // command whatever quotes stand in it, before it reads the command:
    // once such a character has been written, where a reference stands can
    // no longer be told for sure.
    bool uncertain;

    char integer_names[integer_names_most][shell_word_room];
    int integer_count;

    // The line being written, to find the delimiter line.
    char line[shell_line_room];
    int line_length;
    bool line_typed;  // it holds a typed value or a reference to one
};

void Shell_Text_Start(Shell_Text* text, Dos_File* file);
// The assignments of the typed values, one line each: VXASK_n='value'.
// Written straight to the file, not through the line being followed.
void Shell_Assign_Typed(Dos_File* file, std::uint8_t slot_number, const char* value);
// A character the supervisor wrote (in the item or in a choice value):
// written as it is, with the quoting it opens or closes followed.
void Shell_Put_Plain(Shell_Text* text, char c);
// A reference to the typed value of slot n (counted from 1), written as an
// expansion of VXASK_n fit for its place; rest is the line after the
// reference, to see whether an operator that compares numbers follows.
void Shell_Put_Typed(Shell_Text* text, std::uint8_t slot_number, const char* value, const char* rest);
// The line end of the hand-off batch file.
void Shell_End_Line(Shell_Text* text);
