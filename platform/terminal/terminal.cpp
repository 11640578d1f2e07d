// The terminal device: the cells shown through ncursesw on /dev/tty, keys
// and the mouse read back as BIOS codes and pointer cells, and the terminal
// left as it was found on every way out (normal end, fatal error, SIGTERM,
// SIGHUP and the crash signals).
#include "platform/terminal/terminal.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

#include "core/spine.h"
#include "platform/device.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/render.h"
#include "screen/windows.h"
#include "script/tree.h"

namespace {

// Everything a signal handler may need, in plain storage.
volatile std::sig_atomic_t terminal_active = 0;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;
// Handlers write a byte here so that a wait in progress wakes up at once.
int wake_pipe[2] = {-1, -1};
int tty_fd = -1;
struct termios found_termios;
bool termios_found = false;

// Mouse reporting with motion in SGR form, xterm's Alt as Escape, keypad
// transmit and the alternate screen off again, attributes normal, the
// cursor shown.
constexpr char reset_sequence[] =
    "\033[?1003l\033[?1006l\033[?1000l\033[?1036l\033[?1036r\033[?1l\033>\033[0m\033[?25h\033[?1049l";

// xterm's own setting of Alt as Escape, saved at the start.
constexpr char alt_mode_back[] = "\033[?1036l\033[?1036r";

SCREEN* screen = nullptr;
std::FILE* tty_in = nullptr;
std::FILE* tty_out = nullptr;

Colour_Mode colour_mode = COLOURS_16;
bool mouse_on = false;
constexpr mmask_t mouse_events = ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION;
bool cursor_on_item = false;
int cursor_visibility = -1;

// Each code-page byte as the terminal draws it.
struct Glyph_Cell {
    wchar_t character;
    attr_t extra;
};
Glyph_Cell glyph_cells[256];

// The cells as last sent to the terminal; unsent_cell where the terminal's
// contents are unknown.
constexpr std::uint32_t unsent_cell = 0xFFFFFFFF;
std::vector<std::uint32_t> shown_cells;

// Input taken from curses and not yet handed to the machine.
constexpr std::size_t input_room = 512;
Terminal_Input pending[input_room];
std::size_t pending_count = 0;
std::uint8_t buttons_held = 0;
// The BIOS buffer holds 15 keys; more stay here for the next poll.
constexpr int keys_per_poll = 15;

int known_minute = -1;

void Write_All(int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        count -= static_cast<std::size_t>(written);
    }
}

// From a signal handler: the terminal back as it was found.
void Restore_Terminal_From_Handler() {
    if (!terminal_active) return;
    Write_All(tty_fd, reset_sequence, sizeof reset_sequence - 1);
    if (termios_found) tcsetattr(tty_fd, TCSANOW, &found_termios);
}

// SIGTERM and SIGHUP end the program as if it had been told to.
void Leave_Handler(int signal_number) {
    Restore_Terminal_From_Handler();
    terminal_active = 0;
    Machine_Drop_Created_Files();
    _exit(128 + signal_number);
}

// SIGSEGV, SIGABRT, SIGBUS and SIGFPE: the default action follows, with
// the terminal usable for the shell.
void Crash_Handler(int signal_number) {
    Restore_Terminal_From_Handler();
    terminal_active = 0;
    raise(signal_number);
}

void Wake_Up() {
    if (wake_pipe[1] >= 0) {
        ssize_t written = write(wake_pipe[1], "!", 1);
        (void)written;
    }
}

void Stop_Handler(int) {
    int saved_errno = errno;
    Restore_Terminal_From_Handler();
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(SIGTSTP);
    // Continued: the next poll puts the terminal back in the program's modes.
    stop.sa_handler = Stop_Handler;
    sigaction(SIGTSTP, &stop, nullptr);
    resumed = 1;
    Wake_Up();
    errno = saved_errno;
}

void Continue_Handler(int) {
    int saved_errno = errno;
    resumed = 1;
    Wake_Up();
    errno = saved_errno;
}

void Resize_Handler(int) {
    int saved_errno = errno;
    resized = 1;
    Wake_Up();
    errno = saved_errno;
}

// Installed before curses starts, so that curses keeps its own handlers
// (which leave motion reporting on) out of the way. The resize is ours too,
// so that it wakes a wait at once.
void Install_Signal_Handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = Leave_Handler;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    action.sa_handler = SIG_IGN;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);
    action.sa_handler = Stop_Handler;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = Continue_Handler;
    sigaction(SIGCONT, &action, nullptr);
    action.sa_handler = Resize_Handler;
    sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = Crash_Handler;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int crash : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) sigaction(crash, &action, nullptr);
}

