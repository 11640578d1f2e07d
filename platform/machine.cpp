// The stand-in PC: text video memory, the BIOS keyboard buffer, the mouse
// driver's state, the environment block, DOS files and the network client,
// the same for both devices. The device only shows the cells and feeds
// input.
#include <langinfo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <clocale>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/spine.h"
#include "platform/device.h"
#include "platform/host_locale.h"
#include "platform/platform.h"
#include "platform/record.h"

extern char** environ;

std::vector<Net_Connection> machine_connections;
bool machine_logged_out = false;
bool machine_host_utf8 = false;

namespace {
// The local login waits to be looked up until the network client is used:
// most scripts never ask who is logged in.
bool local_login_pending = false;
}  // namespace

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
// Set at the program's first poll of the mouse: input before it is flushed
// or overwritten at start-up (and a replay has none), so it is not recorded.
bool program_takes_input = false;

std::vector<char> environment_block;
// The entries handed back to the launcher by this process, one a line: the
// write-back file is written whole at every entry.
std::string written_back;

Critical_Handler critical_handler = nullptr;

// Reports to standard error are held until the terminal is restored.
std::string error_output;
// Why files were refused, written after the report that follows from it.
std::string refusal_notes;

}  // namespace

// A line of a file of host text that holds characters beyond ASCII.
struct Differing_Line {
    std::size_t start;
    std::uint8_t kind;
};

struct Dos_File {
    std::FILE* stream = nullptr;  // files being written
    bool writing() const { return stream != nullptr; }
    std::string name;
    std::string temp_name;
    bool failed = false;   // a write did not reach the file
    bool as_host = false;  // the bytes written are host text already

    // A file being read that holds more than ASCII is held whole: its
    // program text (up to the first Ctrl-Z; its CRs are dropped as it is
    // read) and, for a file of host text, the host's bytes beside it, with
    // what each line of the two has in common.
    std::string text;
    std::string host;
    std::vector<Differing_Line> differing_lines;  // by where they start in host
    std::size_t next_differing = 0;
    std::size_t at = 0;
    std::size_t host_at = 0;
    bool lines_in_step = true;  // host_at is where the line at `at` begins
    bool holds_end_mark = false;
    // While a file holds ASCII alone, `text` is a window of it that is
    // read on as its lines are taken: the descriptor, how many more bytes
    // the size limit lets come, and where the window stands in the file.
    int fd = -1;
    std::size_t stream_left = 0;
    std::size_t window_start = 0;
    // A line with a CR inside it, without its CRs.
    std::string scratch;
    std::string host_scratch;
    std::uint64_t identity = 0;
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

// Offsets in the block of the entries kept as the host's bytes: converted,
// they would not give the host's text back.
std::vector<std::size_t> host_entries;

// An entry as program text when it converts without loss; false when it
// stays as it came.
bool Program_Entry(const char* entry, std::size_t length, std::string* text) {
    text->clear();
    for (std::size_t i = 0; i < length;) {
        auto byte = static_cast<unsigned char>(entry[i]);
        if (byte < 0x80) {
            text->push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        char32_t character;
        int used = Utf8_Decode(entry + i, length - i, &character);
        bool lost = used == 0;
        if (!lost) text->push_back(static_cast<char>(Host_Character_Byte(code_page, character, &lost)));
        if (lost) return false;
        i += static_cast<std::size_t>(used);
    }
    return true;
}

void Build_Environment_Block() {
    environment_block.clear();
    host_entries.clear();
    std::string text;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::size_t length = std::strlen(*entry);
        if (machine_host_utf8 && Program_Entry(*entry, length, &text)) {
            environment_block.insert(environment_block.end(), text.begin(), text.end());
        } else {
            if (machine_host_utf8) host_entries.push_back(environment_block.size());
            environment_block.insert(environment_block.end(), *entry, *entry + length);
        }
        environment_block.push_back(0);
    }
    environment_block.push_back(0);
    environment_block.push_back(0);
}

// The entry of the block that holds `entry` (a pointer into it), kept as
// the host's bytes.
bool Host_Entry(const char* entry) {
    const char* block = environment_block.data();
    if (entry < block || entry >= block + environment_block.size()) return false;
    auto offset = static_cast<std::size_t>(entry - block);
    for (std::size_t start : host_entries)
        if (offset >= start && offset <= start + std::strlen(block + start)) return true;
    return false;
}

// Whether a text is the value of an entry kept as the host's bytes, as the
// value stands now: a file name taken from it names the host's file.
bool Came_As_Host(const char* text) {
    for (std::size_t start : host_entries) {
        const char* equals = std::strchr(environment_block.data() + start, '=');
        if (equals && std::strcmp(equals + 1, text) == 0) return true;
    }
    return false;
}

// Program text as host text into a string.
std::string Host_Form(const char* text, std::size_t count) {
    std::string host;
    host.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x80 || !machine_host_utf8) {
            host.push_back(static_cast<char>(byte));
            continue;
        }
        char glyph[4];
        host.append(glyph, static_cast<std::size_t>(Code_Page_Utf8(code_page, byte, glyph)));
    }
    return host;
}

