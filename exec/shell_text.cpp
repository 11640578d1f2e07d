// Follows the hand-off batch file as sh will read it, character by
// character, and writes a typed value as inert text for the place where it
// stands: outside quotes as one single-quoted word, inside double quotes
// with "$", "`", '"' and "\" escaped, inside single quotes with "'" written
// as '\'' , in a here-document body with its expansions escaped. Inside a
// backquoted command each of these is escaped once more for the backquotes.
#include "exec/shell_text.h"

#include <cstring>

#include "platform/platform.h"

namespace {

Shell_Level& Level(Shell_Text& text) { return text.levels[text.depth]; }

// Every byte reaches the file through here; the line is kept to find the
// delimiter line of a here-document.
void Put(Shell_Text& text, char c) {
    Platform_Write(text.file, &c, 1);
    if (text.line_length < shell_line_room - 1) text.line[text.line_length] = c;
    if (text.line_length < shell_line_room) ++text.line_length;
}

void Enter_Substitution(Shell_Text& text, bool backquoted) {
    if (text.depth + 1 >= shell_levels) return;
    bool in_double = Level(text).state == IN_DOUBLE;
    ++text.depth;
    Level(text) = {OUTSIDE, backquoted, in_double, !backquoted, false, 0};
    text.word_start = true;
}

void Leave_Substitution(Shell_Text& text) {
    if (text.depth > 0) --text.depth;
}

bool Ends_Word(char c) {
    return c == ' ' || c == '\t' || c == ';' || c == '&' || c == '|' || c == '(' || c == ')' || c == '<' ||
           c == '>';
}

// The word after "<<": its quote characters make the body literal and are
// not part of the delimiter.
void Take_Here_Word(Shell_Text& text, char c, bool escaped) {
    Quote_State state = Level(text).state;
    bool outside = state == OUTSIDE && !escaped;
    if (text.here_word == AFTER_HERE_OPERATOR) {
        if (outside && c == '-' && !text.here_dash) {
            text.here_dash = true;
            return;
        }
        if (outside && (c == ' ' || c == '\t')) return;
        text.here_word = IN_HERE_WORD;
    }
    if (outside && Ends_Word(c)) {
        text.here_word = NO_HERE_WORD;
        text.here_announced = text.delimiter_length > 0 || text.here_quoted;
        return;
    }
    bool quoting = !escaped && ((c == '\\' && state != IN_SINGLE) || (c == '\'' && state != IN_DOUBLE) ||
                                (c == '"' && state != IN_SINGLE));
    if (escaped || quoting) text.here_quoted = true;
    if (quoting) return;
    if (text.delimiter_length < here_delimiter_room - 1) text.delimiter[text.delimiter_length++] = c;
}

void Start_Here_Word(Shell_Text& text) {
    text.here_word = AFTER_HERE_OPERATOR;
    text.here_dash = false;
    text.here_quoted = false;
    text.delimiter_length = 0;
}

// What an unescaped character outside quotes opens or closes.
void Follow_Outside(Shell_Text& text, char c) {
    Shell_Level& level = Level(text);
    // "$((" opens arithmetic, where "<<" is a shift.
    if (level.fresh && c == '(') level.arithmetic = true;
    level.fresh = false;
    bool word_start = text.word_start;
    text.word_start = Ends_Word(c);
    switch (c) {
    case '\'': level.state = IN_SINGLE; break;
    case '"': level.state = IN_DOUBLE; break;
    case '#':
        if (word_start) level.state = IN_COMMENT;
        break;
    case '`':
        if (level.backquoted)
            Leave_Substitution(text);
        else
            Enter_Substitution(text, true);
        break;
    case '(':
        if (text.dollar)
            Enter_Substitution(text, false);
        else
            ++level.parentheses;
        break;
    case ')':
        if (level.parentheses > 0)
            --level.parentheses;
        else if (text.depth > 0 && !level.backquoted)
            Leave_Substitution(text);
        break;
    case '<':
        if (text.less_than && !level.arithmetic) {
            Start_Here_Word(text);
            text.less_than = false;
            return;
        }
        break;
    default: break;
    }
    text.less_than = c == '<';
}

void Follow_Double(Shell_Text& text, char c) {
    if (c == '"')
        Level(text).state = OUTSIDE;
    else if (c == '`')
        Enter_Substitution(text, true);
    else if (c == '(' && text.dollar)
        Enter_Substitution(text, false);
}

bool Special_In_Double(char c) { return c == '$' || c == '`' || c == '"' || c == '\\'; }

// Writes a character of quoted text so that it reaches the given level as
// it is: each backquoted level around it takes a backslash away before
// "$", "`" and "\" (and, inside double quotes, '"').
void Put_Through_Levels(Shell_Text& text, char c, int level) {
    if (level == 0) {
        Put(text, c);
        return;
    }
    const Shell_Level& around = text.levels[level];
    if (around.backquoted && (c == '$' || c == '`' || c == '\\' || (c == '"' && around.in_double)))
        Put_Through_Levels(text, '\\', level - 1);
    Put_Through_Levels(text, c, level - 1);
}

void Put_Quoted(Shell_Text& text, char c) { Put_Through_Levels(text, c, text.depth); }

void Put_Quoted(Shell_Text& text, const char* characters) {
    for (const char* c = characters; *c; ++c) Put_Quoted(text, *c);
}

void Put_Single_Quoted_Body(Shell_Text& text, const char* value) {
    for (const char* c = value; *c; ++c)
        if (*c == '\'')
            Put_Quoted(text, "'\\''");
        else
            Put_Quoted(text, *c);
}

bool Line_End(char c) { return c == '\n' || c == '\r'; }

bool Inside_Backquotes(const Shell_Text& text) {
    for (int level = 1; level <= text.depth; ++level)
        if (text.levels[level].backquoted) return true;
    return false;
}

// Letters, digits, bytes of the code page above 7Fh and a few marks mean
// nothing to sh in any place; everything else becomes "_".
bool Plain_Everywhere(char c) {
    auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           byte >= 0x80 || std::strchr("_.,/+=:@%-", c) != nullptr;
}

void Make_Plain_Everywhere(const char* value, char* out, std::size_t room) {
    std::size_t length = 0;
    for (const char* c = value; *c && length + 1 < room; ++c) out[length++] = Plain_Everywhere(*c) ? *c : '_';
    out[length] = 0;
}

// In a comment or a here-document body a line end of the value would end
// the comment, or make the delimiter line, and the rest would be commands.
void Put_On_One_Line(Shell_Text& text, const char* value, bool escape_expansions) {
    for (const char* c = value; *c; ++c) {
        if (escape_expansions && (*c == '$' || *c == '`' || *c == '\\')) Put_Quoted(text, '\\');
        Put_Quoted(text, Line_End(*c) ? ' ' : *c);
    }
}

bool Is_Delimiter_Line(const Shell_Text& text) {
    if (text.line_length >= shell_line_room) return false;
    int start = 0;
    if (text.here_dash)
        while (start < text.line_length && text.line[start] == '\t') ++start;
    return text.line_length - start == text.delimiter_length &&
           std::memcmp(text.line + start, text.delimiter, static_cast<std::size_t>(text.delimiter_length)) == 0;
}

}  // namespace

