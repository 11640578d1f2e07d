// The item-line commands that look at the machine: free disk space, the
// search for a formatted diskette, the network logout and the restart.
#include "exec/machine.h"

#include <cstdint>
#include <cstdio>

#include "core/messages.h"
#include "exec/prompts.h"
#include "exec/variables.h"
#include "input/events.h"
#include "platform/platform.h"
#include "screen/boxes.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

constexpr std::uint64_t most_bytes = UINT64_MAX;
constexpr std::uint64_t bytes_per_k = 1000;

void Abort_Item() {
    event.type = event_close_windows;
    event.key = 1;
}

bool Amount_Character(char c) { return (c >= '0' && c <= '9') || c == ',' || c == '.'; }

// a * b + c in 64 bits, stopping at the largest number instead of wrapping.
std::uint64_t Saturating(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    if (b != 0 && a > (most_bytes - c) / b) return most_bytes;
    return a * b + c;
}

// The amount in K: digits, with commas and periods passed over as
// separators.
std::uint64_t Read_Amount(const char* text) {
    std::uint64_t amount = 0;
    for (; Amount_Character(*text); ++text)
        if (*text >= '0' && *text <= '9') amount = Saturating(amount, 10, static_cast<std::uint64_t>(*text - '0'));
    return amount;
}

// The boxes of the diskette search, in the palette of the top window's menu.
std::uint16_t Show_Floppy_Box(const char* const* lines) {
    std::uint8_t palette_number = current_menu ? current_menu->palette_number : message_palette;
    return Display_Text_Box(lines, centred, centred, palette_number);
}

// The first diskette drive, of n, whose query answers; 0 when none does.
std::uint8_t Search_Diskette_Drives(std::uint8_t drives) {
    std::uint64_t free_bytes = 0;
    for (std::uint8_t drive = 1; drive <= drives; ++drive)
        if (Disk_Space_Check(drive, &free_bytes)) return drive;
    return 0;
}

}  // namespace

bool Disk_Space_Check(std::uint8_t drive, std::uint64_t* free_bytes) {
    Critical_Handler saved = Platform_Set_Critical_Handler(Crit_Error_Handler);
    bool answered = Platform_Free_Space(drive, free_bytes);
    Platform_Set_Critical_Handler(saved);
    return answered;
}

void Get_Disk_Space(char* line) {
    const char* operand = After_Space(line);
    if (operand[0] == 0 || operand[1] != ':' || operand[2] != ' ') {
        Error_Box(message[message_weird_drive_label], message[message_cannot_look_there]);
        Abort_Item();
        return;
    }
    auto drive = static_cast<std::uint8_t>(operand[0] & 0x1F);
    std::uint64_t amount = Read_Amount(After_Space(operand));
    std::uint64_t free_bytes = 0;
    // A drive that cannot be queried (none there, no diskette) lets the
    // item go on without a word.
    if (!Disk_Space_Check(drive, &free_bytes)) return;
    if (free_bytes >= Saturating(amount, bytes_per_k, 0)) return;

    char first[transcription_room];
    char second[transcription_room];
    std::snprintf(first, sizeof first, message[message_space_required], static_cast<unsigned long>(amount));
    std::snprintf(second, sizeof second, message[message_space_on_drive], static_cast<char>(drive + 64));
    Error_Box(first, second);
    Abort_Item();
}

void Find_Floppy(char* line) {
    const char* const prompt[] = {message[message_diskette_required],
                                  "",
                                  message[message_insert_diskette],
                                  "",
                                  message[message_press_key_when_ready],
                                  message[message_or_escape_to_exit],
                                  nullptr};
    if (Show_Floppy_Box(prompt)) {
        Pause_Until_Serious_Action();
        Remove_Window();
    }
    if (event.type == event_close_windows || event.type == event_run_special_item) return;

    char name[transcription_room];
    Command_Variable_Name(line, name, sizeof name);
    std::uint8_t equipment = Platform_Equipment_Byte();
    auto drives = static_cast<std::uint8_t>((equipment & 1) + (equipment >> 6));

    const char* const searching[] = {message[message_looking_for_diskette], "", message[message_please_wait],
                                     nullptr};
    std::uint16_t shown = Show_Floppy_Box(searching);
    std::uint8_t found = Search_Diskette_Drives(drives);
    if (shown) Remove_Window();

    if (found == 0) {
        Error_Box(message[message_no_diskette_found], message[message_floppy_action_aborted]);
        if (event.type != event_run_special_item) Abort_Item();
        return;
    }
    char value[3] = {static_cast<char>(found + 64), ':', 0};
    Define_Variable(name, value, false);
}

void Logout() { Platform_Network_Logout(); }

void Reboot() {
    Clean_Up();
    Platform_Warm_Restart();
}
