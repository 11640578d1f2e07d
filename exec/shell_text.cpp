// Follows the hand-off batch file as sh will read it and writes each
// reference to a typed value as one of a few expansions of its VXASK_n
// variable: "${VXASK_n}" outside quotes, ${VXASK_n} inside double quotes,
// in unquoted here-document bodies, in comments and wherever the place is
// not sure, '"${VXASK_n}"' inside single quotes. Where a shell evaluates
// the text as a number, a variable would be evaluated again, so the value
// itself is written when it is a decimal integer, else 0. A quoted
// here-document body is never expanded, so the value itself is written
// there, reduced to characters that are plain everywhere.
//
// None of these forms holds a backslash or a backquote, and each leaves
// the quoting as it found it: where the writer misjudges a place, the
// value is at worst split into words, never read as commands.
//
// The map of the states. The file is a stack of levels; the first is the
// file itself, and each of these opens one more until its end:
//
//   "$(" ... ")"     command      "$((" makes it arithmetic
//   "`" ... "`"      backquote    from here on the place is not sure
//   "$[" ... "]"     bracket      arithmetic
//   "${" ... "}"     parameter    start > name > subscript / colon > offset,
//                                 or the word of an operator
//   body lines       here_body    after the line that holds "<<word"
//
// In every level the characters stand in one quoting state:
//
//   outside  --'-->  in_single   (--'--> outside; $'...' lets "\" escape)
//   outside  --"-->  in_double   (--"--> outside)
//   outside  --#-->  in_comment  (at a word's start; the line end closes it)
//   here_body:       in_here (unquoted word) or in_here_quoted (quoted word)
//
// Outside quotes the level also follows the command being read (its words,
// "((", subscripts, case patterns, the declarations that give names the
// integer attribute): that is what tells a numeric place from a string one.
// After "<<" the here word is read (none > after_operator > in_word); its
// document waits in pending until the line ends.
#include "exec/shell_text.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"

namespace {

enum class Quote_State : std::uint8_t { outside, in_double, in_single, in_comment, in_here, in_here_quoted };

enum class Level_Kind : std::uint8_t {
    file,
    command,    // "$(...)"
    backquote,  // `...`
    bracket,    // "$[...]", arithmetic
    parameter,  // "${...}"
    here_body,  // the body of a here-document
};

// Where a "${...}" stands: its name, a subscript, after a colon, an
// offset, or the word of an operator.
enum class Parameter_Part : std::uint8_t { start, name, subscript, named, colon, offset, word };

constexpr int shell_word_room = 24;  // the longest name of an integer variable, and more

// One level of nesting; the text of the file itself is the first level.
struct Shell_Level {
    Level_Kind kind;
    Quote_State state;
    bool ansi_quoted;               // the single quotes are $'...', where "\" escapes
    bool in_double;                 // opened inside double quotes (or an unquoted here-document body)
    bool in_here_body;              // opened in an unquoted here-document body
    bool fresh;                     // "$(" just opened it: a "(" now makes it arithmetic
    bool arithmetic;                // everything here is evaluated as a number
    std::uint32_t parentheses;      // open "(" inside this level
    std::uint32_t arithmetic_mark;  // "((": arithmetic while parentheses reach it (0: none)
    bool parenthesis_at_start;      // the last character was a "(" that began a word
    std::uint32_t brackets;         // open "[" of "$[" or of a parameter's subscript
    std::uint32_t subscripts;       // open "[" of an array subscript in a word
    bool assigned_subscript;        // that subscript is of an assignment, where "<" is a shift
    Parameter_Part part;
    bool pattern;  // the word of "${...}" is a pattern: after "#", "%", "/", "^" or ","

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
    bool naming;                  // unset or a declaration: a quoted "name[" still has a subscript
    bool integer_assignment;      // the word assigns to a variable with it
    bool command_prefix;          // "builtin" or "command": the command word is still to come
    bool reading;                 // the command is read, whose -t, -u, -n, -N and -k take numbers
    bool numeric_argument;        // the word being read is the number of such an option
    bool keyword_ended;           // the last word was a reserved word or "for"
    std::uint32_t compound_mark;  // "name=(": its elements while parentheses reach it (0: none)
    bool compound_integer;        // that name has the integer attribute: each element is evaluated
    bool function_name;           // after "function": the name comes, then the body's first word
    bool after_comparison;        // the last word was -eq, -ne, -lt, -le, -gt or -ge
    bool semicolon;               // the last character was ";"
    std::uint32_t cases;          // open case commands
    bool case_subject;            // between "case" and "in"
    bool case_pattern;            // reading a pattern of the innermost case
};

// Variables given the integer attribute: what is assigned to them is
// evaluated as a number.
constexpr int integer_names_most = 64;
constexpr int here_delimiter_room = 64;
constexpr int here_documents_pending = 8;
constexpr int shell_line_room = 141;

enum class Here_Word : std::uint8_t { none, after_operator, in_word };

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
    bool dollar_held;  // that "$", not yet written: before a typed value it is a dollar sign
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

