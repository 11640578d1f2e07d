// The terminal device: the cells shown on the terminal through its terminfo
// description, keys and the mouse read back from its bytes as BIOS codes
// and pointer cells, and the terminal left as it was found on every way
// out (normal end, fatal error, SIGTERM, SIGHUP, a hang-up and the crash
// signals).
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>

#include "platform/codepage.h"
#include "platform/device.h"
#include "platform/host_locale.h"
#include "platform/posix.h"
#include "platform/terminal/frame.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/render.h"
#include "platform/terminal/terminfo.h"

namespace {

// Everything a signal handler may need, in plain storage.
volatile std::sig_atomic_t terminal_active = 0;
// The program's screen has been sent (with the first frame): only then is
// there a screen to leave.
volatile std::sig_atomic_t screen_sent = 0;
volatile std::sig_atomic_t resumed = 0;
volatile std::sig_atomic_t resized = 0;
// Handlers write a byte here so that a wait in progress wakes up at once;
// a burst of signals comes to one wake-up. `woken` says that a byte may
// be waiting there, so that a pipe nothing was written to is not read.
int wake_pipe[2] = {-1, -1};
volatile std::sig_atomic_t woken = 0;
// The terminal, on a file description of the device's own (so that its
// O_NONBLOCK touches nothing the program inherited).
int tty_fd = -1;
struct termios found_termios;
bool termios_found = false;
// Without a controlling terminal (su -c) no SIGWINCH or SIGHUP arrives.
bool controlling_terminal = true;
// Whether tty_fd is a file description of the device's own (non-blocking);
// else it is the one standard input came with, which blocks.
bool own_description = true;
// What puts the terminal back: built at the start, sent by the handlers.
char restore_sequence[1024];
std::size_t restore_length = 0;
// What the end adds: the screen the user gets back cleared in the default
// colours, with the cursor at the top left (after the alternate screen is
// left, so that the normal screen is the clean one).
char clear_sequence[64];
std::size_t clear_length = 0;

constexpr int largest_side = 255;
constexpr int fallback_columns = 80, fallback_rows = 25;
// How long the rest of a sequence may take after its Escape: ESCDELAY
// (milliseconds, as the curses programs read it), else 25 ms.
constexpr long default_escape_wait_ms = 25, longest_escape_wait_ms = 10000;
long escape_wait_ms = default_escape_wait_ms;
// Without a controlling terminal no SIGWINCH comes: the size is read again
// this often while the program waits.
constexpr int size_check_ms = 1000;
// How long the last writes may wait for a terminal that does not read.
constexpr int last_write_wait_ms = 100;
// The BIOS buffer holds 15 keys; more stay here for the next poll.
constexpr int keys_per_poll = 15;
constexpr std::uint8_t ctrl_l_char = 0x0C, ctrl_l_scan = 0x26;
// What a whole screen takes, a cell with its share of moves and colours.
constexpr std::size_t reserved_bytes_per_cell = 4;

Terminal_Caps caps;
Frame_Look look;
Frame_State frame;
Key_Reading reading;
char32_t locale_high_bytes[128];
Described_Key described_keys[described_key_count];
Colour_Mode colour_mode = COLOURS_16;
bool cursor_on_item = false;
bool mouse_wanted = false;
std::string output;

// Input read and not yet handed to the machine.
std::uint8_t input[4096];
std::size_t input_count = 0;
timespec last_input{};
std::uint8_t buttons_held = 0;
int known_minute = -1;

// Writes as much as the terminal takes at once; waits at most the time
// given for it to take more, and gives up after that.
void Write_Giving_Up(const char* bytes, std::size_t count, int wait_ms) {
    while (count > 0 && tty_fd >= 0) {
        if (!own_description && wait_ms >= 0) {
            pollfd ready = {tty_fd, POLLOUT, 0};
            if (poll(&ready, 1, wait_ms) == 0) return;
        }
        ssize_t written = write(tty_fd, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            pollfd ready = {tty_fd, POLLOUT, 0};
            int polled = poll(&ready, 1, wait_ms);
            if (polled > 0 || (polled < 0 && errno == EINTR)) continue;
        }
        return;
    }
}

// The main path: waits as long as the terminal needs (a signal that ends
// the program ends it from its handler).
void Write_All(const std::string& bytes) { Write_Giving_Up(bytes.data(), bytes.size(), -1); }

// From a signal handler, or on the way out: the terminal back as it was
// found, with writes that give up and a change of modes that waits for
// no output. Every end also clears the screen; a stop leaves it.
void Restore_Terminal_Now(bool ending) {
    if (!terminal_active) return;
    if (screen_sent) Write_Giving_Up(restore_sequence, restore_length, last_write_wait_ms);
    if (screen_sent && ending) Write_Giving_Up(clear_sequence, clear_length, last_write_wait_ms);
    if (termios_found) tcsetattr(tty_fd, TCSANOW, &found_termios);
}

// SIGTERM, SIGHUP and the other ending signals end the program as if it
// had been told to.
[[noreturn]] void Leave_Handler(int signal_number) {
    Restore_Terminal_Now(true);
    terminal_active = 0;
    Machine_Drop_Created_Files();
    _exit(128 + signal_number);
}

// SIGSEGV, SIGABRT, SIGBUS, SIGFPE and the other crash signals: the default
// action follows, with the terminal usable for the shell.
void Crash_Handler(int signal_number) {
    Restore_Terminal_Now(true);
    terminal_active = 0;
    raise(signal_number);
}

void Wake_Up() {
    woken = 1;
    if (wake_pipe[1] >= 0) {
        ssize_t written = write(wake_pipe[1], "!", 1);
        (void)written;
    }
}

void Stop_Handler(int) {
    int saved_errno = errno;
    Restore_Terminal_Now(false);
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
    sigaddset(&stop.sa_mask, SIGTTOU);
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

// SIGTTOU stays blocked while a handler gives the terminal back, so that
// a program in a background group can still restore it. SIGTTIN and
// SIGTTOU otherwise stop the program, as a shell expects of a background
// job that reads or changes the terminal.
void Install_Signal_Handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGTTOU);
    // Every signal whose default action ends the process ends it here,
    // with the terminal given back.
    action.sa_handler = Leave_Handler;
    for (int leave : {SIGTERM, SIGHUP, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF})
        sigaction(leave, &action, nullptr);
    action.sa_handler = Stop_Handler;
    sigaction(SIGTSTP, &action, nullptr);
    action.sa_handler = Continue_Handler;
    sigaction(SIGCONT, &action, nullptr);
    action.sa_handler = Resize_Handler;
    sigaction(SIGWINCH, &action, nullptr);
    action.sa_handler = SIG_IGN;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGQUIT, &action, nullptr);
    sigaction(SIGPIPE, &action, nullptr);
    Machine_Keyboard_Signals_Ignored();
    action.sa_handler = Crash_Handler;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int crash : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS})
        sigaction(crash, &action, nullptr);
}

