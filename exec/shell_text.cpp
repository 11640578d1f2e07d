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
#include "exec/shell_text.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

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
    if (text.depth + 1 >= shell_levels_most) {
        ++text.lost;
        return;
    }
    const Shell_Level& around = Level(text);
    bool in_double = around.state == IN_DOUBLE || around.state == IN_HERE ||
                     (around.kind == LEVEL_PARAMETER && around.in_double);
    ++text.depth;
    if (static_cast<std::size_t>(text.depth) == text.levels.size()) text.levels.emplace_back();
    Shell_Level& level = Level(text);
    level = Shell_Level{};
    level.kind = kind;
    level.state = OUTSIDE;
    level.in_double = in_double;
    level.fresh = kind == LEVEL_COMMAND;
    level.arithmetic = kind == LEVEL_BRACKET;
    text.word_start = true;
}

void Leave(Shell_Text& text) {
    if (text.depth > 0) --text.depth;
    text.word_start = false;
}

// Whether a backquoted level stands around the current place.
bool Inside_Backquotes(const Shell_Text& text) {
    for (int level = 1; level <= text.depth; ++level)
        if (text.levels[level].kind == LEVEL_BACKQUOTE) return true;
    return false;
}

// ---------------------------------------------------------------- commands

void Reset_Command(Shell_Level& level) {
    level.words = 0;
    level.numeric_command = false;
    level.declaration = false;
    level.integer_declaration = false;
    level.after_comparison = false;
}

bool Integer_Name(const Shell_Text& text, const char* name, std::size_t length) {
    for (int i = 0; i < text.integer_count; ++i)
        if (std::strlen(text.integer_names[i]) == length &&
            std::memcmp(text.integer_names[i], name, length) == 0)
            return true;
    return false;
}

