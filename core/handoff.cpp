// The contract with the launcher: the variable t in the command
// interpreter's environment block, first start or re-entry, and the window
// path of the hand-off batch file read back on a re-entry.
#include "core/handoff.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "exec/variables.h"
#include "input/events.h"
#include "input/navigation.h"
#include "platform/platform.h"
#include "screen/windows.h"
#include "script/loader.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

// The first line's text before the window path.
constexpr char batch_header[] = "@REM   Temporary file for Vorlix :";

// The restore reads the path into a buffer of 80 bytes, so a longer value
// would name another file; such a value is refused at start-up instead.
constexpr std::size_t path_room = 80;
// Host text takes up to four bytes for a character of program text.
constexpr std::size_t host_name_room = path_room * 4;
constexpr std::uint8_t code_last_special = chosen_via_special_item + special_slots - 1;
// The launcher names the shell of an item's commands after the item.
constexpr char item_entry[] = "VXITEM=";
// The window path writes each code plus this, so that it reads as letters.
constexpr std::uint8_t path_letter_offset = 64;
// The titles that led to the item, from the first window up, go back for
// the launcher's audit trail: "VXPATH=Tools > Mail".
constexpr char path_entry[] = "VXPATH=";
constexpr char path_separator[] = " > ";

// Skips the first line of the hand-off batch file up to the window path.
void Skip_To_Window_Path(Dos_File* file) {
    for (;;) {
        int c = Platform_Read_Char(file);
        if (c < 0 || c == ':' || c == '\n') return;
    }
}

// A code of the window path as its letter, in 8-bit arithmetic.
char Path_Letter(std::uint16_t code) {
    return static_cast<char>(static_cast<std::uint8_t>(code + path_letter_offset));
}

// One letter of the window path as its code, in 8-bit arithmetic; false at
// the end of the file.
bool Read_Path_Code(Dos_File* file, std::uint8_t* code) {
    int c = Platform_Read_Char(file);
    if (c < 0) return false;
    *code = static_cast<std::uint8_t>(c - path_letter_offset);
    return true;
}

// The item a window's code says was chosen: the window's own selected
// item, or the special item run from it; null for any other code.
Item* Item_Chosen_Via(std::uint16_t code, Item* own) {
    if (code == chosen_via_own_item) return own;
    if (code >= chosen_via_special_item && code <= code_last_special)
        return special_item[code - chosen_via_special_item];
    return nullptr;
}

// Reopens the windows recorded after the first ":" of the file, from the
// first window up, each with its recorded item marked as chosen.
void Reopen_Recorded_Windows(Dos_File* file) {
    Skip_To_Window_Path(file);
    for (;;) {
        std::uint8_t number = 0;
        if (!Read_Path_Code(file, &number)) return;
        current_item = Number_To_Item(number);
        if (!Choosable(current_item)) return;
        Win[win_index].item = current_item;
        Display_Menu(current_item);

        std::uint8_t code = 0;
        if (!Read_Path_Code(file, &code)) return;
        if (code < chosen_via_own_item || code > code_last_special) return;
        Win[win_index].chosen_via = code;
        current_item = Item_Chosen_Via(code, current_item);

        if (!current_item || !current_item->first_line) return;
        Menu* submenu = Find_Menu(current_item->first_line);
        if (!submenu || !Windowfy_Menu(submenu)) return;
    }
}

// The titles from the first window up to the item being run (the items
// that opened each window), handed back after its own title as
// VXPATH=Tools > Mail.
constexpr std::size_t title_path_room = sizeof path_entry + window_slots * (line_room + sizeof path_separator);

// The entry of the titles that led to the item; false when one cannot be
// written.
bool Title_Path_Entry(char (&path)[title_path_room]) {
    std::size_t used = static_cast<std::size_t>(std::snprintf(path, sizeof path, "%s", path_entry));
    const char* separator = "";
    for (int index = 0; index <= win_index && used < sizeof path; ++index) {
        const Item* chosen = Item_Chosen_Via(Win[index].chosen_via, Win[index].item);
        if (!chosen || !chosen->title) continue;
        int written = std::snprintf(path + used, sizeof path - used, "%s%s", separator, chosen->title);
        if (written < 0) return false;
        used += static_cast<std::size_t>(written);
        separator = path_separator;
    }
    return true;
}

}  // namespace

void Set_Up_Enviroment() {
    env_start = Platform_Environment_Block();
    char* entry = Platform_T_Entry();
    if (!entry) Critical_Error(message_bad_t_variable);
    char* equals = std::strchr(entry, '=');
    if (!equals) Critical_Error(message_bad_t_variable);
    char* value = equals + 1;
    std::size_t length = std::strlen(value);
    if (length < 4 || length >= path_room || value[length - 4] != '.') Critical_Error(message_bad_t_variable);
    if (value[length - 1] == 'T') {
        first_run = 0;
        return;
    }
    first_run = 1;
    std::memcpy(value + length - 3, "BAT", 3);
    Platform_Environment_Write_Back(entry);
}

void Restore_Windows() {
    char path[path_room];
    Find_Env_Var("%t%", path, static_cast<std::uint8_t>(sizeof path));
    if (path[0] == not_found_mark) return;
    char name[host_name_room];
    if (!Platform_Host_Text(path, name, sizeof name)) return;
    Dos_File* file = Platform_Open_Read(name);
    if (!file) return;
    if (do_return) Reopen_Recorded_Windows(file);
    Platform_Close(file);
    Platform_Delete(name);
}

void Hand_Back_Item_Title() {
    // The item run from the top window: its own selected item, or the
    // special item that was run from it.
    if (win_index >= window_slots) return;
    const Window& top = Win[win_index];
    const Item* item = Item_Chosen_Via(top.chosen_via, top.item);
    if (!item || !item->title) return;
    char entry[sizeof item_entry + line_room];
    std::snprintf(entry, sizeof entry, "%s%s", item_entry, item->title);
    // Both entries in one write of the file, which each choice waits for.
    char path[title_path_room];
    const char* entries[] = {entry, Title_Path_Entry(path) ? path : nullptr};
    Platform_Environment_Write_Back_Entries(entries, 2);
}

void Write_First_Line(Dos_File* file) {
    // The window path is bytes, not text.
    Platform_Write_As_Host(file, true);
    Platform_Write(file, batch_header, std::strlen(batch_header));
    if (win_index != empty_stack) {
        for (int slot = 0; slot <= win_index && slot < window_slots; ++slot) {
            std::uint8_t number = Win[slot].item ? Win[slot].item->number : 0;
            char pair[2] = {Path_Letter(number), Path_Letter(Win[slot].chosen_via)};
            Platform_Write(file, pair, 2);
        }
    }
    Platform_Write(file, "\n", 1);
    Platform_Write_As_Host(file, false);
}

void Reset_Handoff() { env_start = nullptr; }