[[noreturn]] void Terminal_Fails(const std::string& why) {
    std::string report = "vorlix: " + why + "\n";
    Platform_Error_Write(report.data(), report.size());
    if (tty_fd >= 0) close(tty_fd);
    tty_fd = -1;
    Platform_Exit(exit_stop);
}

// /dev/tty, or without a controlling terminal standard input when it is
// one, opened anew so that the description is the device's own. A
// terminal that belongs to another account (su USER -c from root) cannot
// be opened anew: the descriptor standard input came with is used then,
// in blocking mode, so that nothing the program inherited changes.
void Open_Terminal() {
    constexpr int flags = O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    controlling_terminal = true;
    own_description = true;
    tty_fd = open("/dev/tty", flags);
    if (tty_fd >= 0) return;
    const int tty_error = errno;
    controlling_terminal = false;
    if (!isatty(STDIN_FILENO)) {
        Terminal_Fails(std::string("cannot open the terminal (/dev/tty: ") + std::strerror(tty_error) +
                       "), and standard input is not a terminal");
    }
    tty_fd = open("/proc/self/fd/0", flags);
    if (tty_fd >= 0 && isatty(tty_fd)) return;
    if (tty_fd >= 0) close(tty_fd);
    tty_fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    own_description = false;
    if (tty_fd < 0)
        Terminal_Fails(std::string("cannot open the terminal on standard input (") + std::strerror(errno) +
                       ")");
}

// Loads the description of the kind TERM names, and returns that kind.
const char* Load_Description() {
    const char* term = std::getenv("TERM");
    if (!term || !*term) Terminal_Fails("the terminal type (TERM) is not set");
    std::string loaded;
    switch (Terminfo_Load(term, tty_fd, &caps, &loaded)) {
        case TERMINFO_LOADED:
            break;
        case TERMINFO_UNKNOWN:
            Terminal_Fails(std::string("the terminal type \"") + term + "\" (TERM) is not known");
        case TERMINFO_NO_CURSOR:
            Terminal_Fails(std::string("the terminal type \"") + term + "\" (TERM) cannot move the cursor");
    }
    return term;
}

