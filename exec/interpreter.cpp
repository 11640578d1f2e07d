// The item interpreter: walks the chosen item's lines, runs the commands
// that work inside the program and hands the first DOS command line, with
// everything after it, to the batch emission.
#include "exec/interpreter.h"

#include "core/spine.h"
#include "core/messages.h"
#include "exec/batch.h"
#include "exec/conditionals.h"
#include "exec/machine.h"
#include "exec/prompts.h"
#include "exec/variables.h"
#include "input/events.h"
#include "platform/platform.h"
#include "screen/background.h"
#include "screen/windows.h"
#include "script/loader.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

constexpr std::size_t line_buffer_room = 140;

struct Keyword {
    const char* text;
    std::uint16_t code;
};

// Tested in this order; the first match decides.
constexpr Keyword keywords[] = {
    {"#display", 2}, {"#space ", 3}, {"#floppy ", 4}, {"#ask ", 5},     {"#password ", 6},
    {"#logout", 7},  {"#reboot", 9}, {"#exit", 8},    {"#if ", 10},     {"#endif", 14},
    {"#if_member", 12}, {"#if_username", 11}, {"#else", 13},
};

// Opens the submenu named by a line that begins with a percent sign; the
// run ends whether or not the window opened.
void Open_Submenu() {
    Windowfy_Menu(Find_Menu(current_text));
    event.type = 7;
}

void Run_Line(char* line) {
    switch (What_To_Do(line)) {
    case 1: Open_Submenu(); break;
    case 2: Create_Text_Box(line); break;
    case 3: Get_Disk_Space(line); break;
    case 4: Find_Floppy(line); break;
    case 5: Ask_For_Var(line); break;
    case 6: Ask_For_Pass(line); break;
    case 7: Logout(); break;
    case 8:
        Clean_Up();
        Platform_Exit(1);
    case 9: Reboot();
    case 10: Exec_If(line); break;
    case 11: Exec_If_Username(line); break;
    case 12: Exec_If_Member(line); break;
    case 13: Exec_Else(line); break;
    case 14: break;
    default: Make_Batch();
    }
}

// The next line to run: continuation lines carry data for the line above
// them and are never run on their own.
void Advance() {
    if (!current_text) return;
    current_text = current_text->next_line;
    while (current_text && current_text->text[0] == '"') current_text = current_text->next_line;
}

}  // namespace

std::uint16_t What_To_Do(const char* line) {
    if (line[0] == '%') return 1;
    for (const Keyword& keyword : keywords)
        if (Compare(line, keyword.text)) return keyword.code;
    return 0;
}

void Execute_Item() {
    if (!current_item) {
        Screen_Saver();
        return;
    }
    current_text = current_item->first_line;
    event.type = 0;
    char line[line_buffer_room];
    while (current_text && event.type != 7 && event.type != 11) {
        // What the user typed never selects one of the program's own
        // commands: a line that begins with it is a command line.
        if (Begins_With_Typed_Value(current_text->text)) Make_Batch();
        Transcribe_String(current_text->text, line);
        Run_Line(line);
        if (var_number > variable_slots) Critical_Error(0);
        Advance();
    }
    Release_Variables();
}