[[noreturn]] void Terminal_Fails(const char* why) {
    Platform_Error_Write(why, std::strlen(why));
    if (tty_in) std::fclose(tty_in);
    if (tty_out) std::fclose(tty_out);
    tty_in = tty_out = nullptr;
    Platform_Exit(exit_stop);
}

bool Locale_Is_Utf8() { return std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Whether the terminal shows a glyph as itself, one cell wide.
bool Glyph_Shown(char32_t glyph, bool utf8) {
    if (glyph >= 0x20 && glyph < 0x7F) return true;
    if (wcwidth(static_cast<wchar_t>(glyph)) != 1) return false;
    if (utf8) return true;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    return std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state) != static_cast<std::size_t>(-1);
}

// Frames, separators and shades that the locale cannot show come from the
// terminal's line-drawing set where it has the glyph, else plain ASCII.
void Build_Glyph_Cells(Code_Page code_page) {
    bool utf8 = Locale_Is_Utf8();
    for (int byte = 0; byte < 256; ++byte) {
        char32_t glyph = Code_Page_Glyph(code_page, static_cast<std::uint8_t>(byte));
        Glyph_Cell& cell = glyph_cells[byte];
        cell = {static_cast<wchar_t>(glyph), A_NORMAL};
        if (Glyph_Shown(glyph, utf8)) continue;
        Glyph_Fallback fallback = Fallback_Of_Glyph(glyph);
        chtype line = fallback.line_drawing ? NCURSES_ACS(fallback.line_drawing) : 0;
        if (line & A_ALTCHARSET)
            cell = {static_cast<wchar_t>(line & A_CHARTEXT), A_ALTCHARSET};
        else
            cell = {static_cast<wchar_t>(fallback.ascii), A_NORMAL};
    }
}

Colour_Mode Find_Colour_Mode() {
    const char* no_color = std::getenv("NO_COLOR");
    if ((no_color && *no_color) || !has_colors()) return MONOCHROME;
    if (start_color() != OK || COLORS < 8 || COLOR_PAIRS < 2) return MONOCHROME;
    // Every cell has colours of its own; curses goes back to its normal
    // colours after each refresh, and the terminal's defaults say that in
    // one short sequence instead of three.
    use_default_colors();
    if (COLORS >= 16) return COLOURS_16;
    const char* term = std::getenv("TERM");
    return term && std::strncmp(term, "linux", 5) == 0 ? COLOURS_8_BLINK : COLOURS_8;
}