// Whether the terminal of a locale other than UTF-8 shows a glyph as
// itself, one cell wide in one byte, and that byte.
bool Glyph_In_Locale(char32_t glyph, Glyph* out) {
    if (glyph >= 0x20 && glyph < 0x7F) {
        out->bytes[0] = static_cast<char>(glyph);
        out->length = 1;
        return true;
    }
    if (wcwidth(static_cast<wchar_t>(glyph)) != 1) return false;
    char bytes[MB_LEN_MAX];
    std::mbstate_t state{};
    std::size_t length = std::wcrtomb(bytes, static_cast<wchar_t>(glyph), &state);
    if (length != 1) return false;
    out->bytes[0] = bytes[0];
    out->length = 1;
    return true;
}

// Frames, separators and shades that the locale cannot show come from the
// terminal's line-drawing set where it has the glyph, else plain ASCII. In
// a UTF-8 locale every glyph goes as UTF-8: the Linux console and screen
// ignore the line-drawing set there.
void Build_Glyphs(Code_Page code_page, bool utf8) {
    for (int byte = 0; byte < 256; ++byte) {
        Glyph& glyph = look.glyphs[byte];
        glyph = Glyph{};
        char32_t character = Code_Page_Glyph(code_page, static_cast<std::uint8_t>(byte));
        if (utf8) {
            glyph.length = static_cast<std::uint8_t>(
                Code_Page_Utf8(code_page, static_cast<std::uint8_t>(byte), glyph.bytes));
            continue;
        }
        if (Glyph_In_Locale(character, &glyph)) continue;
        Glyph_Fallback fallback = Fallback_Of_Glyph(character);
        const char line =
            fallback.line_drawing ? caps.line_drawing[static_cast<int>(fallback.line_drawing)] : 0;
        glyph.bytes[0] = line && !caps.smacs.empty() ? line : fallback.ascii;
        glyph.line_drawing = line && !caps.smacs.empty();
        glyph.length = 1;
    }
}

// The characters of the locale's bytes from 80h up, where it is not UTF-8.
void Build_High_Bytes() {
    for (int byte = 0x80; byte < 0x100; ++byte) {
        char text = static_cast<char>(byte);
        wchar_t character = 0;
        std::mbstate_t state{};
        std::size_t length = std::mbrtowc(&character, &text, 1, &state);
        locale_high_bytes[byte - 0x80] = length == 1 ? static_cast<char32_t>(character) : 0;
    }
}

long Find_Escape_Wait() {
    const char* delay = std::getenv("ESCDELAY");
    if (!delay || !*delay) return default_escape_wait_ms;
    char* end = nullptr;
    errno = 0;
    const long milliseconds = std::strtol(delay, &end, 10);
    if (errno != 0 || *end != '\0' || milliseconds < 0 || milliseconds > longest_escape_wait_ms)
        return default_escape_wait_ms;
    return milliseconds;
}

Colour_Mode Find_Colour_Mode(const char* term) {
    const char* no_color = std::getenv("NO_COLOR");
    if ((no_color && *no_color) || caps.colours < 8) return MONOCHROME;
    if (caps.colours >= 16) return COLOURS_16;
    return std::strncmp(term, "linux", 5) == 0 ? COLOURS_8_BLINK : COLOURS_8;
}

void Build_Pens() { Pens_Of_Attributes(colour_mode, caps.ncv, look.pens); }

// Mouse reporting in SGR form: clicks (1000, all that the Linux console
// and PuTTY before 0.79 know), drags (1002) and motion (1003), each
// terminal taking the last of them it knows; and xterm's Alt as Escape.
constexpr char mouse_on[] = "\033[?1000h\033[?1002h\033[?1003h\033[?1006h";
constexpr char mouse_off[] = "\033[?1003l\033[?1002l\033[?1000l\033[?1006l";
constexpr char alt_escape_on[] = "\033[?1036s\033[?1036h";
constexpr char alt_escape_back[] = "\033[?1036l\033[?1036r";

// Whether the pointer is asked for. GNU screen holds a lone Escape until
// the next byte while any mouse mode is on, and Escape is the menu's way
// back: inside screen (STY set) the mouse stays off unless VX_MOUSE=on.
// VX_MOUSE=off turns it off everywhere.
bool Mouse_Wanted() {
    if (!caps.mouse) return false;
    const char* setting = std::getenv("VX_MOUSE");
    if (setting && std::strcmp(setting, "on") == 0) return true;
    if (setting && std::strcmp(setting, "off") == 0) return false;
    const char* screen_session = std::getenv("STY");
    return !(screen_session && *screen_session);
}