// "typeset -i n=1 m": n and m are integers from here on.
void Remember_Integer_Name(Shell_Text& text, const char* word) {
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

    static const char* const reserved[] = {"if",    "then",  "else", "elif", "fi", "do", "done",
                                           "while", "until", "!",    "time", "{",  "}",  nullptr};
    static const char* const numeric[] = {"let", "shift", "ulimit", "integer", nullptr};
    static const char* const declarations[] = {"typeset", "declare", "local", nullptr};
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
        if (One_Of(word, reserved)) return;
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
        level.numeric_command = One_Of(word, numeric);
        level.declaration = One_Of(word, declarations);
        level.integer_declaration = std::strcmp(word, "integer") == 0;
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

bool Word_Is_Name(const Shell_Level& level) {
    if (level.word_length == 0 || level.word_quoted) return false;
    for (int i = 0; i < level.word_length; ++i)
        if (!Name_Character(level.word[i])) return false;
    return !(level.word[0] >= '0' && level.word[0] <= '9');
}

// ---------------------------------------------------------------- here-documents

void Start_Here_Word(Shell_Text& text) {
    text.here_word = AFTER_HERE_OPERATOR;
    text.word = Here_Document{};
}

void Finish_Here_Word(Shell_Text& text) {
    text.here_word = NO_HERE_WORD;
    bool has_word = text.word.delimiter_length > 0 || text.word.quoted;
    if (has_word && text.pending_count < here_documents_pending)
        text.pending[text.pending_count++] = text.word;
}

// The word after "<<": its quote characters make the body literal and are
// not part of the delimiter.
void Take_Here_Word(Shell_Text& text, char c, bool escaped) {
    Quote_State state = Level(text).state;
    bool outside = state == OUTSIDE && !escaped;
    if (text.here_word == AFTER_HERE_OPERATOR) {
        if (outside && c == '<') {  // "<<<": a string, no document
            text.here_word = NO_HERE_WORD;
            return;
        }
        bool just_after = text.line_length > 0 && text.line[text.line_length - 1] == '<';
        if (outside && c == '-' && just_after) {
            text.word.dash = true;
            return;
        }
        if (outside && Blank(c)) return;
        text.here_word = IN_HERE_WORD;
    }
    if (outside && Ends_Word(c)) {
        Finish_Here_Word(text);
        return;
    }
    bool quoting = !escaped && ((c == '\\' && state != IN_SINGLE) || (c == '\'' && state != IN_DOUBLE) ||
                                (c == '"' && state != IN_SINGLE));
    if (escaped || quoting) text.word.quoted = true;
    if (quoting) return;
    if (text.word.delimiter_length < here_delimiter_room - 1)
        text.word.delimiter[text.word.delimiter_length++] = c;
}

void Open_Body(Shell_Text& text) {
    if (text.pending_count == 0 || text.depth + 1 >= shell_levels_most) return;
    Enter(text, LEVEL_HERE_BODY);
    Level(text).state = text.pending[0].quoted ? IN_HERE_QUOTED : IN_HERE;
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
        Enter(text, LEVEL_COMMAND);
    else if (c == '{')
        Enter(text, LEVEL_PARAMETER);
    else if (c == '[')
        Enter(text, LEVEL_BRACKET);
    else
        return false;
    return true;
}

void Follow_Backquote(Shell_Text& text) {
    if (Level(text).kind == LEVEL_BACKQUOTE)
        Leave(text);
    else
        Enter(text, LEVEL_BACKQUOTE);
}

// An unquoted here-document body: like double quotes, but a '"' is text.
void Follow_Here(Shell_Text& text, char c) {
    if (Follow_Dollar(text, c)) return;
    if (c == '`') Follow_Backquote(text);
}

void Follow_Double(Shell_Text& text, char c) {
    if (c == '"')
        Level(text).state = OUTSIDE;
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
        case PARAMETER_START:
            if (c == '}') {
                Leave(text);
                return;
            }
            level.part = (Name_Character(c) || std::strchr("#!@*?-$", c)) ? PARAMETER_NAME : PARAMETER_WORD;
            return;
        case PARAMETER_NAME:
        case PARAMETER_NAMED:
            if (level.part == PARAMETER_NAME && Name_Character(c)) return;
            if (c == '}') {
                Leave(text);
            } else if (c == '[' && level.part == PARAMETER_NAME) {
                level.part = PARAMETER_SUBSCRIPT;
                level.arithmetic = true;
                level.brackets = 1;
            } else {
                level.part = c == ':' ? PARAMETER_COLON : PARAMETER_WORD;
            }
            return;
        case PARAMETER_SUBSCRIPT:
            if (c == '[') ++level.brackets;
            if (c == ']' && --level.brackets == 0) {
                level.part = PARAMETER_NAMED;
                level.arithmetic = false;
            }
            return;
        case PARAMETER_COLON:
            if (c && std::strchr("-=?+", c)) {
                level.part = PARAMETER_WORD;
                return;
            }
            level.part = PARAMETER_OFFSET;
            level.arithmetic = true;
            [[fallthrough]];
        case PARAMETER_OFFSET:
            if (c == '(') ++level.parentheses;
            if (c == ')' && level.parentheses > 0) --level.parentheses;
            if (c == '}' && level.parentheses == 0) Leave(text);
            return;
        case PARAMETER_WORD:
            if (c == '}')
                Leave(text);
            else if (c == '"')
                level.state = IN_DOUBLE;
            else if (c == '\'' && !level.in_double)
                level.state = IN_SINGLE;
            return;
    }
}