// The host name of the file that t names now.
std::string T_Host_Name() {
    for (const char* entry = environment_block.data(); *entry; entry += std::strlen(entry) + 1)
        if ((entry[0] == 't' || entry[0] == 'T') && entry[1] == '=')
            return Host_Entry(entry) ? std::string(entry + 2) : Host_Form(entry + 2, std::strlen(entry + 2));
    return "";
}

std::string Directory_Of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Same_Directory(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return stat(Directory_Of(a).c_str(), &first) == 0 && stat(Directory_Of(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Replaces a file of the directory of t by new content: a fresh file
// beside it renamed over it, so that a link in its place is replaced, never
// followed, and a reader sees the old content or the new.
void Replace_Beside_T(const std::string& path, const std::string& content) {
    std::string t_name = T_Host_Name();
    if (t_name.empty() || !Same_Directory(path, t_name)) return;
    std::string pattern = path + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    Remember_Created(pattern);
    bool good = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    good = close(fd) == 0 && good;
    if (!good || std::rename(pattern.c_str(), path.c_str()) != 0) unlink(pattern.c_str());
    Forget_Created(pattern);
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

void Platform_Exit(int code) { throw Process_End{code}; }

void Machine_Drop_Created_Files() {
    for (auto& slot : created_names)
        if (slot[0]) {
            unlink(slot);
            slot[0] = 0;
        }
}

int Platform_Finish(int code) {
    Record_Finish(code);
    if (device && device_open) {
        device->close();
        device_open = false;
    }
    // A file still being written is dropped: it never appears.
    std::vector<Dos_File*> writing;
    for (Dos_File* file : open_files)
        if (file->writing()) writing.push_back(file);
    for (Dos_File* file : writing) {
        Closed(file);
        std::fclose(file->stream);
        delete file;
    }
    Machine_Drop_Created_Files();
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

void Platform_Error_Write_Host(const char* bytes, std::size_t count) { error_output.append(bytes, count); }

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

// ---------------------------------------------------------------- environment

char* Platform_Environment_Block() {
    if (environment_block.empty()) Build_Environment_Block();
    return environment_block.data();
}

void Platform_Environment_Write_Back(const char* entry) {
    const char* path = std::getenv("VXENV");
    if (!path || !*path || !entry) return;
    // Each entry goes back as the host's text: converted, or exactly as it
    // came when conversion would have lost something.
    written_back += Host_Entry(entry) ? std::string(entry) : Host_Form(entry, std::strlen(entry));
    written_back += '\n';
    Replace_Beside_T(path, written_back);
}

// ---------------------------------------------------------------- files

namespace {

// More than any menu needs: a file is read up to this size, as a DOS
// program reads what its memory holds.
constexpr std::size_t file_size_limit = std::size_t{32} << 20;
constexpr char dos_end_of_file = 0x1A;
constexpr unsigned char end_mark_byte = 0xFF;
constexpr char byte_order_mark[] = "\xEF\xBB\xBF";
constexpr std::size_t byte_order_mark_length = 3;
// UTF-16 text is told by its byte-order mark or by the NULs between its
// characters, looked for at the start of the file.
constexpr std::size_t utf16_probe = 512;

// What a line of a file of host text has beside its program text.
constexpr std::uint8_t line_differs = 1;  // the host wrote characters beyond ASCII
constexpr std::uint8_t line_lost = 2;     // some of them have no byte of their own

// Reads up to `count` bytes onto the end of `bytes`; how many came (fewer
// at the end of the file), or -1 on an error.
long Read_More(int fd, std::size_t count, std::string* bytes) {
    std::size_t old = bytes->size();
    bytes->resize(old + count);
    std::size_t used = 0;
    while (used < count) {
        ssize_t got = read(fd, bytes->data() + old + used, count - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            bytes->resize(old);
            return -1;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    bytes->resize(old + used);
    return static_cast<long>(used);
}

// Reads the file in one piece when it is no larger than its size said, up
// to the limit.
bool Read_Whole(int fd, std::size_t size_hint, std::string* bytes) {
    bytes->clear();
    std::size_t want = std::min(size_hint + 1, file_size_limit);
    for (;;) {
        if (Read_More(fd, want - bytes->size(), bytes) < 0) return false;
        if (bytes->size() < want || want == file_size_limit) return true;
        want = std::min(want * 2 + 1, file_size_limit);
    }
}

bool Looks_Like_Utf16(const std::string& bytes) {
    if (bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF')))
        return true;
    // Pairs of bytes of which exactly one is NUL: ASCII written in UTF-16.
    std::size_t pairs = std::min(bytes.size(), utf16_probe) / 2;
    std::size_t halves = 0;
    for (std::size_t i = 0; i < pairs; ++i) halves += (bytes[2 * i] == 0) != (bytes[2 * i + 1] == 0);
    return pairs >= 2 && halves * 4 >= pairs * 3;
}

// Whether the bytes up to the first FFh are UTF-8 (holding something beyond
// ASCII: the caller knows). What stands after an FFh (which reads as the
// end) does not decide.
bool Is_Host_Text(const std::string& bytes) {
    std::size_t end = bytes.find(static_cast<char>(end_mark_byte));
    if (end == std::string::npos) end = bytes.size();
    for (std::size_t i = 0; i < end;) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t character;
        int length = Utf8_Decode(bytes.data() + i, end - i, &character);
        if (length == 0) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// The first byte beyond ASCII from `at` on, eight at a time; the size when
// there is none.
std::size_t Next_Beyond_Ascii(std::string_view bytes, std::size_t at) {
    constexpr std::uint64_t high_bits = 0x8080808080808080u;
    for (std::uint64_t word; at + sizeof word <= bytes.size(); at += sizeof word) {
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if (word & high_bits) break;
    }
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
    return at;
}

bool Beyond_Ascii(std::string_view bytes) { return Next_Beyond_Ascii(bytes, 0) < bytes.size(); }

// The host text of a file as program text, line by line noting where the
// two differ. A byte that is no UTF-8 (after an FFh) stays as it is.
void Convert_Host_File(Dos_File* file) {
    const std::string& host = file->host;
    std::string& text = file->text;
    text.clear();
    text.reserve(host.size());
    std::size_t known_start = 0;  // a line begins here, and none between it and `searched`
    std::size_t searched = 0;
    for (std::size_t i = 0; i < host.size();) {
        std::size_t ascii_end = Next_Beyond_Ascii(host, i);
        text.append(host, i, ascii_end - i);
        i = ascii_end;
        if (i == host.size()) break;
        char32_t character;
        int length = Utf8_Decode(host.data() + i, host.size() - i, &character);
        if (length == 0) {
            // No UTF-8 (after an FFh): the byte as it is; an FFh ends its line.
            text.push_back(host[i]);
            if (static_cast<unsigned char>(host[i]) == end_mark_byte) known_start = searched = i + 1;
            ++i;
            continue;
        }
        bool lost = false;
        text.push_back(static_cast<char>(Host_Character_Byte(code_page, character, &lost)));
        const void* feed = memrchr(host.data() + searched, '\n', i - searched);
        if (feed) known_start = static_cast<std::size_t>(static_cast<const char*>(feed) - host.data()) + 1;
        searched = i;
        std::uint8_t kind = static_cast<std::uint8_t>(line_differs | (lost ? line_lost : 0));
        if (!file->differing_lines.empty() && file->differing_lines.back().start == known_start)
            file->differing_lines.back().kind |= kind;
        else
            file->differing_lines.push_back({known_start, kind});
        i += static_cast<std::size_t>(length);
    }
}

// Takes the bytes of a file as DOS text: up to the first Ctrl-Z, without
// CRs, as host text when it is UTF-8 and as bytes of the code page when not.
void Take_Text(Dos_File* file, std::string bytes) {
    std::size_t end = bytes.find(dos_end_of_file);
    if (end != std::string::npos) bytes.resize(end);
    bool beyond_ascii = Beyond_Ascii(bytes);
    if (beyond_ascii && Is_Host_Text(bytes)) {
        if (bytes.compare(0, byte_order_mark_length, byte_order_mark) == 0) bytes.erase(0, byte_order_mark_length);
        file->host = std::move(bytes);
        Convert_Host_File(file);
    } else {
        file->text = std::move(bytes);
    }
    // FFh is beyond ASCII: a file of ASCII holds none.
    file->holds_end_mark = beyond_ascii && file->text.find(static_cast<char>(end_mark_byte)) != std::string::npos;
}

// How much of a file of ASCII is held at a time while it is read.
constexpr std::size_t stream_window = std::size_t{64} << 10;

void Stop_Reading(Dos_File* file) {
    if (file->fd >= 0) close(file->fd);
    file->fd = -1;
    file->stream_left = 0;
}

// A file read on that turns out to hold a byte beyond ASCII is read whole
// after all, for the decision on UTF-8 needs all of it. What was taken of
// it so far was ASCII, which stands the same in either kind of text.
bool Take_Whole(Dos_File* file) {
    std::size_t taken = file->window_start + file->at;
    struct stat info {};
    std::string bytes;
    bool good = fstat(file->fd, &info) == 0 && lseek(file->fd, 0, SEEK_SET) == 0 &&
                Read_Whole(file->fd, static_cast<std::size_t>(info.st_size), &bytes);
    Stop_Reading(file);
    if (!good) return false;
    Take_Text(file, std::move(bytes));
    file->at = std::min(taken, file->text.size());
    if (!file->host.empty()) file->host_at = std::min(taken, file->host.size());
    return true;
}

// Takes the bytes of a file read on that have just come, from `from` on: a
// Ctrl-Z ends the text, a byte beyond ASCII before it has the file read
// whole, and the reading stops at the end of the file or the size limit.
bool Take_Read(Dos_File* file, std::size_t from, bool at_file_end) {
    std::string& text = file->text;
    std::size_t end = text.find(dos_end_of_file, from);
    std::size_t count = end == std::string::npos ? std::string::npos : end - from;
    if (Beyond_Ascii(std::string_view(text).substr(from, count))) return Take_Whole(file);
    if (end != std::string::npos) text.resize(end);
    if (end != std::string::npos || at_file_end || file->stream_left == 0) Stop_Reading(file);
    return true;
}

// The next bytes of a file read on, after the part not yet taken (the
// taken part goes). False when no more come.
bool Read_On(Dos_File* file) {
    if (file->fd < 0) return false;
    std::string& text = file->text;
    text.erase(0, file->at);
    file->window_start += file->at;
    file->at = 0;
    std::size_t old = text.size();
    // The window is filled up to its size; only a line longer than half of
    // it makes it grow.
    std::size_t want = std::min(file->stream_left, old < stream_window / 2 ? stream_window - old : old);
    long got = Read_More(file->fd, want, &text);
    if (got <= 0) {
        Stop_Reading(file);
        return false;
    }
    file->stream_left -= static_cast<std::size_t>(got);
    return Take_Read(file, old, static_cast<std::size_t>(got) < want) && file->at < file->text.size();
}

void Note_Refused(const char* name, const char* why) {
    refusal_notes.append("vorlix: ").append(name).append(": ").append(why).append("\n");
}

// Whether any of the eight bytes of a word is `byte`: the lowest flag
// found stands at the first such byte.
constexpr std::uint64_t every_byte = 0x0101010101010101u;
constexpr std::uint64_t Word_Holds(std::uint64_t word, unsigned char byte) {
    std::uint64_t difference = word ^ (every_byte * byte);
    return (difference - every_byte) & ~difference & (every_byte << 7);
}

bool Ends_Line(char c, bool marks) { return c == '\n' || (marks && c == static_cast<char>(end_mark_byte)); }

// The first line feed, CR or (where the text holds any) FFh from `at` on,
// eight bytes at a time; the size when there is none.
std::size_t Next_Stop(const char* text, std::size_t at, std::size_t size, bool marks) {
    if constexpr (std::endian::native == std::endian::little) {
        for (std::uint64_t word; at + sizeof word <= size; at += sizeof word) {
            std::memcpy(&word, text + at, sizeof word);
            std::uint64_t found = Word_Holds(word, '\n') | Word_Holds(word, '\r') |
                                  (marks ? Word_Holds(word, end_mark_byte) : 0);
            if (found) return at + static_cast<std::size_t>(std::countr_zero(found) / 8);
        }
    }
    while (at < size && !Ends_Line(text[at], marks) && text[at] != '\r') ++at;
    return at;
}

// One line of a text from `from`: its bytes without CRs (most often none,
// or those right before its end; a line with one inside is copied without
// them), and where its end stands (its line feed, an FFh, or the end).
struct Line_Piece {
    const char* text;
    std::size_t length;
    std::size_t end;
    bool by_mark;
};

Line_Piece Next_Line(const std::string& text, std::size_t from, bool marks, std::string* scratch) {
    const std::size_t size = text.size();
    std::size_t stop = Next_Stop(text.data(), from, size, marks);
    std::size_t end = stop;
    while (end < size && text[end] == '\r') ++end;
    if (end < size && !Ends_Line(text[end], marks)) {
        // A CR inside the line.
        while (end < size && !Ends_Line(text[end], marks)) ++end;
        scratch->assign(text, from, end - from);
        std::erase(*scratch, '\r');
        return {scratch->data(), scratch->size(), end, end < size && text[end] != '\n'};
    }
    return {text.data() + from, stop - from, end, end < size && text[end] != '\n'};
}

}  // namespace

Dos_File* Platform_Open_Read(const char* name) {
    if (!name || !*name) return nullptr;
    struct stat info {};
    int fd = Posix_Open_Regular(name, &info);
    if (fd < 0) return nullptr;
    // A file is read on as its lines are taken while it holds ASCII alone.
    // The first part is no larger than the file says it is (and one byte
    // more, to see its end), so that a small file takes little room.
    std::string bytes;
    std::size_t first_part = std::min(stream_window, static_cast<std::size_t>(info.st_size) + 1);
    bool good = Read_More(fd, first_part, &bytes) >= 0;
    if (!good || Looks_Like_Utf16(bytes)) {
        close(fd);
        if (good) Note_Refused(name, "UTF-16 text; save it as UTF-8");
        return nullptr;
    }
    auto* file = new Dos_File{};
    file->name = name;
    file->identity = (static_cast<std::uint64_t>(info.st_dev) << 40) ^ static_cast<std::uint64_t>(info.st_ino);
    bool at_file_end = bytes.size() < first_part;
    file->stream_left = file_size_limit - bytes.size();
    file->text = std::move(bytes);
    file->fd = fd;
    if (!Take_Read(file, 0, at_file_end)) {
        delete file;
        return nullptr;
    }
    return Opened(file);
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
    auto* file = new Dos_File{};
    file->stream = stream;
    file->name = name;
    file->temp_name = temp_name;
    return Opened(file);
}

int Platform_Read_Char(Dos_File* file) {
    if (!file || file->writing()) return -1;
    file->lines_in_step = false;
    for (;;) {
        while (file->at < file->text.size() && file->text[file->at] == '\r') ++file->at;
        if (file->at < file->text.size()) return static_cast<unsigned char>(file->text[file->at++]);
        if (!Read_On(file)) return -1;
    }
}

bool Platform_Read_Line(Dos_File* file, Text_Line* line) {
    if (!file || file->writing()) return false;
    if (file->at >= file->text.size() && !Read_On(file)) return false;
    Line_Piece piece = Next_Line(file->text, file->at, file->holds_end_mark, &file->scratch);
    // A line that runs on past the bytes read so far is taken again with more.
    while (piece.end == file->text.size() && Read_On(file))
        piece = Next_Line(file->text, file->at, file->holds_end_mark, &file->scratch);
    *line = Text_Line{piece.text, piece.length, nullptr, 0, false, piece.by_mark};
    file->at = piece.end + (piece.end < file->text.size() ? 1 : 0);
    if (!file->host.empty() && file->lines_in_step && file->host_at < file->host.size()) {
        const std::vector<Differing_Line>& differing = file->differing_lines;
        while (file->next_differing < differing.size() && differing[file->next_differing].start < file->host_at)
            ++file->next_differing;
        bool differs = file->next_differing < differing.size() && differing[file->next_differing].start == file->host_at;
        std::uint8_t kind = differs ? differing[file->next_differing].kind : 0;
        Line_Piece host = Next_Line(file->host, file->host_at, true, &file->host_scratch);
        if (kind & line_differs) {
            line->host = host.text;
            line->host_length = host.length;
            line->lost = (kind & line_lost) != 0;
        }
        file->host_at = host.end + (host.end < file->host.size() ? 1 : 0);
    }
    return true;
}

void Platform_Write(Dos_File* file, const char* bytes, std::size_t count) {
    if (!file || !file->writing()) return;
    bool convert = machine_host_utf8 && !file->as_host;
    for (std::size_t i = 0; i < count; ++i) {
        auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (byte == '\n' && std::putc('\r', file->stream) == EOF) file->failed = true;
        if (convert && byte >= 0x80) {
            char glyph[4];
            auto length = static_cast<std::size_t>(Code_Page_Utf8(code_page, byte, glyph));
            if (std::fwrite(glyph, 1, length, file->stream) != length) file->failed = true;
        } else if (std::putc(byte, file->stream) == EOF) {
            file->failed = true;
        }
    }
}

void Platform_Write_As_Host(Dos_File* file, bool as_host) {
    if (file) file->as_host = as_host;
}

bool Platform_Close(Dos_File* file) {
    if (!file) return false;
    Closed(file);
    Stop_Reading(file);
    bool good = true;
    if (file->writing()) {
        // No fsync: the rename alone makes the file appear whole, and the
        // launcher reads it a moment later from its own directory; after a
        // power loss there is no launcher left to read it.
        good = !file->failed && std::fflush(file->stream) == 0;
        good = std::fclose(file->stream) == 0 && good;
        good = good && std::rename(file->temp_name.c_str(), file->name.c_str()) == 0;
        if (!good) unlink(file->temp_name.c_str());
        Forget_Created(file->temp_name);
    }
    delete file;
    return good;
}

void Platform_Delete(const char* name) {
    if (name && *name) unlink(name);
}

std::uint64_t Platform_File_Identity(Dos_File* file) { return file && !file->writing() ? file->identity : 0; }

bool Platform_Host_Text(const char* text, char* host, std::size_t room) {
    std::string converted = Came_As_Host(text) ? std::string(text) : Host_Form(text, std::strlen(text));
    if (converted.size() >= room) return false;
    std::memcpy(host, converted.c_str(), converted.size() + 1);
    return true;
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

// ---------------------------------------------------------------- network client

namespace {

constexpr std::uint16_t nw_no_connection = 0x880F;
constexpr std::uint16_t nw_invalid_connection = 0x8801;
constexpr std::uint16_t nw_no_such_member = 0x89EA;

void Look_Up_Local_Login() {
    if (!local_login_pending) return;
    local_login_pending = false;
    Posix_Connections(&machine_connections);
}

const Net_Connection* Connection(std::uint16_t handle) {
    Look_Up_Local_Login();
    if (machine_logged_out || handle == 0 || handle > machine_connections.size()) return nullptr;
    return &machine_connections[handle - 1];
}

// A login or group name of the host as the program sees it: converted
// when it converts without loss, else the host's bytes, so that two names
// differing in a character the code page lacks never match.
std::string Program_Name(const std::string& host) {
    std::string text;
    if (machine_host_utf8 && Program_Entry(host.data(), host.size(), &text)) return text;
    return host;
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
    Look_Up_Local_Login();
    if (machine_logged_out || machine_connections.empty()) return nw_no_connection;
    *connection_handle = 1;
    return 0;
}

std::uint16_t NWGetConnectionHandle(const char* server_name, std::uint16_t, std::uint16_t* connection_handle,
                                    void*) {
    Look_Up_Local_Login();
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
    std::snprintf(object_name, 48, "%s", Program_Name(connection->user).c_str());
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
    if (!Same_Letters(Program_Name(connection->user), object_name)) return nw_no_such_member;
    for (const std::string& group : connection->groups)
        if (Program_Name(group) == member_name) return 0;
    return nw_no_such_member;
}

// ------------------------------------------------ services of the machine for devices

void Machine_Use_Local_Login() { local_login_pending = true; }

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