// What the program's screen starts with, and what puts the terminal back.
std::string Start_Sequence() {
    std::string start = caps.smcup + caps.enacs + caps.smkx + caps.rmam + alt_escape_on;
    if (mouse_wanted) start += mouse_on;
    return start;
}

void Build_Restore_Sequence() {
    std::string restore;
    if (mouse_wanted) restore += mouse_off;
    restore += alt_escape_back;
    if (!caps.rmam.empty()) restore += caps.smam;
    restore += caps.rmkx + caps.sgr0 + caps.rmcup + caps.cnorm;
    restore_length = std::min(restore.size(), sizeof restore_sequence);
    std::memcpy(restore_sequence, restore.data(), restore_length);
    const std::string clear = !caps.clear.empty() ? caps.clear : Terminfo_Format(caps.cup, 0, 0);
    clear_length = std::min(clear.size(), sizeof clear_sequence);
    std::memcpy(clear_sequence, clear.data(), clear_length);
}

// The launcher gives the line settings it found when the session began in
// VXLINE, as GNU stty -g writes them (the four flag words and every control
// character, in hexadecimal, between colons). They are the settings the
// program starts from and leaves behind, so that what an item did to the
// line (raw mode, no echo) ends with the item without a further process.
// Anything else in VXLINE, or a terminal other than the controlling one,
// leaves the settings as found.
void Take_Session_Line() {
    const char* text = std::getenv("VXLINE");
    if (text == nullptr || !controlling_terminal) return;
    constexpr int flag_words = 4;
    unsigned long fields[flag_words + NCCS];
    int count = 0;
    for (const char* at = text;; ++at) {
        char* end = nullptr;
        if (count == flag_words + NCCS || !std::isxdigit(static_cast<unsigned char>(*at))) return;
        errno = 0;
        fields[count++] = std::strtoul(at, &end, 16);
        if (errno != 0) return;
        at = end;
        if (*at == '\0') break;
        if (*at != ':') return;
    }
    if (count != flag_words + NCCS) return;
    found_termios.c_iflag = static_cast<tcflag_t>(fields[0]);
    found_termios.c_oflag = static_cast<tcflag_t>(fields[1]);
    found_termios.c_cflag = static_cast<tcflag_t>(fields[2]);
    found_termios.c_lflag = static_cast<tcflag_t>(fields[3]);
    for (int index = 0; index < NCCS; ++index)
        found_termios.c_cc[index] = static_cast<cc_t>(fields[flag_words + index]);
}