void Shell_Text_Start(Shell_Text* text, Dos_File* file) {
    *text = Shell_Text{};
    text->file = file;
    text->word_start = true;
}

void Shell_Put_Plain(Shell_Text* text, char c) {
    Shell_Text& t = *text;
    if (t.in_here_body) {
        Put(t, c);
        return;
    }
    if (Inside_Backquotes(t) && (c == '\\' || (c == '`' && Level(t).state != OUTSIDE))) t.uncertain = true;
    if (t.here_word != NO_HERE_WORD) Take_Here_Word(t, c, t.escape_held);
    if (t.escape_held) {
        Put(t, '\\');
        Put(t, c);
        t.escape_held = false;
        t.word_start = false;
        t.dollar = false;
        t.less_than = false;
        return;
    }
    Quote_State state = Level(t).state;
    if (c == '\\' && (state == OUTSIDE || state == IN_DOUBLE)) {
        t.escape_held = true;
        return;
    }
    switch (state) {
    case OUTSIDE: Follow_Outside(t, c); break;
    case IN_DOUBLE: Follow_Double(t, c); break;
    case IN_SINGLE:
        if (c == '\'') Level(t).state = OUTSIDE;
        break;
    case IN_COMMENT: break;
    }
    t.dollar = c == '$' && state != IN_SINGLE && state != IN_COMMENT;
    Put(t, c);
}

void Shell_Put_Typed(Shell_Text* text, const char* value) {
    Shell_Text& t = *text;
    t.line_typed = true;
    char plain[shell_line_room];
    if (t.uncertain) {
        Make_Plain_Everywhere(value, plain, sizeof plain);
        value = plain;
    }
    if (t.in_here_body) {
        Put_On_One_Line(t, value, !t.here_quoted);
        return;
    }
    switch (Level(t).state) {
    case OUTSIDE:
        // A backslash before the reference made its first character
        // literal; the quoted value is literal as a whole.
        t.escape_held = false;
        Put_Quoted(t, '\'');
        Put_Single_Quoted_Body(t, value);
        Put_Quoted(t, '\'');
        t.word_start = false;
        break;
    case IN_DOUBLE:
        // A held backslash stays literal unless it escaped the value's
        // first character.
        if (t.escape_held && !Special_In_Double(value[0])) Put_Quoted(t, "\\\\");
        t.escape_held = false;
        for (const char* c = value; *c; ++c) {
            if (Special_In_Double(*c)) Put_Quoted(t, '\\');
            Put_Quoted(t, *c);
        }
        break;
    case IN_SINGLE: Put_Single_Quoted_Body(t, value); break;
    case IN_COMMENT: Put_On_One_Line(t, value, false); break;
    }
    t.dollar = false;
    t.less_than = false;
}

void Shell_End_Line(Shell_Text* text) {
    Shell_Text& t = *text;
    bool continued = t.escape_held;
    if (t.escape_held) Put(t, '\\');
    t.escape_held = false;
    t.dollar = false;
    t.less_than = false;
    if (t.here_word == IN_HERE_WORD) t.here_announced = t.delimiter_length > 0 || t.here_quoted;
    t.here_word = NO_HERE_WORD;

    if (t.in_here_body && Is_Delimiter_Line(t)) {
        // A delimiter line made with typed text would end the body early:
        // a blank after it keeps it a line of the body.
        if (t.line_typed)
            Put(t, ' ');
        else
            t.in_here_body = false;
    } else if (!t.in_here_body && t.here_announced) {
        t.in_here_body = true;
        t.here_announced = false;
    }
    Platform_Write(t.file, "\n", 1);
    t.line_length = 0;
    t.line_typed = false;
    if (Level(t).state == IN_COMMENT) Level(t).state = OUTSIDE;
    if (!continued) t.word_start = true;
}