    // A probe that follows the rest of a line ahead of the writer holds
    // only the level it starts in; the levels around it are read from the
    // writer (under) when it leaves into them.
    const Shell_Text* under;
    int under_depth;  // the writer's level that the probe's first level is
};

void Put_Plain(Shell_Text& text, char c);

constexpr const char* typed_prefix = "VXASK_";
constexpr int form_room = 32;
constexpr int number_room = 140;

// A reference from here is good until the next level is entered.
Shell_Level& Level(Shell_Text& text) { return text.levels[text.depth]; }

// Every byte reaches the file through here; the line is kept to find the
// delimiter line of a here-document.
void Put(Shell_Text& text, char c) {
    if (text.file) Platform_Write(text.file, &c, 1);
    if (text.line_length < shell_line_room - 1) text.line[text.line_length] = c;
    if (text.line_length < shell_line_room) ++text.line_length;
}

bool Blank(char c) { return c == ' ' || c == '\t'; }

bool Ends_Word(char c) {
    return Blank(c) || c == ';' || c == '&' || c == '|' || c == '(' || c == ')' || c == '<' || c == '>';
}

bool Name_Character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool One_Of(const char* word, const char* const* list) {
    for (const char* const* entry = list; *entry; ++entry)
        if (std::strcmp(word, *entry) == 0) return true;
    return false;
}

void Enter(Shell_Text& text, Level_Kind kind) {
    if (text.under_depth + text.depth + 1 >= shell_levels_most) {
        ++text.lost;
        return;
    }
    const Shell_Level& around = Level(text);
    bool in_double = around.state == Quote_State::in_double || around.state == Quote_State::in_here ||
                     (around.kind == Level_Kind::parameter && around.in_double);
    bool in_here_body =
        around.state == Quote_State::in_here || (around.kind == Level_Kind::parameter && around.in_here_body);
    // A new level may move the levels: around is not read after this.
    ++text.depth;
    if (static_cast<std::size_t>(text.depth) == text.levels.size()) text.levels.emplace_back();
    Shell_Level& level = Level(text);
    level = Shell_Level{};
    level.kind = kind;
    level.state = Quote_State::outside;
    level.in_double = in_double;
    level.in_here_body = in_here_body;
    level.fresh = kind == Level_Kind::command;
    level.arithmetic = kind == Level_Kind::bracket;
    text.word_start = true;
}

void Leave(Shell_Text& text) {
    if (text.depth > 0) {
        --text.depth;
    } else if (text.under && text.under_depth > 0) {
        --text.under_depth;
        text.levels[0] = text.under->levels[text.under_depth];
    }
    text.word_start = false;
}

// Whether a backquoted level stands around the current place.
bool Inside_Backquotes(const Shell_Text& text) {
    for (int level = 1; level <= text.depth; ++level)
        if (text.levels[level].kind == Level_Kind::backquote) return true;
    return false;
}

// ---------------------------------------------------------------- commands

void Reset_Command(Shell_Level& level) {
    level.words = 0;
    level.numeric_command = false;
    level.declaration = false;
    level.integer_declaration = false;
    level.naming = false;
    level.after_comparison = false;
    level.command_prefix = false;
    level.reading = false;
    level.numeric_argument = false;
    level.function_name = false;
}

// The variables that bash, mksh or zsh give the integer attribute by
// themselves: what is assigned to them is evaluated.
constexpr const char* shell_integer_names[] = {
    "BASHPID", "COLUMNS",  "EGID",    "EUID",         "FUNCNEST",        "GID",
    "HISTCMD", "HISTSIZE", "KSHEGID", "KSHGID",       "KSHUID",          "LINENO",
    "LINES",   "OPTIND",   "PGRP",    "PPID",         "RANDOM",          "SAVEHIST",
    "SECONDS", "SHLVL",    "SRANDOM", "TMOUT",        "TRY_BLOCK_ERROR", "TRY_BLOCK_INTERRUPT",
    "TTYIDLE", "UID",      "USER_ID", "ZSH_SUBSHELL",
};

bool In_Compound_Assignment(const Shell_Level& level) {
    return level.compound_mark > 0 && level.parentheses >= level.compound_mark;
}

// An option of read that takes a number: the last letter of the word, or
// any of them with the number attached.
constexpr const char* read_number_options = "tunNk";

bool Integer_Name(const Shell_Text& asking, const char* name, std::size_t length) {
    const Shell_Text& text = asking.under ? *asking.under : asking;
    for (int i = 0; i < text.integer_count; ++i)
        if (std::strlen(text.integer_names[i]) == length &&
            std::memcmp(text.integer_names[i], name, length) == 0)
            return true;
    return false;
}

