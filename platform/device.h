// What a device gives the machine (platform/machine.cpp): a screen to show
// the cells on, a source of keys and mouse changes, a clock, and the parts
// of the machine that differ between a real host and a scripted one (disks,
// diskette drives, network connections). Two devices exist: the terminal
// (platform/terminal/) and the replay (platform/replay/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

// One network connection of the workstation.
struct Net_Connection {
    std::string server;               // upper case
    std::string user;                 // the object logged in
    std::vector<std::string> groups;  // group names as the server stores them
};

struct Clock_Reading {
    std::uint8_t hour, minute;
    std::uint8_t day_of_week, month, day;
};

struct Device {
    // Screen size and video mode before start-up; may also fill the
    // machine's network connections and diskette drives.
    void (*open)(std::uint8_t* columns, std::uint8_t* rows, std::uint8_t* mode);
    // Shows the cells and the cursor as they are now.
    void (*show)();
    // Takes input into the keyboard buffer and the mouse state. With wait
    // set, blocks until input arrives or the next minute begins (after
    // showing the cells); without, only takes what is there already.
    void (*poll)(bool wait);
    void (*clock)(Clock_Reading* now);
    bool (*free_space)(std::uint8_t drive, std::uint64_t* free_bytes);
    std::uint8_t (*equipment_byte)();
    // Leaves the display as it was found; safe to call twice.
    void (*close)();
};

// The devices.
extern const Device terminal_device;  // platform/terminal/terminal.cpp
extern const Device replay_device;    // platform/replay/replay.cpp

// ------------------------------------------------ services of the machine for devices

// Starts the machine on a device (Platform_Start picks it; tests bring
// their own).
void Machine_Start(Code_Page code_page, const Device* device);
// Removes the files still being written (they never appear under their
// names); safe in a signal handler.
void Machine_Drop_Created_Files();
// What has been written to standard error and not yet handed on.
const std::string& Machine_Error_Output();
// The device has set SIGINT and SIGQUIT to be ignored (for the life of
// the process), so that the program's own request need not repeat it.
void Machine_Keyboard_Signals_Ignored();

// Geometry as the machine has it now (set at start-up, changed by a
// resize at a wait), and the code page.
std::uint8_t Machine_Columns();
std::uint8_t Machine_Rows();  // number of rows (not minus one)
Code_Page Machine_Code_Page();
// The cell array, row-major, Machine_Columns() * Machine_Rows() words.
const std::uint16_t* Machine_Cells();
// Cursor as the program left it: position, and whether the shape shows it.
void Machine_Cursor(std::uint8_t* column, std::uint8_t* row, bool* shown);
// The cell of the selected item as the program last handed it; false when
// there is none.
bool Machine_Item_Cell(std::uint8_t* column, std::uint8_t* row);
// The terminal now has this size, each at most 255; the machine takes it
// when the program next waits (a 0 in either stands for a size nobody
// knows: the standard 80 x 25). The cells that both sizes share keep what
// they held, new ones are blank, and the program hears of the change
// through Platform_Screen_Resized.
void Machine_Resize(std::uint8_t columns, std::uint8_t rows);
// A key arrives in the BIOS keyboard buffer (dropped when the buffer of 15
// keys is full, as on the PC).
void Machine_Push_Key(std::uint8_t char_code, std::uint8_t scan_code);
bool Machine_Keys_Waiting();
// The pointer is now over a cell with these buttons (bit 0 left, bit 1 right).
void Machine_Mouse_Cell(std::uint8_t column, std::uint8_t row, std::uint8_t buttons);
// The workstation's connection is the local login (Posix_Connections),
// looked up when the network client is first used.
void Machine_Use_Local_Login();
// The network connections (the first is the default); devices fill them.
extern std::vector<Net_Connection> machine_connections;  // platform/network.cpp
extern bool machine_logged_out;                           // platform/network.cpp
// The host's name of the file that t names now, as the environment block
// holds it (empty when there is none).
std::string Machine_T_Host_Name();
// The host's text is UTF-8 (the locale's character set): environment
// values, names and the files written are converted. Set before the start.
extern bool machine_host_utf8;  // platform/machine.cpp