// A command separator or an opening or closing parenthesis.
void Follow_Operator(Shell_Text& text, Shell_Level& level, char c, bool parenthesis_before) {
    bool semicolon = level.semicolon;
    level.semicolon = c == ';';
    if (level.case_pattern) {
        if (c == ')') level.case_pattern = false;  // the pattern's end, not a level's
        return;                                    // "(" and "|" inside a pattern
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
        } else if (level.kind == LEVEL_COMMAND) {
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
    if (level.kind == LEVEL_BRACKET) {
        if (c == '[') ++level.brackets;
        if (c == ']' && level.brackets-- == 0) Leave(text);
        return;
    }
    if (Ends_Word(c)) {
        Finish_Word(text, level);
        if (c == '<' && less_than && !level.arithmetic && level.arithmetic_mark == 0) {
            Start_Here_Word(text);
            text.less_than = false;
        }
        if (!Blank(c) && c != '<' && c != '>') Follow_Operator(text, level, c, parenthesis_before);
        if (c == '(') level.parenthesis_at_start = word_start && !level.case_pattern;
        if (c != ';') level.semicolon = false;
        return;
    }
    level.semicolon = false;
    switch (c) {
        case '\'':
            level.state = IN_SINGLE;
            level.ansi_quoted = text.dollar;
            break;
        case '"':
            level.state = IN_DOUBLE;
            break;
        case '`':
            // Entering a level may move the levels: the word first.
            Add_To_Word(level, c, true);
            Follow_Backquote(text);
            return;
        case '#':
            if (word_start) {
                level.state = IN_COMMENT;
                return;
            }
            break;
        case '[':
            if (Word_Is_Name(level)) ++level.subscripts;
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
    bool offset = level.kind == LEVEL_PARAMETER && level.part == PARAMETER_COLON;
    return offset || level.arithmetic || level.subscripts > 0 || level.integer_assignment ||
           (level.arithmetic_mark > 0 && level.parentheses >= level.arithmetic_mark);
}

// Whether the word the reference stands in is followed by an operator that
// compares numbers: the rest of the line is followed on a copy. A
// substitution that ends first stands in a word of the level around it.
bool Comparison_Follows(const Shell_Text& text, const char* rest) {
    Shell_Text probe = text;
    probe.file = nullptr;
    int base = probe.depth;
    std::uint8_t start = probe.levels[base].words_finished;
    probe.levels[base].word_pending = true;
    auto finished = [&] { return static_cast<std::uint8_t>(probe.levels[base].words_finished - start); };
    for (const char* c = rest; *c; ++c) {
        Shell_Put_Plain(&probe, *c);
        if (probe.depth < base) {
            base = probe.depth;
            start = probe.levels[base].words_finished;
        }
        if (finished() >= 2) return probe.levels[base].after_comparison;
    }
    if (probe.depth == base) Finish_Word(probe, probe.levels[base]);
    return finished() >= 2 && probe.levels[base].after_comparison;
}

// Where a shell evaluates the text as a number: arithmetic, subscripts,
// offsets, the arguments of a numeric command and the operands of a
// numeric comparison, also through a substitution that stands there.
bool Numeric_Place(const Shell_Text& text, const char* rest) {
    if (text.lost > 0) return true;
    for (int index = 0; index <= text.depth; ++index) {
        const Shell_Level& level = text.levels[index];
        if (Numeric_Level(level) || level.numeric_command || level.after_comparison) return true;
    }
    const Shell_Level& here = text.levels[text.depth];
    if (here.kind == LEVEL_HERE_BODY) return false;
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
    for (const char* c = form; *c; ++c) Shell_Put_Plain(&text, *c);
}

}  // namespace

void Shell_Text_Start(Shell_Text* text, Dos_File* file) {
    *text = Shell_Text{};
    text->levels.assign(1, Shell_Level{});
    text->file = file;
    text->word_start = true;
    text->body_level = -1;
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

void Shell_Put_Plain(Shell_Text* text, char c) {
    Shell_Text& t = *text;
    Quote_State state = Level(t).state;
    if (state == IN_HERE_QUOTED) {
        Put(t, c);
        return;
    }
    // Beyond the deepest level followed, any closing character is taken to
    // close one of the levels not followed.
    if (t.lost > 0 && state != IN_SINGLE && state != IN_COMMENT && std::strchr(")}]`", c)) {
        --t.lost;
        Put(t, c);
        return;
    }
    if ((c == '\\' || (c == '`' && state != OUTSIDE)) && Inside_Backquotes(t)) t.uncertain = true;
    if (t.here_word != NO_HERE_WORD) Take_Here_Word(t, c, t.escape_held);
    if (t.escape_held) {
        Put(t, '\\');
        Put(t, c);
        t.escape_held = false;
        t.dollar = false;
        t.less_than = false;
        if (state == OUTSIDE) {
            t.word_start = false;
            Add_To_Word(Level(t), c, true);
        }
        return;
    }
    bool escapes = state == OUTSIDE || state == IN_DOUBLE || state == IN_HERE ||
                   (state == IN_SINGLE && Level(t).ansi_quoted);
    if (c == '\\' && escapes) {
        t.escape_held = true;
        return;
    }
    switch (state) {
        case OUTSIDE:
            if (Level(t).kind == LEVEL_PARAMETER)
                Follow_Parameter(t, c);
            else
                Follow_Outside(t, c);
            break;
        case IN_DOUBLE:
            if (c != '"') Add_To_Word(Level(t), c, true);
            Follow_Double(t, c);
            break;
        case IN_HERE:
            Follow_Here(t, c);
            break;
        case IN_SINGLE:
            if (c == '\'')
                Level(t).state = OUTSIDE;
            else
                Add_To_Word(Level(t), c, true);
            break;
        case IN_COMMENT:
        case IN_HERE_QUOTED:
            break;
    }
    t.dollar = c == '$' && state != IN_SINGLE && state != IN_COMMENT;
    Put(t, c);
}

void Shell_Put_Typed(Shell_Text* text, std::uint8_t slot_number, const char* value, const char* rest) {
    Shell_Text& t = *text;
    t.line_typed = true;
    const Shell_Level& level = Level(t);
    bool held = t.escape_held;
    t.escape_held = false;

    char form[number_room];
    if (Numeric_Place(t, rest)) {
        // A backslash before a number changes nothing that matters. A
        // negative offset right after "${name:" needs a blank, or it
        // would read as ":-".
        const char* number = Decimal_Integer(value) ? value : "0";
        bool after_colon = level.kind == LEVEL_PARAMETER && level.part == PARAMETER_COLON;
        std::snprintf(form, sizeof form, "%s%s", after_colon && number[0] == '-' ? " " : "", number);
        Put_Form(t, form);
        return;
    }
    if (level.state == IN_HERE_QUOTED) {
        std::size_t length = 0;
        for (const char* c = value; *c && length + 1 < sizeof form; ++c)
            form[length++] = Plain_Everywhere(*c) ? *c : '_';
        form[length] = 0;
        for (const char* c = form; *c; ++c) Put(t, *c);
        return;
    }
    bool not_sure =
        t.uncertain || t.here_word != NO_HERE_WORD || (level.kind == LEVEL_PARAMETER && level.in_double);
    Quote_State state = not_sure ? IN_COMMENT : level.state;
    const char* before = "";
    const char* after = "";
    if (state == OUTSIDE) {
        // The value is literal as a whole: a backslash before it adds nothing.
        before = after = "\"";
    } else if (state == IN_SINGLE) {
        before = "'\"";
        after = level.ansi_quoted ? "\"$'" : "\"'";
    } else if (held && (state == IN_DOUBLE || state == IN_HERE)) {
        // A backslash that would have escaped the value's first character
        // goes; one that stays literal there is kept. (A place not sure
        // counts as a comment, where the backslash goes.)
        bool special = state == IN_HERE ? Special_In_Here(value[0]) : Special_In_Double(value[0]);
        if (!special) Put_Literal_Backslash(t);
    }
    std::snprintf(form, sizeof form, "%s${%s%u}%s", before, typed_prefix, static_cast<unsigned>(slot_number),
                  after);
    Put_Form(t, form);
}

void Shell_End_Line(Shell_Text* text) {
    Shell_Text& t = *text;
    bool continued = t.escape_held;
    if (t.escape_held) Put(t, '\\');
    t.escape_held = false;
    t.dollar = false;
    t.less_than = false;
    if (t.here_word == IN_HERE_WORD) Finish_Here_Word(t);
    t.here_word = NO_HERE_WORD;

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
        if (level.state == IN_COMMENT) level.state = OUTSIDE;
        if (level.state == OUTSIDE && !continued) {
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
