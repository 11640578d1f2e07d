// The item interpreter: walks the chosen item's lines, runs the commands
// that work inside the program and hands the first DOS command line, with
// everything after it, to the batch emission.
#include "exec/interpreter.h"

#include <algorithm>
#include <cstring>

#include "core/messages.h"
#include "exec/batch.h"
#include "exec/conditionals.h"
#include "exec/machine.h"
#include "exec/prompts.h"
#include "exec/variables.h"
#include "input/events.h"
#include "platform/platform.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/loader.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

struct Keyword {
    const char* text;
    std::uint16_t code;
};

// Tested in this order, after the percent sign of a submenu line; the
// first match decides.
constexpr Keyword keywords[] = {
    {"#display", line_display},
    {"#space ", line_space},
    {"#floppy ", line_floppy},
    {"#ask ", line_ask},
    {"#password ", line_password},
    {"#logout", line_logout},
    {"#reboot", line_reboot},
    {"#exit", line_exit},
    {"#if ", line_if},
    {"#endif", line_endif},
    {"#if_member", line_if_member},
    {"#if_username", line_if_username},
    {"#else", line_else},
};

// Opens the submenu named by a line that begins with a percent sign; the
// run ends whether or not the window opened.
void Open_Submenu() {
    Windowfy_Menu(Find_Menu(current_text));
    event.type = event_close_windows;
}

void Run_Line(char* line, const bool* typed) {
    switch (What_To_Do(line)) {
    case line_submenu: Open_Submenu(); break;
    case line_display: Create_Text_Box(line); break;
    case line_space: Get_Disk_Space(line); break;
    case line_floppy: Find_Floppy(line); break;
    case line_ask: Ask_For_Var(line); break;
    case line_password: Ask_For_Pass(line); break;
    case line_logout: Logout(); break;
    case line_exit:
        Clean_Up();
        Platform_Exit(exit_stop);
    case line_reboot: Reboot();
    case line_if: Exec_If(line, typed); break;
    case line_if_username: Exec_If_Username(line); break;
    case line_if_member: Exec_If_Member(line); break;
    case line_else: Exec_Else(line); break;
    case line_endif: break;
    default: Make_Batch();
    }
}

// What the user typed never selects one of the program's own commands: a
// line whose first word, or the keyword it begins with, holds typed text
// is a command line, wherever the typed text stands in it.
bool Command_Holds_Typed_Text(const char* line, const bool* typed) {
    std::size_t length = std::strlen(line);
    std::size_t end = std::strcspn(line, " ");
    for (const Keyword& keyword : keywords)
        if (Compare(line, keyword.text)) {
            end = std::max(end, std::min(length, std::strlen(keyword.text)));
            break;
        }
    return std::find(typed, typed + end, true) != typed + end;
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
    if (line[0] == '%') return line_submenu;
    for (const Keyword& keyword : keywords)
        if (Compare(line, keyword.text)) return keyword.code;
    return line_command;
}

void Execute_Item() {
    if (!current_item) {
        Screen_Saver();
        return;
    }
    current_text = current_item->first_line;
    event.type = event_none;
    char line[transcription_room];
    bool typed[transcription_room];
    while (current_text && event.type != event_close_windows && event.type != event_run_special_item) {
        Transcribe_Marking_Typed(current_text->text, line, typed);
        if (Command_Holds_Typed_Text(line, typed)) Make_Batch();
        Run_Line(line, typed);
        if (var_number > variable_slots) Critical_Error(message_memory_allocation_error);
        Advance();
    }
    Release_Variables();
}
