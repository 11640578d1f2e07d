// The stand-in PC: text video memory, the console, the BIOS keyboard
// buffer, the mouse driver's state, the clock, the disks and memory mapped
// whole, the same for both devices. The device only shows the cells and feeds input. The DOS
// files, the environment block and the network client stand beside it
// (files.cpp, environment.cpp, network.cpp).

#include <sys/mman.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/device.h"
#include "platform/host_locale.h"
#include "platform/machine_state.h"
#include "platform/platform.h"
#include "platform/posix.h"
#include "platform/record.h"

bool machine_host_utf8 = false;

Code_Page code_page = CODE_PAGE_437;

// Why files were refused, written after the report that follows from it.
std::string refusal_notes;

namespace {

// Reports to standard error are held until the terminal is restored.
std::string error_output;

const Device* device = nullptr;
bool device_open = false;
// SIGINT and SIGQUIT are ignored already (the device said so).
bool keyboard_signals_ignored = false;

std::uint8_t columns = 80;
std::uint8_t rows = 25;
std::uint8_t video_mode_byte = 3;
std::vector<std::uint16_t> cells(80 * 25, 0x0720);

std::uint8_t cursor_column = 0;
std::uint8_t cursor_row = 0;
std::uint8_t cursor_shape_top = 6;
std::uint8_t cursor_shape_bottom = 7;

bool item_cell_known = false;
std::uint8_t item_cell_column = 0;
std::uint8_t item_cell_row = 0;

std::uint8_t console_column = 0;
std::uint8_t console_row = 0;

// A size the device reported and the machine has not taken yet.
constexpr std::uint8_t standard_columns = 80;
constexpr std::uint8_t standard_rows = 25;
constexpr std::uint16_t blank_cell = 0x0720;
bool resize_waiting = false;
std::uint8_t resize_columns = standard_columns;
std::uint8_t resize_rows = standard_rows;
// The size changed and the program has not asked since.
bool screen_resized = false;

// The BIOS keyboard buffer holds 15 keys; each is scan code * 256 + character.
constexpr int key_room = 15;
std::uint16_t key_buffer[key_room];
int key_head = 0;
int key_count = 0;
bool scan_pending = false;
std::uint8_t pending_scan = 0;

std::uint16_t mouse_x = 0, mouse_y = 0, mouse_buttons = 0;
std::uint16_t mouse_low_x = 0, mouse_high_x = 639, mouse_low_y = 0, mouse_high_y = 199;
bool mouse_changed = false;
// Set when the program has polled the mouse since the last key-waiting
// test: only then is it waiting for input, and the test may sleep.
bool program_polled = false;
// Set at the program's first poll of the mouse: input before it is flushed
// or overwritten at start-up (and a replay has none), so it is not recorded.
bool program_takes_input = false;

Critical_Handler critical_handler = nullptr;

void Scroll_Console() {
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < columns; ++c) cells[(r - 1) * columns + c] = cells[r * columns + c];
    for (int c = 0; c < columns; ++c) {
        std::uint16_t& cell = cells[(rows - 1) * columns + c];
        cell = static_cast<std::uint16_t>((cell & 0xFF00) | ' ');
    }
}

void Console_Line_Feed() {
    if (console_row + 1 >= rows)
        Scroll_Console();
    else
        ++console_row;
}

// The size the device reported, taken at a wait of the program: the cells
// both sizes share keep what they held, the pointer and the console
// position stay on the screen.
void Take_Resize() {
    if (!resize_waiting) return;
    resize_waiting = false;
    if (resize_columns == columns && resize_rows == rows) return;
    std::vector<std::uint16_t> resized(static_cast<std::size_t>(resize_columns) * resize_rows, blank_cell);
    const int kept_columns = std::min(columns, resize_columns);
    const int kept_rows = std::min(rows, resize_rows);
    for (int r = 0; r < kept_rows; ++r)
        std::copy_n(cells.begin() + static_cast<std::ptrdiff_t>(r) * columns, kept_columns,
                    resized.begin() + static_cast<std::ptrdiff_t>(r) * resize_columns);
    cells.swap(resized);
    columns = resize_columns;
    rows = resize_rows;
    mouse_x = std::min<std::uint16_t>(mouse_x, static_cast<std::uint16_t>((columns - 1) * 8));
    mouse_y = std::min<std::uint16_t>(mouse_y, static_cast<std::uint16_t>((rows - 1) * 8));
    console_column = std::min<std::uint8_t>(console_column, static_cast<std::uint8_t>(columns - 1));
    console_row = std::min<std::uint8_t>(console_row, static_cast<std::uint8_t>(rows - 1));
    screen_resized = true;
}