// Common sequences of Home, End, the cursor and editing keys and F1-F5 that
// the terminal description may lack.
void Define_Key_Variants() {
    static const struct {
        const char* sequence;
        int code;
    } variants[] = {
        {"\033OH", KEY_HOME},   {"\033[1~", KEY_HOME},  {"\033[H", KEY_HOME},   {"\033[7~", KEY_HOME},
        {"\033OF", KEY_END},    {"\033[4~", KEY_END},   {"\033[F", KEY_END},    {"\033[8~", KEY_END},
        {"\033[A", KEY_UP},     {"\033OA", KEY_UP},     {"\033[B", KEY_DOWN},   {"\033OB", KEY_DOWN},
        {"\033[C", KEY_RIGHT},  {"\033OC", KEY_RIGHT},  {"\033[D", KEY_LEFT},   {"\033OD", KEY_LEFT},
        {"\033[2~", KEY_IC},    {"\033[3~", KEY_DC},    {"\033[5~", KEY_PPAGE}, {"\033[6~", KEY_NPAGE},
        {"\033OP", KEY_F(1)},   {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
        {"\033[11~", KEY_F(1)}, {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
        {"\033[[A", KEY_F(1)},  {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},  {"\033[[D", KEY_F(4)},
        {"\033[[E", KEY_F(5)},
    };
    for (const auto& variant : variants)
        if (key_defined(variant.sequence) == 0) define_key(variant.sequence, variant.code);
}

// Sequences that curses does not send itself go straight to the terminal,
// after what curses has buffered, so that they keep their order.
void Send_To_Terminal(const char* sequence) {
    doupdate();
    std::fflush(tty_out);
    Write_All(tty_fd, sequence, std::strlen(sequence));
}

// A string capability of the terminal description, sent when it has one
// (padding, which only hardware terminals ever needed, left out).
void Send_Capability(const char* name) {
    const char* capability = tigetstr(name);
    if (!capability || capability == reinterpret_cast<char*>(-1)) return;
    std::string sequence;
    for (const char* c = capability; *c; ++c) {
        if (c[0] == '$' && c[1] == '<') {
            const char* end = std::strchr(c, '>');
            if (end) {
                c = end;
                continue;
            }
        }
        sequence.push_back(*c);
    }
    Send_To_Terminal(sequence.c_str());
}

// Curses asks for button reports only; motion, and SGR coordinates beyond
// column 223, are asked for here (after curses, whose mode would replace them).
void Mouse_Modes_On() {
    if (!mouse_on) return;
    mousemask(0, nullptr);
    mousemask(mouse_events, nullptr);
    Send_To_Terminal("\033[?1003h\033[?1006h");
}

void Invalidate_Shown() { std::fill(shown_cells.begin(), shown_cells.end(), unsent_cell); }

void Set_Cursor_Visibility(int visibility) {
    if (visibility == cursor_visibility) return;
    curs_set(visibility);
    cursor_visibility = visibility;
}

attr_t Curses_Attributes(const Cell_Look& look) {
    attr_t attributes = A_NORMAL;
    if (look.bold) attributes |= A_BOLD;
    if (look.blink) attributes |= A_BLINK;
    if (look.reverse) attributes |= A_REVERSE;
    if (look.underline) attributes |= A_UNDERLINE;
    if (look.dim) attributes |= A_DIM;
    return attributes;
}

void Make_Cell(cchar_t* out, std::uint16_t cell) {
    const Glyph_Cell& glyph = glyph_cells[cell & 0xFF];
    Cell_Look look = Look_Of_Attribute(static_cast<std::uint8_t>(cell >> 8), colour_mode);
    int pair = 0;
    if (colour_mode != MONOCHROME) {
        pair = alloc_pair(look.foreground, look.background);
        if (pair < 0) pair = 0;
    }
    wchar_t text[2] = {glyph.character, 0};
    setcchar(out, text, Curses_Attributes(look) | glyph.extra, 0, &pair);
}

// Sends the cells that changed since the last frame, then the cursor.
void Terminal_Show() {
    if (!screen) return;
    const std::uint16_t* cells = Machine_Cells();
    const int columns = Machine_Columns();
    const int rows = Machine_Rows();
    if (shown_cells.size() != static_cast<std::size_t>(columns) * rows)
        shown_cells.assign(static_cast<std::size_t>(columns) * rows, unsent_cell);
    int screen_rows = 0, screen_columns = 0;
    getmaxyx(stdscr, screen_rows, screen_columns);
    const int draw_rows = std::min(rows, screen_rows);
    const int draw_columns = std::min(columns, screen_columns);
    cchar_t run[256];
    for (int row = 0; row < draw_rows; ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * columns;
        int column = 0;
        while (column < draw_columns) {
            if (shown_cells[base + column] == cells[base + column]) {
                ++column;
                continue;
            }
            int start = column;
            int length = 0;
            while (column < draw_columns && shown_cells[base + column] != cells[base + column]) {
                Make_Cell(&run[length++], cells[base + column]);
                shown_cells[base + column] = cells[base + column];
                ++column;
            }
            mvwadd_wchnstr(stdscr, row, start, run, length);
        }
    }
    std::uint8_t cursor_column = 0, cursor_row = 0;
    bool visible = false;
    Machine_Cursor(&cursor_column, &cursor_row, &visible);
    if (!visible && cursor_on_item) visible = Terminal_Item_Cursor(&cursor_column, &cursor_row);
    // A hidden cursor stays where the last cell left it: moving it costs
    // bytes on every frame and shows nothing.
    if (visible && cursor_row < draw_rows && cursor_column < draw_columns) {
        leaveok(stdscr, FALSE);
        wmove(stdscr, cursor_row, cursor_column);
        Set_Cursor_Visibility(1);
    } else {
        leaveok(stdscr, TRUE);
        Set_Cursor_Visibility(0);
    }
    wrefresh(stdscr);
}

// A resize, or the program continued after a stop: the whole screen again.
void Repaint() {
    Invalidate_Shown();
    clearok(curscr, TRUE);
    Terminal_Show();
}

void Resume_Terminal() {
    resumed = 0;
    if (!screen) return;
    reset_prog_mode();
    Send_Capability("smcup");
    Send_Capability("smkx");
    Send_To_Terminal("\033[?1036h");
    Mouse_Modes_On();
    cursor_visibility = -1;
    Repaint();
}

// The terminal's size for the machine, at most 255 each; a terminal that
// cannot tell it has the size of its description, if any (the machine
// takes 0 for the standard 80 x 25).
bool size_reported = false;

void Report_Size(int screen_rows, int screen_columns) {
    size_reported = true;
    if (screen_rows <= 0 || screen_columns <= 0) {
        screen_rows = tigetnum("lines");
        screen_columns = tigetnum("cols");
    }
    Machine_Resize(static_cast<std::uint8_t>(std::clamp(screen_columns, 0, 255)),
                   static_cast<std::uint8_t>(std::clamp(screen_rows, 0, 255)));
}

void Resize_Terminal() {
    resized = 0;
    winsize size{};
    if (ioctl(tty_fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resize_term(size.ws_row, size.ws_col);
    Report_Size(size.ws_row, size.ws_col);
    // The whole screen goes out at the next frame, which the program draws
    // at the new size.
    Invalidate_Shown();
    clearok(curscr, TRUE);
}

// What the signal handlers asked for.
void Answer_Signals() {
    if (wake_pipe[0] >= 0) {
        char drained[64];
        while (read(wake_pipe[0], drained, sizeof drained) > 0) {
        }
    }
    if (resumed) Resume_Terminal();
    if (resized) Resize_Terminal();
}

// A key code of curses as input: the pointer's events (a click as a press
// and a release), a resize, or a key by its curses name.
void Take_Curses_Code(wint_t code) {
    Terminal_Input input{};
    if (code == KEY_RESIZE) {
        int screen_rows = 0, screen_columns = 0;
        getmaxyx(stdscr, screen_rows, screen_columns);
        Report_Size(screen_rows, screen_columns);
        Invalidate_Shown();
        clearok(curscr, TRUE);
        return;
    }
    if (code == KEY_MOUSE) {
        MEVENT mouse{};
        if (getmouse(&mouse) != OK) return;
        input.kind = Terminal_Input::MOUSE;
        input.column = mouse.x;
        input.row = mouse.y;
        std::uint64_t states[2];
        int count = Split_Mouse_Clicks(mouse.bstate, states);
        for (int i = 0; i < count && pending_count < input_room; ++i) {
            input.mouse_state = states[i];
            pending[pending_count++] = input;
        }
        return;
    }
    input.kind = Terminal_Input::KEY;
    const char* name = keyname(static_cast<int>(code));
    std::snprintf(input.name, sizeof input.name, "%s", name ? name : "");
    pending[pending_count++] = input;
}

// Takes everything curses has ready, without waiting.
void Read_Available() {
    wtimeout(stdscr, 0);
    while (pending_count < input_room) {
        wint_t code = 0;
        int kind = wget_wch(stdscr, &code);
        if (kind == ERR) break;
        if (kind == KEY_CODE_YES) {
            Take_Curses_Code(code);
            continue;
        }
        Terminal_Input input{};
        input.kind = Terminal_Input::CHARACTER;
        input.character = static_cast<char32_t>(code);
        pending[pending_count++] = input;
    }
}

// Hands the input to the machine: keys into the BIOS buffer, pointer
// changes to the mouse state. A change of the buttons ends the batch, so
// that the program sees a press before its release.
void Take_Pending() {
    std::size_t used = 0;
    int keys = 0;
    const bool more_may_follow = pending_count == input_room;
    while (used < pending_count) {
        Terminal_Event event{};
        std::size_t taken = Decode_Terminal_Input(pending + used, pending_count - used, more_may_follow,
                                                  Machine_Code_Page(), buttons_held, &event);
        if (taken == 0) break;
        used += taken;
        if (event.kind == Terminal_Event::KEY) {
            Machine_Push_Key(event.char_code, event.scan_code);
            if (++keys == keys_per_poll) break;
        } else if (event.kind == Terminal_Event::MOUSE) {
            Machine_Mouse_Cell(event.column, event.row, event.buttons);
            bool changed = event.buttons != buttons_held;
            buttons_held = event.buttons;
            if (changed) break;
        }
    }
    std::memmove(pending, pending + used, (pending_count - used) * sizeof pending[0]);
    pending_count -= used;
}

int Milliseconds_To_Wait() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return Terminal_Wait_Milliseconds(local.tm_hour * 60 + local.tm_min, &known_minute, local.tm_sec,
                                      static_cast<int>(now.tv_nsec / 1000000));
}

// Blocks until input arrives, the terminal changes size or the next
// minute begins. A hang-up of the terminal ends the program as SIGHUP does.
void Wait_For_Input() {
    size_reported = false;
    for (;;) {
        int milliseconds = Milliseconds_To_Wait();
        if (milliseconds <= 0) return;
        pollfd sources[2] = {{fileno(tty_in), POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        int ready = ::poll(sources, 2, milliseconds);
        Answer_Signals();
        Read_Available();
        if (pending_count > 0 || ready == 0 || size_reported) return;
        if (ready > 0 && (sources[0].revents & (POLLHUP | POLLERR | POLLNVAL))) Leave_Handler(SIGHUP);
    }
}

// ---------------------------------------------------------------- the device

void Terminal_Open(std::uint8_t* columns, std::uint8_t* rows, std::uint8_t* mode) {
    // The character set is all the program takes from the locale; reading
    // the other categories would cost a part of every start.
    std::setlocale(LC_CTYPE, "");
    tty_out = std::fopen("/dev/tty", "we");
    tty_in = std::fopen("/dev/tty", "re");
    if (!tty_out || !tty_in) Terminal_Fails("vorlix: cannot open the terminal (/dev/tty)\n");
    tty_fd = fileno(tty_out);
    termios_found = tcgetattr(tty_fd, &found_termios) == 0;
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    Install_Signal_Handlers();
    screen = newterm(nullptr, tty_out, tty_in);
    if (!screen) Terminal_Fails("vorlix: the terminal type (TERM) is not known\n");
    set_term(screen);
    terminal_active = 1;
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    set_escdelay(25);
    Define_Key_Variants();
    colour_mode = Find_Colour_Mode();
    mouse_on = mousemask(mouse_events, nullptr) != 0;
    mouseinterval(0);
    wrefresh(stdscr);
    Mouse_Modes_On();
    // xterm sends Alt+key as Escape and the key; its own setting comes back at the end.
    Send_To_Terminal("\033[?1036s\033[?1036h");
    const char* cursor_mode = std::getenv("VX_CURSOR");
    cursor_on_item = cursor_mode && std::strcmp(cursor_mode, "item") == 0;
    cursor_visibility = -1;
    Build_Glyph_Cells(Machine_Code_Page());
    shown_cells.clear();
    pending_count = 0;
    buttons_held = 0;
    known_minute = -1;
    // The geometry at start-up; every resize is reported to the machine.
    int screen_rows = 0, screen_columns = 0;
    getmaxyx(stdscr, screen_rows, screen_columns);
    *columns = static_cast<std::uint8_t>(std::clamp(screen_columns, 1, 255));
    *rows = static_cast<std::uint8_t>(std::clamp(screen_rows, 1, 255));
    *mode = colour_mode == MONOCHROME ? 7 : 3;
    Posix_Connections(&machine_connections);
}

void Terminal_Poll(bool wait) {
    if (!screen) return;
    Answer_Signals();
    Read_Available();
    if (wait && pending_count == 0) {
        Terminal_Show();
        Wait_For_Input();
    }
    Take_Pending();
}

void Terminal_Clock(Clock_Reading* now) {
    Posix_Clock(now);
    known_minute = now->hour * 60 + now->minute;
}

void Terminal_Close() {
    if (!screen) return;
    if (mouse_on) {
        Send_To_Terminal("\033[?1003l\033[?1006l");
        mousemask(0, nullptr);
    }
    curs_set(1);
    endwin();
    Write_All(tty_fd, alt_mode_back, sizeof alt_mode_back - 1);
    delscreen(screen);
    screen = nullptr;
    if (termios_found) tcsetattr(tty_fd, TCSANOW, &found_termios);
    terminal_active = 0;
    std::fclose(tty_in);
    std::fclose(tty_out);
    tty_in = tty_out = nullptr;
    tty_fd = -1;
}

}  // namespace

int Terminal_Wait_Milliseconds(int minute_of_day, int* known_minute, int second, int millisecond) {
    if (minute_of_day != *known_minute) {
        *known_minute = minute_of_day;
        return 0;
    }
    // A few milliseconds past the turn, so the clock already reads the new minute.
    int remaining = (59 - second) * 1000 + (1000 - millisecond) + 5;
    return std::max(remaining, 1);
}

bool Terminal_Item_Cursor(std::uint8_t* column, std::uint8_t* row) {
    if (win_index >= window_slots) return false;
    const Window& window = Win[win_index];
    if (!window.menu || !window.item) return false;
    int item_row = window.top + 2 + window.item->number;
    if (item_row >= window.bottom || window.left + 1 >= window.right) return false;
    *column = static_cast<std::uint8_t>(window.left + 1);
    *row = static_cast<std::uint8_t>(item_row);
    return true;
}

const Device terminal_device = {Terminal_Open,    Terminal_Show,        Terminal_Poll, Terminal_Clock,
                                Posix_Free_Space, Posix_Equipment_Byte, Terminal_Close};
