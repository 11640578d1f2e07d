// Batch emission: the item's remaining lines go into the hand-off batch
// file, after a first line that records the open windows, and the process
// ends for the launcher to run them.
//
// The launcher runs the file with sh. A value the user typed into an entry
// dialog is written as inert text for sh (exec/shell_text.cpp), so that
// nothing typed can change what the command does. Values the supervisor
// wrote (a choice of a list) and drive letters are written as they are.
#include "exec/batch.h"

#include <cstdint>
#include <cstring>

#include "core/handoff.h"
#include "core/messages.h"
#include "core/spine.h"
#include "exec/conditionals.h"
#include "exec/interpreter.h"
#include "exec/shell_text.h"
#include "exec/variables.h"
#include "platform/platform.h"
#include "screen/windows.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

constexpr std::uint8_t work_room = 140;
constexpr char not_found_mark = static_cast<char>(0xFF);

// The slot whose value Get_VX_Var gives for a reference, or null.
const Variable* Variable_Referred_To(const char* reference) {
    for (int slot = 0; slot < var_number; ++slot)
        if (vars[slot].value[0] && Compare(reference, vars[slot].name)) return &vars[slot];
    return nullptr;
}

// A line as stored in the item, with the program variables in place of
// their references; every other reference is left for the shell.
void Write_Line(Shell_Text& shell, const char* text) {
    char value[work_room];
    const char* walk = text;
    while (*walk) {
        if (*walk == '%') {
            const Variable* variable = Variable_Referred_To(walk);
            if (variable && Get_VX_Var(walk, value, work_room)) {
                if (variable->typed)
                    Shell_Put_Typed(&shell, value);
                else
                    for (const char* c = value; *c; ++c) Shell_Put_Plain(&shell, *c);
                const char* closing = std::strchr(walk + 1, '%');
                walk = closing ? closing + 1 : walk + std::strlen(walk);
                continue;
            }
        }
        Shell_Put_Plain(&shell, *walk++);
    }
    Shell_End_Line(&shell);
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
    if (!file) Critical_Error(message_unable_to_open_file);
    Write_First_Line(file);

    Shell_Text shell;
    Shell_Text_Start(&shell, file);
    while (current_text) {
        Transcribe_String(current_text->text, work);
        switch (What_To_Do(current_text->text)) {
        case line_exit:
            Platform_Write(file, "set t=", 6);
            Platform_Close(file);
            Hand_Back_Item_Title();
            Platform_Exit(exit_run_batch_and_stop);
        case line_if: Exec_If(work); break;
        case line_if_username: Exec_If_Username(work); break;
        case line_if_member: Exec_If_Member(work); break;
        case line_else: Exec_Else(work); break;
        // The expected password never reaches the file.
        case line_password:
        case line_endif: break;
        default: Write_Line(shell, current_text->text);
        }
        if (current_text) current_text = current_text->next_line;
    }
    Platform_Close(file);
    Hand_Back_Item_Title();
    Platform_Exit(exit_run_batch);
}