// The device takes input; a size it reported on the way is taken then.
void Poll_Device(bool wait) {
    Record_Poll(true);
    device->poll(wait);
    Record_Poll(false);
    Take_Resize();
}

}  // namespace

// ---------------------------------------------------------------- start, end

void Platform_Start(Code_Page page) {
    // Only the character set is taken from the locale: it says whether the
    // host's text is UTF-8.
    machine_host_utf8 = Host_Locale_Utf8();
    const char* replay = std::getenv("VX_REPLAY");
    bool replaying = replay && *replay;
    Machine_Start(page, replaying ? &replay_device : &terminal_device);
    // Only a session on the terminal is recorded.
    if (!replaying) Record_Start();
}

void Machine_Start(Code_Page page, const Device* chosen) {
    code_page = page;
    device = chosen;
    Build_Environment_Block();
    written_back.clear();
    key_head = key_count = 0;
    scan_pending = false;
    mouse_x = mouse_y = mouse_buttons = 0;
    mouse_changed = program_polled = program_takes_input = false;
    machine_logged_out = false;
    machine_connections.clear();
    local_login_pending = false;
    cursor_column = cursor_row = 0;
    cursor_shape_top = 6;
    cursor_shape_bottom = 7;
    item_cell_known = false;
    console_column = console_row = 0;
    resize_waiting = screen_resized = false;
    error_output.clear();
    refusal_notes.clear();
    std::uint8_t c = 80, r = 25, m = 3;
    device->open(&c, &r, &m);
    device_open = true;
    columns = c ? c : 1;
    rows = r ? r : 1;
    video_mode_byte = m;
    cells.assign(static_cast<std::size_t>(columns) * rows, blank_cell);
    if (video_mode_byte == 7) {
        cursor_shape_top = 11;
        cursor_shape_bottom = 12;
    }
}

namespace {

// No screen and no input: the machine of a program that only reads files
// and the environment.
void Headless_Open(std::uint8_t* c, std::uint8_t* r, std::uint8_t* m) {
    *c = standard_columns;
    *r = standard_rows;
    *m = 3;
    // The network client is the local login, as on the terminal.
    Machine_Use_Local_Login();
}
void Headless_Show() {}
void Headless_Poll(bool) {}
void Headless_Close() {}

const Device headless_device = {Headless_Open,    Headless_Show,        Headless_Poll, Posix_Clock,
                                Posix_Free_Space, Posix_Equipment_Byte, Headless_Close};

}  // namespace

void Platform_Start_Without_Screen(Code_Page page) {
    machine_host_utf8 = Host_Locale_Utf8();
    Machine_Start(page, &headless_device);
}

void Platform_Exit(int code) { throw Process_End{code}; }

int Platform_Finish(int code) {
    Record_Finish(code);
    if (device && device_open) {
        device->close();
        device_open = false;
    }
    Drop_Files_Being_Written();
    error_output += refusal_notes;
    refusal_notes.clear();
    if (!error_output.empty()) {
        std::fwrite(error_output.data(), 1, error_output.size(), stderr);
        std::fflush(stderr);
        error_output.clear();
    }
    return code;
}

void Platform_Null_Standard_Output() {
    std::fflush(stdout);
    if (!std::freopen("/dev/null", "w", stdout)) return;
}

void Platform_Set_Break_Handler(int (*handler)()) {
    // The handler only ever says "continue": interrupts from the keyboard
    // are ignored for the life of the process.
    (void)handler;
    if (keyboard_signals_ignored) return;
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
    keyboard_signals_ignored = true;
}

void Machine_Keyboard_Signals_Ignored() { keyboard_signals_ignored = true; }

// ---------------------------------------------------------------- video

std::uint8_t Platform_Video_Mode() { return video_mode_byte; }
std::uint8_t Platform_Bios_Columns() { return columns; }
std::uint8_t Platform_Bios_Rows() { return static_cast<std::uint8_t>(rows - 1); }
bool Platform_Screen_Resized() {
    bool changed = screen_resized;
    screen_resized = false;
    return changed;
}
void Platform_Set_Active_Page(std::uint8_t) {}

void Platform_Get_Cursor_Shape(std::uint8_t* top, std::uint8_t* bottom) {
    *top = cursor_shape_top;
    *bottom = cursor_shape_bottom;
}

void Platform_Set_Cursor_Shape(std::uint8_t top, std::uint8_t bottom, std::uint8_t) {
    cursor_shape_top = top;
    cursor_shape_bottom = bottom;
}