// Raw mode: every byte as it comes, no echo, no signals from the
// keyboard, no output processing (a line feed keeps the column).
bool Set_Program_Modes() {
    if (!termios_found) return false;
    struct termios modes = found_termios;
    cfmakeraw(&modes);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    // Through tcsetattr, though it reads the modes before and after: the C
    // library's record is not the kernel's on every architecture (on
    // PowerPC the kernel's holds 19 control characters, then the line
    // discipline and the speeds; the library's holds 32).
    int result = 0;
    do result = tcsetattr(tty_fd, TCSANOW, &modes);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// The terminal's size, each side at most 255; 0 x 0 takes the
// description's, then 80 x 25.
void Terminal_Size(int* columns, int* rows) {
    winsize size{};
    *columns = *rows = 0;
    if (ioctl(tty_fd, TIOCGWINSZ, &size) == 0) {
        *columns = size.ws_col;
        *rows = size.ws_row;
    }
    if (*columns == 0 || *rows == 0) {
        *columns = caps.columns > 0 ? caps.columns : fallback_columns;
        *rows = caps.lines > 0 ? caps.lines : fallback_rows;
    }
}

// Everything on the terminal is unknown: the screen is cleared (in the
// default colours, which every terminal clears to) and sent again.
void Forget_Screen(int columns, int rows) {
    Frame_Forget(&frame, columns, rows);
    output += caps.reset + caps.rmacs + caps.clear;
    frame.pen_known = !caps.reset.empty();
}

void Terminal_Show() {
    if (!terminal_active) return;
    std::uint8_t cursor_column = 0, cursor_row = 0;
    bool visible = false;
    Machine_Cursor(&cursor_column, &cursor_row, &visible);
    if (!visible && cursor_on_item) visible = Machine_Item_Cell(&cursor_column, &cursor_row);
    Frame_Update(caps, look, Machine_Cells(), Machine_Columns(), Machine_Rows(), cursor_column, cursor_row,
                 visible, &frame, &output);
    screen_sent = 1;
    Write_All(output);
    output.clear();
}

// Ctrl-L, or the program continued after a stop: every cell again.
void Repaint() {
    Forget_Screen(frame.columns, frame.rows);
    Terminal_Show();
}

void Resume_Terminal() {
    resumed = 0;
    Set_Program_Modes();
    output += Start_Sequence();
    Repaint();
}

// A new size: the machine takes it when the program next waits, and the
// whole screen goes out with the next frame, which the program draws at
// the new size.
void Check_Size() {
    resized = 0;
    int columns = 0, rows = 0;
    Terminal_Size(&columns, &rows);
    if (columns == frame.columns && rows == frame.rows) return;
    Forget_Screen(columns, rows);
    Machine_Resize(static_cast<std::uint8_t>(std::min(columns, largest_side)),
                   static_cast<std::uint8_t>(std::min(rows, largest_side)));
}

// What the signal handlers asked for.
void Answer_Signals() {
    // A handler runs whole between two steps of the program: once woken
    // is cleared, every byte written before is drained below, and every
    // later one sets it again.
    if (woken && wake_pipe[0] >= 0) {
        woken = 0;
        char drained[64];
        while (read(wake_pipe[0], drained, sizeof drained) > 0) {
        }
    }
    if (resumed) Resume_Terminal();
    if (resized || !controlling_terminal) Check_Size();
}

[[noreturn]] void Hang_Up() { Leave_Handler(SIGHUP); }

// Reads what the terminal has sent, without waiting. End of file or an
// error is the terminal gone: a hang-up.
void Read_Available() {
    bool got = false;
    while (input_count < sizeof input) {
        if (!own_description) {
            // A blocking descriptor is read only when it has bytes (or has
            // hung up, which the read then says).
            pollfd ready = {tty_fd, POLLIN, 0};
            if (poll(&ready, 1, 0) <= 0) break;
        }
        ssize_t count = read(tty_fd, input + input_count, sizeof input - input_count);
        if (count > 0) {
            input_count += static_cast<std::size_t>(count);
            got = true;
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && errno == EAGAIN) break;
        Hang_Up();
    }
    if (got) clock_gettime(CLOCK_MONOTONIC, &last_input);
}

long Milliseconds_Since(const timespec& then) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

// Hands the input to the machine: keys into the BIOS buffer, pointer
// changes to the mouse state. A change of the buttons ends the batch, so
// that the program sees a press before its release. A sequence cut at the
// end waits for its rest until the Escape wait is over. True when the
// machine got something.
bool Take_Input() {
    const bool rest_may_follow = Milliseconds_Since(last_input) < escape_wait_ms;
    std::size_t used = 0;
    int keys = 0;
    bool taken = false;
    while (used < input_count) {
        Terminal_Event event{};
        std::size_t length = Decode_Terminal_Bytes(input + used, input_count - used, rest_may_follow, reading,
                                                   buttons_held, &event);
        if (length == 0) break;
        used += length;
        if (event.kind == Terminal_Event::KEY) {
            if (event.char_code == ctrl_l_char && event.scan_code == ctrl_l_scan) {
                Repaint();
                continue;
            }
            Machine_Push_Key(event.char_code, event.scan_code);
            taken = true;
            if (++keys == keys_per_poll) break;
        } else if (event.kind == Terminal_Event::MOUSE) {
            Machine_Mouse_Cell(event.column, event.row, event.buttons);
            taken = true;
            bool changed = event.buttons != buttons_held;
            buttons_held = event.buttons;
            if (changed) break;
        }
    }
    std::memmove(input, input + used, input_count - used);
    input_count -= used;
    return taken;
}

int Milliseconds_To_Wait() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    localtime_r(&now.tv_sec, &local);
    return Terminal_Wait_Milliseconds(local.tm_hour * 60 + local.tm_min, &known_minute, local.tm_sec,
                                      static_cast<int>(now.tv_nsec / 1000000));
}

