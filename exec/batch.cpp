// Batch emission: the item's remaining lines go into the hand-off batch
// file, after a first line that records the open windows, and the process
// ends for the launcher to run them.
//
// The launcher runs the file with sh. A value the user typed into an entry
// dialog never enters the file as shell text: it is assigned to a variable
// after the first line, and its references become expansions of that
// variable (exec/shell_text.cpp), so that nothing typed can change what
// the command does. Values the supervisor wrote (a choice of a list) and
// drive letters are written as they are.
#include "exec/batch.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/handoff.h"
#include "core/messages.h"
#include "exec/conditionals.h"
#include "exec/interpreter.h"
#include "exec/shell_text.h"
#include "exec/variables.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

// Host text takes up to four bytes for a character of program text.
constexpr std::size_t host_name_room = transcription_room * 4;
constexpr std::size_t host_value_room = transcription_room * 4;
// The rest of a line after a reference, with the lines a backslash at its
// end continues: enough for the words that follow it.
constexpr int continued_lines_most = 4;
constexpr std::size_t rest_room = host_name_room * (continued_lines_most + 1);

// The text a line is written from: the host's own where it lost a character.
const char* Written_Text(const Linked_Text* line) {
    const char* host_text = Host_Text_Of(line);
    return host_text ? host_text : line->text;
}

// Whether a text ends in a backslash that is not itself escaped.
bool Ends_In_Backslash(const char* text, std::size_t length) {
    std::size_t count = 0;
    while (count < length && text[length - 1 - count] == '\\') ++count;
    return count % 2 == 1;
}

// What sh reads after a reference: the rest of its line and, while that
// ends in a backslash, the next line joined to it.
void Rest_As_Read(const char* rest, const Linked_Text* line, char* joined) {
    std::size_t length = 0;
    const char* part = rest;
    for (int lines = 0;; ++lines) {
        std::size_t part_length = std::strlen(part);
        if (part_length > rest_room - 1 - length) part_length = rest_room - 1 - length;
        std::memcpy(joined + length, part, part_length);
        length += part_length;
        line = line ? line->next_line : nullptr;
        if (!line || lines == continued_lines_most || !Ends_In_Backslash(joined, length)) break;
        --length;
        part = Written_Text(line);
    }
    joined[length] = 0;
}

// A line as stored in the item, with the program variables in place of
// their references; every other reference is left for the shell. A line
// that lost a character on its way in is written from the host's own text,
// with the values in host text too.
void Write_Line(Dos_File* file, const Linked_Text* line) {
    const char* host_text = Host_Text_Of(line);
    const char* text = Written_Text(line);
    Platform_Write_As_Host(file, host_text != nullptr);
    char value[transcription_room];
    const char* walk = text;
    while (*walk) {
        int slot = *walk == '%' ? Slot_Referred_To(walk) : -1;
        if (slot >= 0) {
            // The value as Get_VX_Var gives it, without looking the slot up again.
            std::snprintf(value, sizeof value, "%s", vars[slot].value);
            const char* closing = std::strchr(walk + 1, '%');
            walk = closing ? closing + 1 : walk + std::strlen(walk);
            char host_value[host_value_room];
            const char* put = value;
            if (host_text && Platform_Host_Text(value, host_value, sizeof host_value)) put = host_value;
            if (vars[slot].typed) {
                char rest[rest_room];
                Rest_As_Read(walk, line, rest);
                Shell_Put_Typed(static_cast<std::uint8_t>(slot + 1), put, rest);
            } else
                for (const char* c = put; *c; ++c) Shell_Put_Plain(*c);
            continue;
        }
        Shell_Put_Plain(*walk++);
    }
    Shell_End_Line();
    Platform_Write_As_Host(file, false);
}

// Every typed value, in slot order, whether or not a line refers to it.
void Write_Typed_Values(Dos_File* file) {
    for (int slot = 0; slot < var_number; ++slot)
        if (vars[slot].typed && vars[slot].value[0])
            Shell_Assign_Typed(file, static_cast<std::uint8_t>(slot + 1), vars[slot].value);
}

// A hand-off that is not complete and in place is never reported as
// success: fatal 1, naming the file.
[[noreturn]] void Handoff_Failed(const char* path) {
    // The report names the file as it names a script; the name must
    // outlive this call.
    static char reported[host_name_room];
    std::snprintf(reported, sizeof reported, "%s", path);
    current_file = reported;
    line_count = 0;
    Critical_Error(message_unable_to_open_file);
}

// The file in place, then the chosen item's title for the launcher.
[[noreturn]] void Finish_File(Dos_File* file, const char* path, int exit_code) {
    if (!Platform_Close(file)) Handoff_Failed(path);
    Hand_Back_Item_Title();
    Platform_Exit(exit_code);
}

}  // namespace

void Make_Batch() {
    Clean_Up();
    char work[transcription_room];
    Find_Env_Var("%t%", work, transcription_room);
    if (work[0] == not_found_mark) Critical_Error(message_unable_to_open_file);
    char path[host_name_room];
    if (!Platform_Host_Text(work, path, sizeof path)) Handoff_Failed(work);
    Dos_File* file = Platform_Create(path);
    if (!file) Handoff_Failed(path);
    Write_First_Line(file);
    Write_Typed_Values(file);

    Shell_Text_Start(file);
    bool typed[transcription_room];
    // Only a conditional reads its line with the references replaced; a
    // command line is written from its own text.
    auto transcribed = [&] {
        Transcribe_Marking_Typed(current_text->text, work, typed);
        return work;
    };
    while (current_text) {
        switch (What_To_Do(current_text->text)) {
        case line_exit:
            Platform_Write(file, "set t=", 6);
            Finish_File(file, path, exit_run_batch_and_stop);
        case line_if: Exec_If(transcribed(), typed); break;
        case line_if_username: Exec_If_Username(transcribed()); break;
        case line_if_member: Exec_If_Member(transcribed()); break;
        case line_else: Exec_Else(work); break;
        // The expected password never reaches the file.
        case line_password:
        case line_endif: break;
        default: Write_Line(file, current_text);
        }
        if (current_text) current_text = current_text->next_line;
    }
    Finish_File(file, path, exit_run_batch);
}