void Platform_Set_Cursor_Position(std::uint8_t column, std::uint8_t row) {
    cursor_column = column;
    cursor_row = row;
}

void Platform_Set_Item_Cell(std::uint8_t column, std::uint8_t row) {
    item_cell_known = true;
    item_cell_column = column;
    item_cell_row = row;
}

void Platform_Clear_Item_Cell() { item_cell_known = false; }

void Platform_Write_Cell(std::uint8_t column, std::uint8_t row, std::uint16_t cell) {
    if (column < columns && row < rows) cells[static_cast<std::size_t>(row) * columns + column] = cell;
}

void Platform_Write_Cells(std::uint8_t column, std::uint8_t row, std::size_t count, std::uint16_t cell) {
    if (column >= columns || row >= rows) return;
    std::uint16_t* start = cells.data() + static_cast<std::size_t>(row) * columns + column;
    std::fill_n(start, std::min<std::size_t>(count, columns - column), cell);
}

std::uint16_t Platform_Read_Cell(std::uint8_t column, std::uint8_t row) {
    if (column < columns && row < rows) return cells[static_cast<std::size_t>(row) * columns + column];
    return 0;
}

void Platform_Console_Home() {
    console_column = 0;
    console_row = 0;
}

void Platform_Console_Write(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        switch (byte) {
        case '\r': console_column = 0; break;
        case '\n':
            console_column = 0;
            Console_Line_Feed();
            break;
        case '\t':
            do Platform_Console_Write(" ", 1);
            while (console_column % 8 != 0);
            break;
        case '\b':
            if (console_column > 0) --console_column;
            break;
        case 7: break;
        default: {
            std::uint16_t& cell = cells[static_cast<std::size_t>(console_row) * columns + console_column];
            cell = static_cast<std::uint16_t>((cell & 0xFF00) | byte);
            if (console_column + 1 >= columns) {
                console_column = 0;
                Console_Line_Feed();
            } else {
                ++console_column;
            }
        }
        }
    }
}

void Platform_Error_Write(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        char glyph[4];
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte == '\n' || byte == '\r' || byte == '\t') {
            error_output.push_back(static_cast<char>(byte));
            continue;
        }
        int length = Code_Page_Utf8(code_page, byte, glyph);
        error_output.append(glyph, static_cast<std::size_t>(length));
    }
}

void Platform_Error_Write_Host(const char* bytes, std::size_t count) { error_output.append(bytes, count); }

void Platform_Output_Write_Host(const char* bytes, std::size_t count) {
    std::fwrite(bytes, 1, count, stdout);
}

// ---------------------------------------------------------------- keyboard

void Machine_Push_Key(std::uint8_t char_code, std::uint8_t scan_code) {
    if (key_count == key_room) return;
    key_buffer[(key_head + key_count) % key_room] = static_cast<std::uint16_t>(scan_code << 8 | char_code);
    ++key_count;
    if (program_takes_input) Record_Key(char_code, scan_code);
}

void Machine_Resize(std::uint8_t new_columns, std::uint8_t new_rows) {
    if (new_columns == 0 || new_rows == 0) {
        new_columns = standard_columns;
        new_rows = standard_rows;
    }
    resize_columns = new_columns;
    resize_rows = new_rows;
    resize_waiting = true;
    Record_Resize(new_columns, new_rows);
}

bool Machine_Keys_Waiting() { return key_count > 0 || scan_pending; }

void Platform_Masked_Entry(bool open) { Record_Masked_Entry(open, key_count); }

bool Platform_Key_Buffered() { return Machine_Keys_Waiting(); }

bool Platform_Key_Waiting() {
    if (Machine_Keys_Waiting()) return true;
    Record_Idle();
    bool wait = program_polled && !mouse_changed;
    program_polled = false;
    Poll_Device(wait);
    return Machine_Keys_Waiting();
}

std::uint8_t Platform_Read_Key() {
    if (scan_pending) {
        scan_pending = false;
        return pending_scan;
    }
    while (key_count == 0) {
        Record_Idle();
        Poll_Device(true);
    }
    std::uint16_t word = key_buffer[key_head];
    key_head = (key_head + 1) % key_room;
    --key_count;
    auto character = static_cast<std::uint8_t>(word & 0xFF);
    if (character == 0) {
        scan_pending = true;
        pending_scan = static_cast<std::uint8_t>(word >> 8);
    }
    return character;
}

// ---------------------------------------------------------------- mouse

