// The stand-in PC: text video memory, the BIOS keyboard buffer, the mouse
// driver's state, the environment block, DOS files and the network client,
// the same for both devices. The device only shows the cells and feeds
// input.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/spine.h"
#include "platform/device.h"
#include "platform/platform.h"

extern char** environ;

std::vector<Net_Connection> machine_connections;
bool machine_logged_out = false;

namespace {

const Device* device = nullptr;
bool device_open = false;
Code_Page code_page = CODE_PAGE_437;

std::uint8_t columns = 80;
std::uint8_t rows = 25;
std::uint8_t video_mode_byte = 3;
std::vector<std::uint16_t> cells(80 * 25, 0x0720);

std::uint8_t cursor_column = 0;
std::uint8_t cursor_row = 0;
std::uint8_t cursor_shape_top = 6;
std::uint8_t cursor_shape_bottom = 7;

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

std::vector<char> environment_block;
// The entries handed back to the launcher by this process, one a line: the
// write-back file is written whole at every entry.
std::string written_back;

Critical_Handler critical_handler = nullptr;

// Reports to standard error are held until the terminal is restored.
std::string error_output;

}  // namespace

struct Dos_File {
    std::FILE* stream;
    bool writing;
    bool ended;
    std::string name;
    std::string temp_name;
};

namespace {

// Files being written under a temporary name; dropped if the process ends
// before they are closed. Kept in fixed storage so that a signal handler
// can remove them.
constexpr int max_created = 8;
char created_names[max_created][4096];

// Every file open now, so that the end of the process closes them all.
std::vector<Dos_File*> open_files;

Dos_File* Opened(Dos_File* file) {
    open_files.push_back(file);
    return file;
}

void Closed(Dos_File* file) { open_files.erase(std::remove(open_files.begin(), open_files.end(), file), open_files.end()); }

void Remember_Created(const std::string& temp_name) {
    for (auto& slot : created_names)
        if (slot[0] == 0) {
            std::snprintf(slot, sizeof slot, "%s", temp_name.c_str());
            return;
        }
}

void Forget_Created(const std::string& temp_name) {
    for (auto& slot : created_names)
        if (temp_name == slot) slot[0] = 0;
}

void Build_Environment_Block() {
    environment_block.clear();
    for (char** entry = environ; entry && *entry; ++entry) {
        std::size_t length = std::strlen(*entry);
        environment_block.insert(environment_block.end(), *entry, *entry + length);
        environment_block.push_back(0);
    }
    environment_block.push_back(0);
    environment_block.push_back(0);
}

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
    device->poll(wait);
    Take_Resize();
}

}  // namespace

// ---------------------------------------------------------------- start, end

void Platform_Start(Code_Page page) {
    const char* replay = std::getenv("VX_REPLAY");
    Machine_Start(page, (replay && *replay) ? &replay_device : &terminal_device);
}

