// Batch emission: the item's remaining lines go into the hand-off batch
// file, after a first line that records the open windows, and the process
// ends for the launcher to run them.
//
// The launcher runs the file with sh. A value the user typed into an entry
// dialog is written as inert text for sh, quoted for the place where its
// reference stands, so that nothing typed can change what the command
// does. Values the supervisor wrote (a choice of a list) and drive letters
// are written as they are.
#include "exec/batch.h"

#include <cstdint>
#include <cstring>

#include "core/handoff.h"
#include "core/messages.h"
#include "core/spine.h"
#include "exec/conditionals.h"
#include "exec/interpreter.h"
#include "exec/variables.h"
#include "platform/platform.h"
#include "screen/windows.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

constexpr std::uint8_t work_room = 140;
constexpr char not_found_mark = static_cast<char>(0xFF);

// ------------------------------------------------ where sh stands in the text written so far

enum Quote_State : std::uint8_t { OUTSIDE, IN_DOUBLE, IN_SINGLE, IN_COMMENT };

// One level of command substitution, "$(...)" or a backquoted one; the
// text of the file itself is the first level.
struct Shell_Level {
    Quote_State state;
    bool backquoted;
    bool in_double;            // a backquoted level opened inside double quotes
    std::uint8_t parentheses;  // open "(" of subshells inside this level
};

constexpr int deepest_level = 16;

struct Shell_Place {
    Dos_File* file;
    Shell_Level levels[deepest_level];
    int depth;
    bool escape_held;  // a backslash of the text, not yet written
    bool word_start;   // outside quotes: the next character begins a word
    bool dollar;       // the last character written was an unescaped "$"
};

void Put(Shell_Place& place, const char* bytes, std::size_t count) { Platform_Write(place.file, bytes, count); }
void Put(Shell_Place& place, char c) { Put(place, &c, 1); }

Shell_Level& Level(Shell_Place& place) { return place.levels[place.depth]; }

void Enter_Substitution(Shell_Place& place, bool backquoted) {
    if (place.depth + 1 >= deepest_level) return;
    bool in_double = Level(place).state == IN_DOUBLE;
    ++place.depth;
    Level(place) = {OUTSIDE, backquoted, in_double, 0};
    place.word_start = true;
}

void Leave_Substitution(Shell_Place& place) {
    if (place.depth > 0) --place.depth;
}

bool Ends_Word(char c) {
    return c == ' ' || c == '\t' || c == ';' || c == '&' || c == '|' || c == '(' || c == ')' || c == '<' ||
           c == '>';
}

// Follows what an unescaped character outside quotes opens or closes.
void Follow_Outside(Shell_Place& place, char c) {
    Shell_Level& level = Level(place);
    bool word_start = place.word_start;
    place.word_start = Ends_Word(c);
    switch (c) {
    case '\'': level.state = IN_SINGLE; break;
    case '"': level.state = IN_DOUBLE; break;
    case '#':
        if (word_start) level.state = IN_COMMENT;
        break;
    case '`':
        if (level.backquoted)
            Leave_Substitution(place);
        else
            Enter_Substitution(place, true);
        break;
    case '(':
        if (place.dollar)
            Enter_Substitution(place, false);
        else
            ++level.parentheses;
        break;
    case ')':
        if (level.parentheses > 0)
            --level.parentheses;
        else if (place.depth > 0 && !level.backquoted)
            Leave_Substitution(place);
        break;
    default: break;
    }
}

void Follow_Double(Shell_Place& place, char c) {
    if (c == '"')
        Level(place).state = OUTSIDE;
    else if (c == '`')
        Enter_Substitution(place, true);
    else if (c == '(' && place.dollar)
        Enter_Substitution(place, false);
}

// A character of the line or of a value the supervisor wrote: written as it
// is, with the quoting it opens or closes followed.
void Put_Plain(Shell_Place& place, char c) {
    if (place.escape_held) {
        Put(place, '\\');
        Put(place, c);
        place.escape_held = false;
        place.word_start = false;
        place.dollar = false;
        return;
    }
    Quote_State state = Level(place).state;
    if (c == '\\' && (state == OUTSIDE || state == IN_DOUBLE)) {
        place.escape_held = true;
        return;
    }
    switch (state) {
    case OUTSIDE: Follow_Outside(place, c); break;
    case IN_DOUBLE: Follow_Double(place, c); break;
    case IN_SINGLE:
        if (c == '\'') Level(place).state = OUTSIDE;
        break;
    case IN_COMMENT: break;
    }
    place.dollar = c == '$' && state != IN_SINGLE && state != IN_COMMENT;
    Put(place, c);
}

bool Special_In_Double(char c) { return c == '$' || c == '`' || c == '"' || c == '\\'; }

// Writes a character of quoted text so that it reaches the level given as
// it is: each backquoted level around it takes a backslash away before
// "$", "`" and "\\" (and, inside double quotes, '"').
void Put_Through_Levels(Shell_Place& place, char c, int level) {
    if (level == 0) {
        Put(place, c);
        return;
    }
    const Shell_Level& around = place.levels[level];
    if (around.backquoted && (c == '$' || c == '`' || c == '\\' || (c == '"' && around.in_double)))
        Put_Through_Levels(place, '\\', level - 1);
    Put_Through_Levels(place, c, level - 1);
}