void Machine_Mouse_Cell(std::uint8_t column, std::uint8_t row, std::uint8_t buttons) {
    auto x = static_cast<std::uint16_t>(std::clamp<int>(column * 8, mouse_low_x, mouse_high_x));
    auto y = static_cast<std::uint16_t>(std::clamp<int>(row * 8, mouse_low_y, mouse_high_y));
    if (x != mouse_x || y != mouse_y || buttons != mouse_buttons) {
        mouse_changed = true;
        // The cell the pointer went to, as the driver's ranges let it.
        if (program_takes_input)
            Record_Mouse(static_cast<std::uint8_t>(std::min(x / 8, 255)),
                         static_cast<std::uint8_t>(std::min(y / 8, 255)), buttons);
    }
    mouse_x = x;
    mouse_y = y;
    mouse_buttons = buttons;
}

void Platform_Mouse_Reset() {
    mouse_low_x = 0;
    mouse_high_x = static_cast<std::uint16_t>(columns * 8 - 1);
    mouse_low_y = 0;
    mouse_high_y = static_cast<std::uint16_t>(rows * 8 - 1);
    mouse_x = static_cast<std::uint16_t>(columns / 2 * 8);
    mouse_y = static_cast<std::uint16_t>(rows / 2 * 8);
    mouse_buttons = 0;
}

void Platform_Mouse_Show() {}
void Platform_Mouse_Hide() {}

void Platform_Mouse_State(std::uint16_t* x, std::uint16_t* y, std::uint16_t* buttons) {
    *x = mouse_x;
    *y = mouse_y;
    *buttons = mouse_buttons;
    mouse_changed = false;
    program_polled = program_takes_input = true;
}

void Platform_Mouse_Set_Position(std::uint16_t x, std::uint16_t y) {
    mouse_x = std::clamp(x, mouse_low_x, mouse_high_x);
    mouse_y = std::clamp(y, mouse_low_y, mouse_high_y);
}

void Platform_Mouse_Range_X(std::uint16_t low, std::uint16_t high) {
    mouse_low_x = std::min(low, high);
    mouse_high_x = std::max(low, high);
}

void Platform_Mouse_Range_Y(std::uint16_t low, std::uint16_t high) {
    mouse_low_y = std::min(low, high);
    mouse_high_y = std::max(low, high);
}

// ---------------------------------------------------------------- clock

void Platform_Time_Of_Day(std::uint8_t* hour, std::uint8_t* minute) {
    Clock_Reading now{};
    device->clock(&now);
    Record_Clock(now);
    *hour = now.hour;
    *minute = now.minute;
}

void Platform_Date(std::uint8_t* day_of_week, std::uint8_t* month, std::uint8_t* day) {
    Clock_Reading now{};
    device->clock(&now);
    Record_Clock(now);
    *day_of_week = now.day_of_week;
    *month = now.month;
    *day = now.day;
}

// ---------------------------------------------------------------- disks

bool Platform_Free_Space(std::uint8_t drive, std::uint64_t* free_bytes) {
    bool answered = device->free_space(drive, free_bytes);
    Record_Free_Space(drive, answered, answered ? *free_bytes : 0);
    return answered;
}

Critical_Handler Platform_Set_Critical_Handler(Critical_Handler handler) {
    Critical_Handler previous = critical_handler;
    critical_handler = handler;
    return previous;
}

std::uint8_t Platform_Equipment_Byte() {
    std::uint8_t equipment = device->equipment_byte();
    Record_Equipment(equipment);
    return equipment;
}

// ---------------------------------------------------------------- machine

void Platform_Warm_Restart() { throw Process_End{exit_restart}; }

void Platform_Network_Logout() { machine_logged_out = true; }

// ------------------------------------------------ services of the machine for devices

std::uint8_t Machine_Columns() { return columns; }
std::uint8_t Machine_Rows() { return rows; }
Code_Page Machine_Code_Page() { return code_page; }
const std::uint16_t* Machine_Cells() { return cells.data(); }

void Machine_Cursor(std::uint8_t* column, std::uint8_t* row, bool* shown) {
    *column = cursor_column;
    *row = cursor_row;
    *shown = cursor_shape_top <= cursor_shape_bottom && !(cursor_shape_top & 0x20);
}

bool Machine_Item_Cell(std::uint8_t* column, std::uint8_t* row) {
    if (!item_cell_known) return false;
    *column = item_cell_column;
    *row = item_cell_row;
    return true;
}

const std::string& Machine_Error_Output() { return error_output; }

void* Platform_Filled_Memory(std::size_t size) {
    void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void Platform_Release_Memory(void* memory, std::size_t size) {
    if (memory) munmap(memory, size);
}