void Machine_Start(Code_Page page, const Device* chosen) {
    code_page = page;
    device = chosen;
    Build_Environment_Block();
    written_back.clear();
    key_head = key_count = 0;
    scan_pending = false;
    mouse_x = mouse_y = mouse_buttons = 0;
    mouse_changed = program_polled = false;
    machine_logged_out = false;
    machine_connections.clear();
    cursor_column = cursor_row = 0;
    cursor_shape_top = 6;
    cursor_shape_bottom = 7;
    console_column = console_row = 0;
    resize_waiting = screen_resized = false;
    error_output.clear();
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

void Platform_Exit(int code) { throw Process_End{code}; }

void Machine_Drop_Created_Files() {
    for (auto& slot : created_names)
        if (slot[0]) {
            unlink(slot);
            slot[0] = 0;
        }
}

int Platform_Finish(int code) {
    if (device && device_open) {
        device->close();
        device_open = false;
    }
    // A file still being written is dropped: it never appears.
    std::vector<Dos_File*> writing;
    for (Dos_File* file : open_files)
        if (file->writing) writing.push_back(file);
    for (Dos_File* file : writing) {
        Closed(file);
        std::fclose(file->stream);
        delete file;
    }
    Machine_Drop_Created_Files();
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
    std::signal(SIGINT, SIG_IGN);
    std::signal(SIGQUIT, SIG_IGN);
}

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

void Platform_Write_Cell(std::uint8_t column, std::uint8_t row, std::uint16_t cell) {
    if (column < columns && row < rows) cells[static_cast<std::size_t>(row) * columns + column] = cell;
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

// ---------------------------------------------------------------- keyboard

void Machine_Push_Key(std::uint8_t char_code, std::uint8_t scan_code) {
    if (key_count == key_room) return;
    key_buffer[(key_head + key_count) % key_room] = static_cast<std::uint16_t>(scan_code << 8 | char_code);
    ++key_count;
}

void Machine_Resize(std::uint8_t new_columns, std::uint8_t new_rows) {
    if (new_columns == 0 || new_rows == 0) {
        new_columns = standard_columns;
        new_rows = standard_rows;
    }
    resize_columns = new_columns;
    resize_rows = new_rows;
    resize_waiting = true;
}

bool Machine_Keys_Waiting() { return key_count > 0 || scan_pending; }

bool Platform_Key_Buffered() { return Machine_Keys_Waiting(); }

bool Platform_Key_Waiting() {
    if (Machine_Keys_Waiting()) return true;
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
    while (key_count == 0) Poll_Device(true);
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
    if (x != mouse_x || y != mouse_y || buttons != mouse_buttons) mouse_changed = true;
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
    program_polled = true;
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
    *hour = now.hour;
    *minute = now.minute;
}

void Platform_Date(std::uint8_t* day_of_week, std::uint8_t* month, std::uint8_t* day) {
    Clock_Reading now{};
    device->clock(&now);
    *day_of_week = now.day_of_week;
    *month = now.month;
    *day = now.day;
}

// ---------------------------------------------------------------- environment

char* Platform_Environment_Block() {
    if (environment_block.empty()) Build_Environment_Block();
    return environment_block.data();
}

void Platform_Environment_Write_Back(const char* entry) {
    const char* path = std::getenv("VXENV");
    if (!path || !*path) return;
    written_back += entry;
    written_back += '\n';
    std::FILE* file = std::fopen(path, "w");
    if (!file) return;
    std::fputs(written_back.c_str(), file);
    std::fclose(file);
}

// ---------------------------------------------------------------- files

Dos_File* Platform_Open_Read(const char* name) {
    if (!name || !*name) return nullptr;
    std::FILE* stream = std::fopen(name, "rb");
    if (!stream) return nullptr;
    struct stat info {};
    if (fstat(fileno(stream), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(stream);
        return nullptr;
    }
    return Opened(new Dos_File{stream, false, false, name, ""});
}

Dos_File* Platform_Open_Beside(const char* name, const char* neighbour) {
    if (!name || !*name || name[0] == '/' || !neighbour) return nullptr;
    const char* slash = std::strrchr(neighbour, '/');
    if (!slash) return nullptr;
    std::string path(neighbour, static_cast<std::size_t>(slash + 1 - neighbour));
    path += name;
    return Platform_Open_Read(path.c_str());
}

const char* Platform_File_Name(Dos_File* file) { return file ? file->name.c_str() : nullptr; }

Dos_File* Platform_Create(const char* name) {
    if (!name || !*name) return nullptr;
    std::string temp_name = std::string(name) + ".XXXXXX";
    std::vector<char> pattern(temp_name.begin(), temp_name.end());
    pattern.push_back(0);
    int fd = mkstemp(pattern.data());
    if (fd < 0) return nullptr;
    temp_name = pattern.data();
    fchmod(fd, 0644 & ~[] {
        mode_t mask = umask(0);
        umask(mask);
        return mask;
    }());
    std::FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        close(fd);
        unlink(temp_name.c_str());
        return nullptr;
    }
    Remember_Created(temp_name);
    return Opened(new Dos_File{stream, true, false, name, temp_name});
}

int Platform_Read_Char(Dos_File* file) {
    if (!file || file->writing || file->ended) return -1;
    for (;;) {
        // One thread reads the script: a lock taken for every byte would
        // cost as much as the rest of loading.
        int c = getc_unlocked(file->stream);
        if (c == EOF || c == 0x1A) {
            file->ended = true;
            return -1;
        }
        if (c != '\r') return c;
    }
}

void Platform_Write(Dos_File* file, const char* bytes, std::size_t count) {
    if (!file || !file->writing) return;
    for (std::size_t i = 0; i < count; ++i) {
        if (bytes[i] == '\n') std::putc('\r', file->stream);
        std::putc(bytes[i], file->stream);
    }
}

void Platform_Close(Dos_File* file) {
    if (!file) return;
    Closed(file);
    if (file->writing) {
        bool good = std::fflush(file->stream) == 0 && fsync(fileno(file->stream)) == 0;
        std::fclose(file->stream);
        if (good && std::rename(file->temp_name.c_str(), file->name.c_str()) == 0) {
            Forget_Created(file->temp_name);
        } else {
            unlink(file->temp_name.c_str());
            Forget_Created(file->temp_name);
        }
    } else {
        std::fclose(file->stream);
    }
    delete file;
}

void Platform_Delete(const char* name) {
    if (name && *name) unlink(name);
}

std::uint64_t Platform_File_Identity(Dos_File* file) {
    struct stat info {};
    if (!file || fstat(fileno(file->stream), &info) != 0) return 0;
    return (static_cast<std::uint64_t>(info.st_dev) << 40) ^ static_cast<std::uint64_t>(info.st_ino);
}

// ---------------------------------------------------------------- disks

bool Platform_Free_Space(std::uint8_t drive, std::uint16_t* sectors_per_cluster, std::uint16_t* free_clusters,
                         std::uint16_t* bytes_per_sector) {
    return device->free_space(drive, sectors_per_cluster, free_clusters, bytes_per_sector);
}

Critical_Handler Platform_Set_Critical_Handler(Critical_Handler handler) {
    Critical_Handler previous = critical_handler;
    critical_handler = handler;
    return previous;
}

std::uint8_t Platform_Equipment_Byte() { return device->equipment_byte(); }

// ---------------------------------------------------------------- machine

void Platform_Warm_Restart() { throw Process_End{exit_restart}; }

void Platform_Network_Logout() { machine_logged_out = true; }

// ---------------------------------------------------------------- network client

namespace {

constexpr std::uint16_t nw_no_connection = 0x880F;
constexpr std::uint16_t nw_invalid_connection = 0x8801;
constexpr std::uint16_t nw_no_such_member = 0x89EA;

const Net_Connection* Connection(std::uint16_t handle) {
    if (machine_logged_out || handle == 0 || handle > machine_connections.size()) return nullptr;
    return &machine_connections[handle - 1];
}

bool Same_Letters(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return i == a.size() && b[i] == 0;
}

}  // namespace

std::uint16_t NWCallsInit(void*, void*) { return 0; }

std::uint16_t NWGetDefaultConnectionID(std::uint16_t* connection_handle) {
    if (machine_logged_out || machine_connections.empty()) return nw_no_connection;
    *connection_handle = 1;
    return 0;
}

std::uint16_t NWGetConnectionHandle(const char* server_name, std::uint16_t, std::uint16_t* connection_handle,
                                    void*) {
    if (machine_logged_out || !server_name) return nw_no_connection;
    for (std::size_t i = 0; i < machine_connections.size(); ++i)
        if (machine_connections[i].server == server_name) {
            *connection_handle = static_cast<std::uint16_t>(i + 1);
            return 0;
        }
    return nw_no_connection;
}

std::uint16_t NWGetConnectionNumber(std::uint16_t connection_handle, std::uint16_t* connection_number) {
    if (!Connection(connection_handle)) return nw_invalid_connection;
    *connection_number = connection_handle;
    return 0;
}

std::uint16_t NWGetConnectionInformation(std::uint16_t connection_handle, std::uint16_t connection_number,
                                         char* object_name, std::uint16_t* object_type, std::uint32_t* object_id,
                                         std::uint8_t* login_time) {
    const Net_Connection* connection = Connection(connection_handle);
    if (!connection || connection_number != connection_handle) return nw_invalid_connection;
    std::snprintf(object_name, 48, "%s", connection->user.c_str());
    if (object_type) *object_type = 0x0100;
    if (object_id) *object_id = connection_handle;
    if (login_time) std::memset(login_time, 0, 7);
    return 0;
}

std::uint16_t NWIsObjectInSet(std::uint16_t connection_handle, const char* object_name, std::uint16_t object_type,
                              const char* property_name, const char* member_name, std::uint16_t member_type) {
    const Net_Connection* connection = Connection(connection_handle);
    if (!connection || !object_name || !property_name || !member_name) return nw_invalid_connection;
    if (object_type != 0x0100 || member_type != 0x0200 || std::strcmp(property_name, "GROUPS_I'M_IN") != 0)
        return nw_no_such_member;
    if (!Same_Letters(connection->user, object_name)) return nw_no_such_member;
    for (const std::string& group : connection->groups)
        if (group == member_name) return 0;
    return nw_no_such_member;
}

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

const std::string& Machine_Error_Output() { return error_output; }