// "typeset -i n=1 m": n and m are integers from here on.
void Remember_Integer_Name(Shell_Text& text, const char* word) {
    if (text.under) return;  // a probe changes nothing of the writer's
    std::size_t length = std::strcspn(word, "=");
    if (length == 0 || length >= shell_word_room || word[0] == '-' || Integer_Name(text, word, length))
        return;
    if (text.integer_count >= integer_names_most) return;
    std::memcpy(text.integer_names[text.integer_count], word, length);
    text.integer_names[text.integer_count++][length] = 0;
}

void End_Case(Shell_Level& level) {
    if (level.cases > 0) --level.cases;
    level.case_pattern = false;
    level.case_subject = false;
}

// A word has ended: what it means for the command it belongs to.
void Finish_Word(Shell_Text& text, Shell_Level& level) {
    if (!level.word_pending) return;
    level.word_pending = false;
    ++level.words_finished;
    level.word[level.word_length] = 0;
    // A quoted word is no keyword, but still an operand of test: "-eq"
    // compares numbers as -eq does.
    const char* bare = level.word;
    const char* word = level.word_quoted ? "" : bare;
    level.word_length = 0;
    level.word_quoted = false;
    level.integer_assignment = false;
    level.keyword_ended = false;
    level.numeric_argument = false;
    // The elements of "name=( ... )" are no commands.
    if (In_Compound_Assignment(level)) return;

    static const char* const reserved[] = {"if",    "then", "else", "elif", "fi", "do",     "done", "while",
                                           "until", "!",    "time", "{",    "}",  "coproc", nullptr};
    static const char* const numeric[] = {"let", "shift", "ulimit", "integer", nullptr};
    static const char* const declarations[] = {"typeset", "declare", "local", "export", "readonly", nullptr};
    static const char* const prefixes[] = {"builtin", "command", nullptr};
    static const char* const comparisons[] = {"-eq", "-ne", "-lt", "-le", "-gt", "-ge", nullptr};

    if (level.case_subject) {
        if (std::strcmp(word, "in") == 0) {
            level.case_subject = false;
            level.case_pattern = true;
        }
        return;
    }
    if (level.case_pattern) {
        if (std::strcmp(word, "esac") == 0) End_Case(level);
        return;
    }
    if (level.words == 0) {
        if (std::strcmp(word, "esac") == 0 && level.cases > 0) {
            End_Case(level);
            return;
        }
        // "function name {": the name is no command, the body's first word is.
        if (level.function_name) {
            level.function_name = false;
            return;
        }
        if (std::strcmp(word, "function") == 0) {
            level.function_name = true;
            return;
        }
        // After a reserved word (and "for") a command word follows: "((" right
        // after one opens arithmetic, as in "if((" and "for((".
        const bool reserved_word = One_Of(word, reserved);
        level.keyword_ended = reserved_word || std::strcmp(word, "for") == 0;
        if (reserved_word) return;
        // Quoting keeps a word from being a reserved word, but a command
        // written "\let" or "'let'" is still let.
        if (One_Of(bare, prefixes) || (level.command_prefix && bare[0] == '-')) {
            level.command_prefix = true;  // "command -p let": let is the command
            return;
        }
        // Assignments before the command word leave it to come.
        std::size_t name_length =
            std::strspn(bare, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
        if (name_length > 0 &&
            (bare[name_length] == '=' || (bare[name_length] == '+' && bare[name_length + 1] == '=')))
            return;
        if (std::strcmp(word, "case") == 0) {
            ++level.cases;
            level.case_subject = true;
        }
        level.numeric_command = One_Of(bare, numeric);
        level.declaration = One_Of(bare, declarations);
        level.integer_declaration = std::strcmp(bare, "integer") == 0;
        level.reading = std::strcmp(bare, "read") == 0;
        level.naming = level.declaration || std::strcmp(bare, "unset") == 0;
    } else if (level.reading && bare[0] == '-' && bare[1] &&
               std::strchr(read_number_options, bare[std::strlen(bare) - 1])) {
        level.numeric_argument = true;
    } else if (level.declaration && bare[0] == '-' && std::strchr(bare, 'i')) {
        level.numeric_command = true;
        level.integer_declaration = true;
    } else if (level.integer_declaration) {
        Remember_Integer_Name(text, bare);
    }
    level.after_comparison = One_Of(bare, comparisons);
    ++level.words;
}

void Add_To_Word(Shell_Level& level, char c, bool quoting) {
    level.word_pending = true;
    if (quoting) level.word_quoted = true;
    if (level.word_length < shell_word_room - 1)
        level.word[level.word_length++] = c;
    else
        level.word_quoted = true;  // too long for any keyword
}

bool Word_Is_Name(const Shell_Level& level, bool quoted_too = false) {
    if (level.word_length == 0 || (level.word_quoted && !quoted_too)) return false;
    for (int i = 0; i < level.word_length; ++i)
        if (!Name_Character(level.word[i])) return false;
    return !(level.word[0] >= '0' && level.word[0] <= '9');
}

// "name=" or "name+=" where an assignment can stand.
bool Word_Is_Assignment(const Shell_Level& level) {
    if (level.word_quoted || level.word_length < 2 || level.word[level.word_length - 1] != '=') return false;
    if (level.words != 0 && !level.declaration) return false;
    int end = level.word_length - 1;
    if (level.word[end - 1] == '+') --end;
    if (end == 0 || (level.word[0] >= '0' && level.word[0] <= '9')) return false;
    for (int i = 0; i < end; ++i)
        if (!Name_Character(level.word[i])) return false;
    return true;
}

// "-t5": the number attached to an option of read that takes one.
bool Read_Option_Word(const Shell_Level& level) {
    if (!level.reading || !level.word_pending || level.word_length < 2 || level.word[0] != '-') return false;
    for (int i = 1; i < level.word_length; ++i)
        if (std::strchr(read_number_options, level.word[i])) return true;
    return false;
}

// ---------------------------------------------------------------- here-documents

void Start_Here_Word(Shell_Text& text) {
    text.here_word = Here_Word::after_operator;
    text.word = Here_Document{};
}

void Finish_Here_Word(Shell_Text& text) {
    text.here_word = Here_Word::none;
    bool has_word = text.word.delimiter_length > 0 || text.word.quoted;
    if (has_word && text.pending_count < here_documents_pending)
        text.pending[text.pending_count++] = text.word;
}

// The word after "<<": its quote characters make the body literal and are
// not part of the delimiter.
void Take_Here_Word(Shell_Text& text, char c, bool escaped) {
    Quote_State state = Level(text).state;
    bool outside = state == Quote_State::outside && !escaped;
    if (text.here_word == Here_Word::after_operator) {
        if (outside && c == '<') {  // "<<<": a string, no document
            text.here_word = Here_Word::none;
            return;
        }
        bool just_after = text.line_length > 0 && text.line[text.line_length - 1] == '<';
        if (outside && c == '-' && just_after) {
            text.word.dash = true;
            return;
        }
        if (outside && Blank(c)) return;
        text.here_word = Here_Word::in_word;
    }
    if (outside && Ends_Word(c)) {
        Finish_Here_Word(text);
        return;
    }
    bool quoting = !escaped && ((c == '\\' && state != Quote_State::in_single) ||
                                (c == '\'' && state != Quote_State::in_double) ||
                                (c == '"' && state != Quote_State::in_single));
    if (escaped || quoting) text.word.quoted = true;
    if (quoting) return;
    if (text.word.delimiter_length < here_delimiter_room - 1)
        text.word.delimiter[text.word.delimiter_length++] = c;
}

void Open_Body(Shell_Text& text) {
    if (text.pending_count == 0 || text.depth + 1 >= shell_levels_most) return;
    Enter(text, Level_Kind::here_body);
    Level(text).state = text.pending[0].quoted ? Quote_State::in_here_quoted : Quote_State::in_here;
    text.body_level = text.depth;
}

void Next_Body(Shell_Text& text) {
    text.depth = text.body_level - 1;
    text.body_level = -1;
    for (int i = 1; i < text.pending_count; ++i) text.pending[i - 1] = text.pending[i];
    --text.pending_count;
    Open_Body(text);
}

bool Is_Delimiter_Line(const Shell_Text& text) {
    if (text.body_level < 0 || text.line_length >= shell_line_room) return false;
    const Here_Document& here = text.pending[0];
    int start = 0;
    if (here.dash)
        while (start < text.line_length && text.line[start] == '\t') ++start;
    return text.line_length - start == here.delimiter_length &&
           std::memcmp(text.line + start, here.delimiter, static_cast<std::size_t>(here.delimiter_length)) ==
               0;
}

// ---------------------------------------------------------------- characters

// "$(", "${" and "$[" open a level wherever a "$" means something.
bool Follow_Dollar(Shell_Text& text, char c) {
    if (!text.dollar) return false;
    if (c == '(')
        Enter(text, Level_Kind::command);
    else if (c == '{')
        Enter(text, Level_Kind::parameter);
    else if (c == '[')
        Enter(text, Level_Kind::bracket);
    else
        return false;
    return true;
}

void Follow_Backquote(Shell_Text& text) {
    if (Level(text).kind == Level_Kind::backquote)
        Leave(text);
    else
        Enter(text, Level_Kind::backquote);
}

// An unquoted here-document body: like double quotes, but a '"' is text.
void Follow_Here(Shell_Text& text, char c) {
    if (Follow_Dollar(text, c)) return;
    if (c == '`') Follow_Backquote(text);
}

void Follow_Double(Shell_Text& text, char c) {
    if (c == '"')
        Level(text).state = Quote_State::outside;
    else
        Follow_Here(text, c);
}

void Follow_Parameter(Shell_Text& text, char c) {
    Shell_Level& level = Level(text);
    if (Follow_Dollar(text, c)) return;
    if (c == '`') {
        Follow_Backquote(text);
        return;
    }
    switch (level.part) {
        case Parameter_Part::start:
            if (c == '}') {
                Leave(text);
                return;
            }
            level.part = (Name_Character(c) || std::strchr("#!@*?-$", c)) ? Parameter_Part::name
                                                                          : Parameter_Part::word;
            return;
        case Parameter_Part::name:
        case Parameter_Part::named:
            if (level.part == Parameter_Part::name && Name_Character(c)) return;
            if (c == '}') {
                Leave(text);
            } else if (c == '[' && level.part == Parameter_Part::name) {
                level.part = Parameter_Part::subscript;
                level.arithmetic = true;
                level.brackets = 1;
            } else {
                level.part = c == ':' ? Parameter_Part::colon : Parameter_Part::word;
                level.pattern = c && std::strchr("#%/^,", c);
            }
            return;
        case Parameter_Part::subscript:
            if (c == '[') ++level.brackets;
            if (c == ']' && --level.brackets == 0) {
                level.part = Parameter_Part::named;
                level.arithmetic = false;
            }
            return;
        case Parameter_Part::colon:
            if (c && std::strchr("-=?+", c)) {
                level.part = Parameter_Part::word;
                return;
            }
            level.part = Parameter_Part::offset;
            level.arithmetic = true;
            [[fallthrough]];
        case Parameter_Part::offset:
            if (c == '(') ++level.parentheses;
            if (c == ')' && level.parentheses > 0) --level.parentheses;
            if (c == '}' && level.parentheses == 0) Leave(text);
            return;
        case Parameter_Part::word:
            if (c == '}')
                Leave(text);
            else if (c == '"')
                level.state = Quote_State::in_double;
            else if (c == '\'' && !level.in_double)
                level.state = Quote_State::in_single;
            return;
    }
}

// A command separator or an opening or closing parenthesis.
void Follow_Operator(Shell_Text& text, Shell_Level& level, char c, bool parenthesis_before) {
    bool semicolon = level.semicolon;
    level.semicolon = c == ';';
    if (level.case_pattern) {
        if (c == ')') {  // the pattern's end, not a level's: a command follows
            level.case_pattern = false;
            Reset_Command(level);
        }
        return;  // "(" and "|" inside a pattern
    }
    if (c == ';' && semicolon && level.cases > 0) level.case_pattern = true;
    if (c == ';' || c == '&' || c == '|') Reset_Command(level);
    if (c == '(') {
        ++level.parentheses;
        Reset_Command(level);
        // "((" opens arithmetic, as in "((n++))" and "for ((".
        if (parenthesis_before && level.arithmetic_mark == 0) level.arithmetic_mark = level.parentheses - 1;
    } else if (c == ')') {
        if (level.parentheses > 0) {
            --level.parentheses;
            if (level.parentheses < level.arithmetic_mark) level.arithmetic_mark = 0;
            if (level.parentheses < level.compound_mark) {
                level.compound_mark = 0;
                level.compound_integer = false;
            }
        } else if (level.kind == Level_Kind::command) {
            Leave(text);
        }
        Reset_Command(level);
    }
}

// What an unquoted character outside quotes opens or closes.
void Follow_Outside(Shell_Text& text, char c) {
    Shell_Level& level = Level(text);
    // "$((" opens arithmetic, where "<<" is a shift.
    if (level.fresh && c == '(') level.arithmetic = true;
    level.fresh = false;
    bool word_start = text.word_start;
    text.word_start = Ends_Word(c);
    bool parenthesis_before = level.parenthesis_at_start;
    level.parenthesis_at_start = false;
    bool less_than = text.less_than;
    text.less_than = c == '<';

    if (Follow_Dollar(text, c)) return;
    if (level.kind == Level_Kind::bracket) {
        if (c == '[') ++level.brackets;
        if (c == ']' && level.brackets-- == 0) Leave(text);
        return;
    }
    if (Ends_Word(c)) {
        // In a subscript of an assignment "<" is a shift, and "name=(" opens
        // the elements of an array.
        bool compound = c == '(' && Word_Is_Assignment(level);
        bool integer_compound = compound && (level.integer_assignment || level.integer_declaration);
        Finish_Word(text, level);
        if (c == '<' && less_than && !level.arithmetic && level.arithmetic_mark == 0 &&
            !(level.subscripts > 0 && level.assigned_subscript)) {
            Start_Here_Word(text);
            text.less_than = false;
        }
        if (!Blank(c) && c != '<' && c != '>')
            Follow_Operator(text, level, c, parenthesis_before && !compound);
        if (compound && level.compound_mark == 0) {
            level.compound_mark = level.parentheses;
            level.compound_integer = integer_compound;
        }
        if (c == '(')
            level.parenthesis_at_start =
                (word_start || level.keyword_ended) && !level.case_pattern && !compound;
        if (c != ';') level.semicolon = false;
        return;
    }
    level.semicolon = false;
    switch (c) {
        case '\'':
            level.state = Quote_State::in_single;
            level.ansi_quoted = text.dollar;
            break;
        case '"':
            level.state = Quote_State::in_double;
            break;
        case '`':
            // Entering a level may move the levels: the word first.
            Add_To_Word(level, c, true);
            Follow_Backquote(text);
            return;
        case '#':
            if (word_start) {
                level.state = Quote_State::in_comment;
                return;
            }
            break;
        case '[':
            // Elsewhere "name[" may begin a pattern, but a command such as
            // unset evaluates it: a number is plain in both. Only where an
            // assignment can stand does the subscript hold "<" as a shift;
            // in "name=( ... )" an element may begin with one.
            if (Word_Is_Name(level)) {
                if (level.subscripts == 0) level.assigned_subscript = level.words == 0 || level.declaration;
                ++level.subscripts;
            } else if (In_Compound_Assignment(level) && !level.word_pending) {
                if (level.subscripts == 0) level.assigned_subscript = true;
                ++level.subscripts;
            }
            break;
        case '=': {
            // An assignment, before the command word or to a declaration.
            bool adding = level.word_length > 0 && level.word[level.word_length - 1] == '+';
            if (adding) --level.word_length;
            if ((level.words == 0 || level.declaration) && Word_Is_Name(level) &&
                Integer_Name(text, level.word, level.word_length))
                level.integer_assignment = true;
            if (adding) ++level.word_length;
            break;
        }
        case ']':
            if (level.subscripts > 0) --level.subscripts;
            break;
        default:
            break;
    }
    if (c == '\'' || c == '"')
        level.word_quoted = level.word_pending = true;
    else
        Add_To_Word(level, c, c == '`' || c == '$');
}

// unset and the declarations evaluate the subscript of a name they are
// given also when it is quoted, as in unset 'a[1]'.
void Follow_Quoted_Subscript(Shell_Level& level, char c) {
    if (!level.naming || level.words == 0) return;
    if (c == '[' && (level.subscripts > 0 || Word_Is_Name(level, true))) {
        if (level.subscripts == 0) level.assigned_subscript = level.declaration;
        ++level.subscripts;
    } else if (c == ']' && level.subscripts > 0) {
        --level.subscripts;
    }
}

// Letters, digits, bytes of the code page above 7Fh and a few marks mean
// nothing to sh in any place; everything else becomes "_".
bool Plain_Everywhere(char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte >= 0x80 || std::strchr("_.,/+=:@%-", c) != nullptr;
}

bool Decimal_Integer(const char* value) {
    const char* digits = value[0] == '-' ? value + 1 : value;
    if (!*digits) return false;
    for (const char* c = digits; *c; ++c)
        if (*c < '0' || *c > '9') return false;
    return true;
}

// ---------------------------------------------------------------- places

bool Numeric_Level(const Shell_Level& level) {
    // Right after "${name:" only an offset can follow a reference.
    bool offset = level.kind == Level_Kind::parameter && level.part == Parameter_Part::colon;
    return offset || level.arithmetic || level.subscripts > 0 || level.integer_assignment ||
           (level.compound_integer && In_Compound_Assignment(level)) ||
           (level.arithmetic_mark > 0 && level.parentheses >= level.arithmetic_mark);
}

// The probe for the rest of a line, kept from one reference to the next.
Shell_Text probe;

// The probe as the writer stands: its current level and the state of the
// characters around it, nothing that only writing the file needs.
void Start_Probe(const Shell_Text& text) {
    probe.levels.assign(1, text.levels[text.depth]);
    probe.depth = 0;
    probe.under = &text;
    probe.under_depth = text.depth;
    probe.file = nullptr;
    probe.lost = text.lost;
    probe.escape_held = text.escape_held;
    probe.word_start = text.word_start;
    probe.dollar = text.dollar;
    probe.dollar_held = false;
    probe.less_than = text.less_than;
    probe.here_word = text.here_word;
    probe.word = text.word;
    probe.pending_count = 0;
    probe.body_level = -1;
    probe.uncertain = false;
    probe.line_length = 0;
}

// Whether the word the reference stands in is followed by an operator that
// compares numbers: the probe follows the rest of the line. A substitution
// that ends first stands in a word of the level around it.
bool Comparison_Follows(const Shell_Text& text, const char* rest) {
    Start_Probe(text);
    auto at = [] { return probe.under_depth + probe.depth; };
    auto base_level = [](int base) -> Shell_Level& { return probe.levels[base - probe.under_depth]; };
    int base = at();
    std::uint8_t start = base_level(base).words_finished;
    base_level(base).word_pending = true;
    auto finished = [&] { return static_cast<std::uint8_t>(base_level(base).words_finished - start); };
    for (const char* c = rest; *c; ++c) {
        Put_Plain(probe, *c);
        if (at() < base) {
            base = at();
            start = base_level(base).words_finished;
        }
        if (finished() >= 2) return base_level(base).after_comparison;
    }
    if (at() == base) Finish_Word(probe, base_level(base));
    return finished() >= 2 && base_level(base).after_comparison;
}

// Where a shell evaluates the text as a number: arithmetic, subscripts,
// offsets, the arguments of a numeric command and the operands of a
// numeric comparison, also through a substitution that stands there.
bool Numeric_Place(const Shell_Text& text, const char* rest) {
    if (text.lost > 0) return true;
    for (int index = 0; index <= text.depth; ++index) {
        const Shell_Level& level = text.levels[index];
        if (Numeric_Level(level) || level.numeric_command || level.after_comparison ||
            level.numeric_argument || Read_Option_Word(level))
            return true;
    }
    const Shell_Level& here = text.levels[text.depth];
    if (here.kind == Level_Kind::here_body) return false;
    return Comparison_Follows(text, rest);
}

bool Special_In_Double(char c) { return c == '$' || c == '`' || c == '"' || c == '\\'; }
bool Special_In_Here(char c) { return c == '$' || c == '`' || c == '\\'; }

// Writes a backslash of the text so that it reaches the current level as
// a literal one. No backquoted level stands around it: a backslash held
// there has already left the place not sure.
void Put_Literal_Backslash(Shell_Text& text) {
    Put(text, '\\');
    Put(text, '\\');
}

void Put_Form(Shell_Text& text, const char* form) {
    for (const char* c = form; *c; ++c) Put_Plain(text, *c);
}

// The hand-off file being written.
Shell_Text writer;

}  // namespace