// Blocks until input arrives, the next minute begins, the size changes or
// the program is continued after a stop.
void Wait_For_Input() {
    for (;;) {
        int milliseconds = Milliseconds_To_Wait();
        if (milliseconds <= 0) return;
        const bool checking_size = !controlling_terminal && milliseconds > size_check_ms;
        if (checking_size) milliseconds = size_check_ms;
        if (input_count > 0)
            milliseconds = static_cast<int>(
                std::clamp<long>(escape_wait_ms - Milliseconds_Since(last_input), 1, milliseconds));
        pollfd sources[2] = {{tty_fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
        int ready = ::poll(sources, 2, milliseconds);
        const int columns = frame.columns, rows = frame.rows;
        Answer_Signals();
        if (frame.columns != columns || frame.rows != rows) return;
        if (ready > 0 && (sources[0].revents & (POLLIN | POLLHUP | POLLERR))) Read_Available();
        if (ready > 0 && (sources[0].revents & POLLNVAL)) Hang_Up();
        if (Take_Input()) return;
        if (ready == 0 && input_count == 0 && !checking_size) return;
    }
}

// ---------------------------------------------------------------- the device

void Terminal_Open(std::uint8_t* columns, std::uint8_t* rows, std::uint8_t* mode) {
    // The character set is all the program takes from the locale; reading
    // the other categories would cost a part of every start.
    const bool utf8 = Host_Locale_Utf8();
    Open_Terminal();
    const char* term = Load_Description();
    termios_found = tcgetattr(tty_fd, &found_termios) == 0;
    if (!termios_found) Terminal_Fails("cannot read the terminal's modes");
    Take_Session_Line();
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
    Install_Signal_Handlers();
    // A program started in a background group stops (as a shell expects
    // of a job that wants the terminal) until it is in the foreground, and
    // only then takes the terminal.
    if (controlling_terminal && tcgetpgrp(tty_fd) != getpgrp()) kill(0, SIGTTOU);
    colour_mode = Find_Colour_Mode(term);
    escape_wait_ms = Find_Escape_Wait();
    mouse_wanted = Mouse_Wanted();
    Build_Glyphs(Machine_Code_Page(), utf8);
    Build_Pens();
    if (!utf8) Build_High_Bytes();
    std::size_t described = 0;
    for (const Described_Key_String& key : caps.keys)
        if (Describe_Key(key.key, key.bytes, &described_keys[described])) ++described;
    reading = Key_Reading{Family_Of_Terminal(term),
                          Machine_Code_Page(),
                          utf8,
                          locale_high_bytes,
                          false,
                          described_keys,
                          described};
    Build_Restore_Sequence();
    int terminal_columns = 0, terminal_rows = 0;
    Terminal_Size(&terminal_columns, &terminal_rows);
    if (!Set_Program_Modes()) Terminal_Fails("cannot set the terminal's modes");
    terminal_active = 1;
    const char* cursor_mode = std::getenv("VX_CURSOR");
    cursor_on_item = cursor_mode && std::strcmp(cursor_mode, "item") == 0;
    input_count = 0;
    buttons_held = 0;
    known_minute = -1;
    screen_sent = 0;
    // Sent with the first frame, in the same write; room for a whole
    // screen at once, so that the first frame does not grow it step by step.
    output = Start_Sequence();
    output.reserve(output.size() + static_cast<std::size_t>(terminal_columns) * terminal_rows * reserved_bytes_per_cell);
    Forget_Screen(terminal_columns, terminal_rows);
    *columns = static_cast<std::uint8_t>(std::min(terminal_columns, largest_side));
    *rows = static_cast<std::uint8_t>(std::min(terminal_rows, largest_side));
    *mode = colour_mode == MONOCHROME ? 7 : 3;
    // The login and its groups are looked up when a script first asks.
    Machine_Use_Local_Login();
}

void Terminal_Poll(bool wait) {
    if (!terminal_active) return;
    const int columns = frame.columns, rows = frame.rows;
    Answer_Signals();
    Read_Available();
    // A new size noted here is news as much as a key: the machine takes it
    // when this poll returns, so the wait must not begin.
    bool resized_now = frame.columns != columns || frame.rows != rows;
    if (Take_Input() || !wait || resized_now) return;
    Terminal_Show();
    Wait_For_Input();
}

void Terminal_Clock(Clock_Reading* now) {
    Posix_Clock(now);
    known_minute = now->hour * 60 + now->minute;
}

void Terminal_Close() {
    if (!terminal_active) return;
    output.clear();
    Restore_Terminal_Now(true);
    terminal_active = 0;
    close(tty_fd);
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

const Device terminal_device = {Terminal_Open,    Terminal_Show,        Terminal_Poll, Terminal_Clock,
                                Posix_Free_Space, Posix_Equipment_Byte, Terminal_Close};