void Put_Quoted(Shell_Place& place, const char* text) {
    for (const char* c = text; *c; ++c) Put_Through_Levels(place, *c, place.depth);
}

void Put_Quoted(Shell_Place& place, char c) { Put_Through_Levels(place, c, place.depth); }

void Put_Single_Quoted_Body(Shell_Place& place, const char* value) {
    for (const char* c = value; *c; ++c)
        if (*c == '\'')
            Put_Quoted(place, "'\\''");
        else
            Put_Quoted(place, *c);
}

// A value the user typed: inert text wherever its reference stands.
void Put_Typed(Shell_Place& place, const char* value) {
    switch (Level(place).state) {
    case OUTSIDE:
        // A backslash before the reference made its first character
        // literal; the quoted value is literal as a whole.
        place.escape_held = false;
        Put_Quoted(place, '\'');
        Put_Single_Quoted_Body(place, value);
        Put_Quoted(place, '\'');
        place.word_start = false;
        break;
    case IN_DOUBLE:
        // A held backslash stays literal unless it escaped the value's
        // first character.
        if (place.escape_held && !Special_In_Double(value[0])) Put_Quoted(place, "\\\\");
        place.escape_held = false;
        for (const char* c = value; *c; ++c) {
            if (Special_In_Double(*c)) Put_Quoted(place, '\\');
            Put_Quoted(place, *c);
        }
        break;
    case IN_SINGLE: Put_Single_Quoted_Body(place, value); break;
    case IN_COMMENT:
        // A line end would end the comment and make the rest a command.
        for (const char* c = value; *c; ++c) Put_Quoted(place, (*c == '\n' || *c == '\r') ? ' ' : *c);
        break;
    }
    place.dollar = false;
}

void End_Line(Shell_Place& place) {
    bool continued = place.escape_held;
    if (place.escape_held) Put(place, '\\');
    place.escape_held = false;
    place.dollar = false;
    Put(place, '\n');
    if (Level(place).state == IN_COMMENT) Level(place).state = OUTSIDE;
    if (!continued) place.word_start = true;
}

// ------------------------------------------------ the lines

// The slot whose value Get_VX_Var gives for a reference, or null.
const Variable* Variable_Referred_To(const char* reference) {
    for (int slot = 0; slot < var_number; ++slot)
        if (vars[slot].value[0] && Compare(reference, vars[slot].name)) return &vars[slot];
    return nullptr;
}

// A line as stored in the item, with the program variables in place of
// their references; every other reference is left for the shell.
void Write_Line(Shell_Place& place, const char* text) {
    char value[work_room];
    const char* walk = text;
    while (*walk) {
        if (*walk == '%') {
            const Variable* variable = Variable_Referred_To(walk);
            if (variable && Get_VX_Var(walk, value, work_room)) {
                if (variable->typed)
                    Put_Typed(place, value);
                else
                    for (const char* c = value; *c; ++c) Put_Plain(place, *c);
                const char* closing = std::strchr(walk + 1, '%');
                walk = closing ? closing + 1 : walk + std::strlen(walk);
                continue;
            }
        }
        Put_Plain(place, *walk++);
    }
    End_Line(place);
}

// The header and two letters for every open window: its selected item's
// number and how its last item was chosen, each plus 64.
void Write_First_Line(Dos_File* file) {
    Platform_Write(file, batch_header, std::strlen(batch_header));
    if (win_index != 255) {
        for (int slot = 0; slot <= win_index && slot < window_slots; ++slot) {
            std::uint8_t number = Win[slot].item ? Win[slot].item->number : 0;
            char pair[2] = {static_cast<char>(static_cast<std::uint8_t>(number + 64)),
                            static_cast<char>(static_cast<std::uint8_t>(Win[slot].chosen_via + 64))};
            Platform_Write(file, pair, 2);
        }
    }
    Platform_Write(file, "\n", 1);
}

}  // namespace

void Make_Batch() {
    Clean_Up();
    char work[work_room];
    Find_Env_Var("%t%", work, work_room);
    Dos_File* file = work[0] == not_found_mark ? nullptr : Platform_Create(work);
    if (!file) Critical_Error(1);
    Write_First_Line(file);

    Shell_Place place{};
    place.file = file;
    place.word_start = true;
    while (current_text) {
        Transcribe_String(current_text->text, work);
        switch (What_To_Do(current_text->text)) {
        case 8:
            Platform_Write(file, "set t=", 6);
            Platform_Close(file);
            Platform_Exit(2);
        case 10: Exec_If(work); break;
        case 11: Exec_If_Username(work); break;
        case 12: Exec_If_Member(work); break;
        case 13: Exec_Else(work); break;
        // The expected password never reaches the file.
        case 6:
        case 14: break;
        default: Write_Line(place, current_text->text);
        }
        if (current_text) current_text = current_text->next_line;
    }
    Platform_Close(file);
    Platform_Exit(0);
}