void Shell_Text_Start(Dos_File* file) {
    writer = Shell_Text{};
    writer.levels.assign(1, Shell_Level{});
    writer.file = file;
    writer.word_start = true;
    writer.body_level = -1;
    for (const char* name : shell_integer_names) Remember_Integer_Name(writer, name);
}

void Shell_Assign_Typed(Dos_File* file, std::uint8_t slot_number, const char* value) {
    char name[form_room];
    int length = std::snprintf(name, sizeof name, "%s%u='", typed_prefix, static_cast<unsigned>(slot_number));
    Platform_Write(file, name, static_cast<std::size_t>(length));
    for (const char* c = value; *c; ++c) {
        if (*c == '\'')
            Platform_Write(file, "'\\''", 4);
        else if (*c == '\r' || *c == '\n')
            Platform_Write(file, " ", 1);
        else
            Platform_Write(file, c, 1);
    }
    Platform_Write(file, "'\n", 2);
}

namespace {

// A "$" waits for the character after it, which decides what it is.
void Release_Dollar(Shell_Text& t) {
    if (!t.dollar_held) return;
    t.dollar_held = false;
    Put(t, '$');
}

void Put_Plain(Shell_Text& t, char c) {
    Release_Dollar(t);
    Quote_State state = Level(t).state;
    if (state == Quote_State::in_here_quoted) {
        Put(t, c);
        return;
    }
    // Beyond the deepest level followed, any closing character is taken to
    // close one of the levels not followed.
    if (t.lost > 0 && state != Quote_State::in_single && state != Quote_State::in_comment &&
        std::strchr(")}]`", c)) {
        --t.lost;
        Put(t, c);
        return;
    }
    if ((c == '\\' || (c == '`' && state != Quote_State::outside)) && Inside_Backquotes(t))
        t.uncertain = true;
    if (t.here_word != Here_Word::none) Take_Here_Word(t, c, t.escape_held);
    if (t.escape_held) {
        Put(t, '\\');
        Put(t, c);
        t.escape_held = false;
        t.dollar = false;
        t.less_than = false;
        if (state == Quote_State::outside) {
            t.word_start = false;
            Add_To_Word(Level(t), c, true);
        }
        return;
    }
    bool escapes = state == Quote_State::outside || state == Quote_State::in_double ||
                   state == Quote_State::in_here || (state == Quote_State::in_single && Level(t).ansi_quoted);
    if (c == '\\' && escapes) {
        t.escape_held = true;
        return;
    }
    switch (state) {
        case Quote_State::outside:
            if (Level(t).kind == Level_Kind::parameter)
                Follow_Parameter(t, c);
            else
                Follow_Outside(t, c);
            break;
        case Quote_State::in_double:
            if (c != '"') Follow_Quoted_Subscript(Level(t), c);
            if (c != '"') Add_To_Word(Level(t), c, true);
            Follow_Double(t, c);
            break;
        case Quote_State::in_here:
            Follow_Here(t, c);
            break;
        case Quote_State::in_single:
            if (c == '\'') {
                Level(t).state = Quote_State::outside;
            } else {
                Follow_Quoted_Subscript(Level(t), c);
                Add_To_Word(Level(t), c, true);
            }
            break;
        case Quote_State::in_comment:
        case Quote_State::in_here_quoted:
            break;
    }
    bool pair = t.dollar && c == '$';  // "$$" is a parameter of its own
    t.dollar = c == '$' && state != Quote_State::in_single && state != Quote_State::in_comment;
    if (t.dollar && !pair)
        t.dollar_held = true;
    else
        Put(t, c);
}

}  // namespace

void Shell_Put_Plain(char c) { Put_Plain(writer, c); }

void Shell_Put_Typed(std::uint8_t slot_number, const char* value, const char* rest) {
    Shell_Text& t = writer;
    t.line_typed = true;
    // A "$" right before the reference is a dollar sign of the text: written
    // as an expansion that gives one, with no quote that would stay. A
    // number cannot hold one.
    bool dollar_sign = t.dollar_held;
    t.dollar_held = false;
    t.dollar = false;
    const Shell_Level& level = Level(t);
    bool held = t.escape_held;
    t.escape_held = false;

    char form[number_room];
    if (Numeric_Place(t, rest)) {
        // A backslash before a number changes nothing that matters. A
        // negative offset right after "${name:" needs a blank, or it
        // would read as ":-".
        const char* number = Decimal_Integer(value) ? value : "0";
        bool after_colon = level.kind == Level_Kind::parameter && level.part == Parameter_Part::colon;
        std::snprintf(form, sizeof form, "%s%s", after_colon && number[0] == '-' ? " " : "", number);
        Put_Form(t, form);
        return;
    }
    if (level.state == Quote_State::in_here_quoted) {
        std::size_t length = 0;
        for (const char* c = value; *c && length + 1 < sizeof form; ++c)
            form[length++] = Plain_Everywhere(*c) ? *c : '_';
        form[length] = 0;
        for (const char* c = form; *c; ++c) Put(t, *c);
        return;
    }
    // In a pattern a value must be quoted, or it would match as a pattern,
    // also inside double quotes, where every shell takes the quoted value
    // literally. Elsewhere in a parameter inside double quotes quotes would
    // stay in the text.
    bool pattern = level.kind == Level_Kind::parameter && level.part == Parameter_Part::word &&
                   level.pattern && level.state == Quote_State::outside && !level.in_here_body;
    bool not_sure = t.uncertain || t.here_word != Here_Word::none ||
                    (level.kind == Level_Kind::parameter && level.in_double && !pattern);
    Quote_State state = not_sure ? Quote_State::in_comment : level.state;
    const char* before = "";
    const char* after = "";
    if (state == Quote_State::outside) {
        // The value is literal as a whole: a backslash before it adds nothing.
        before = after = "\"";
    } else if (state == Quote_State::in_single) {
        before = "'\"";
        after = level.ansi_quoted ? "\"$'" : "\"'";
    } else if (held && (state == Quote_State::in_double || state == Quote_State::in_here)) {
        // A backslash that would have escaped the value's first character
        // goes; one that stays literal there is kept. (A place not sure
        // counts as a comment, where the backslash goes.)
        bool special =
            state == Quote_State::in_here ? Special_In_Here(value[0]) : Special_In_Double(value[0]);
        if (!special) Put_Literal_Backslash(t);
    }
    char sign[form_room] = "";
    if (dollar_sign)
        std::snprintf(sign, sizeof sign, "${%s%u+$}", typed_prefix, static_cast<unsigned>(slot_number));
    std::snprintf(form, sizeof form, "%s%s${%s%u}%s", before, sign, typed_prefix,
                  static_cast<unsigned>(slot_number), after);
    Put_Form(t, form);
}

void Shell_End_Line() {
    Shell_Text& t = writer;
    Release_Dollar(t);
    bool continued = t.escape_held;
    if (t.escape_held) Put(t, '\\');
    t.escape_held = false;
    t.dollar = false;
    t.less_than = false;
    if (t.here_word == Here_Word::in_word) Finish_Here_Word(t);
    t.here_word = Here_Word::none;

    bool body = t.body_level >= 0;
    if (body && Is_Delimiter_Line(t)) {
        // A delimiter line made with a typed value would end the body
        // early: a blank after it keeps it a line of the body.
        if (t.line_typed)
            Put(t, ' ');
        else
            Next_Body(t);
    } else if (!body) {
        Shell_Level& level = Level(t);
        if (level.state == Quote_State::in_comment) level.state = Quote_State::outside;
        if (level.state == Quote_State::outside && !continued) {
            Finish_Word(t, level);
            if (!level.case_pattern) Reset_Command(level);
        }
        Open_Body(t);
    }
    if (t.file) Platform_Write(t.file, "\n", 1);
    t.line_length = 0;
    t.line_typed = false;
    if (!continued) t.word_start = true;
}
