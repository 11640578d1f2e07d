// The pseudo-terminal and libvterm behind the end-to-end tests.
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// Writes the whole buffer, since one write may take only part of it: each round moves the pointer
// on by what was taken. An interrupted call is tried again with the same bytes; any other failure
// ends the loop without a report.
void Write_All(int fd, const char* bytes, size_t length) {
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

}  // namespace

struct Terminal_Callbacks {
    // libvterm calls this when the program changes a terminal property. Pump feeds the bytes that
    // cause it, so the three flags are only as fresh as the last Pump.
    static int Settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* terminal = static_cast<Terminal*>(user);
        switch (prop) {
            case VTERM_PROP_CURSORVISIBLE:
                terminal->cursor_visible = value->boolean;
                break;
            case VTERM_PROP_ALTSCREEN:
                terminal->alternate_screen = value->boolean;
                break;
            case VTERM_PROP_MOUSE:
                terminal->mouse_mode = value->number;
                break;
            default:
                break;
        }
        return 1;
    }

    // libvterm's answers to the program's queries, and the keys it encodes.
    static void Output(const char* bytes, size_t length, void* user) {
        auto* terminal = static_cast<Terminal*>(user);
        // Modes_Left_Wrong and Application_Cursor_Keys set the capture around one key press, to
        // see how it is encoded without the program receiving it. With no capture set the bytes go
        // to the program as if typed.
        if (terminal->answer_capture) {
            terminal->answer_capture->append(bytes, length);
            return;
        }
        Write_All(terminal->master, bytes, length);
    }
};

namespace {

std::string Utf8(uint32_t c) {
    std::string out;
    // A cell nothing was written to holds 0. It becomes a blank, so that a row's text keeps its
    // columns and can be searched with spaces in it.
    if (c == 0) return " ";
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: the box corner U+2554 gives E2 95 94.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    return out;
}

// One table serves every Terminal, because the object itself travels as the user pointer. It has
// static storage since libvterm keeps the pointer it is given.
VTermScreenCallbacks screen_callbacks = {};

}  // namespace

Terminal::Terminal(int columns_, int rows_) : columns(columns_), rows(rows_) {
    vt = vterm_new(rows, columns);
    // The callbacks are in place before the reset at the end, so the properties it announces reach
    // this object. libvterm takes rows before columns, the reverse of this constructor.
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, Terminal_Callbacks::Output, this);
    screen = vterm_obtain_screen(vt);
    screen_callbacks.settermprop = Terminal_Callbacks::Settermprop;
    vterm_screen_set_callbacks(screen, &screen_callbacks, this);
    // Without this libvterm has no second buffer and refuses the switch to the alternate screen,
    // so alternate_screen would stay false.
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
}

Terminal::~Terminal() {
    // Once Wait_For_Exit has collected the child, its number may belong to another process, so
    // nothing is signalled then.
    if (child > 0 && exit_status < 0) {
        // The launcher's children too: nothing of a test outlives it.
        kill(-child, SIGKILL);
        // The second signal reaches the child even if its process group does not exist yet, and
        // the wait then leaves no zombie behind.
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (master >= 0) close(master);
    vterm_free(vt);
}

// argv[0] serves as both the program and its own name, so argv must not be empty.
void Terminal::Start(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& environment, const std::string& directory) {
    Start_Program(argv[0], argv, environment, directory);
}

void Terminal::Start_Program(const std::string& path, const std::vector<std::string>& argv,
                             const std::map<std::string, std::string>& environment, const std::string& directory) {
    // The size is handed to forkpty so that the program finds it right from its first query, with
    // no resize to follow.
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    child = forkpty(&master, nullptr, nullptr, &size);
    // The child's branch ends in execvp or _exit and never returns into the test. _exit skips the
    // exit handlers and buffered output copied from the test runner; 127 is the code a shell gives
    // for a command it could not start.
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        // Nothing of the test runner's own terminal and settings leaks in.
        for (const char* name :
             {"LC_ALL",    "LC_CTYPE",  "LC_MESSAGES", "NO_COLOR", "VX_REPLAY", "VX_REPLAY_OUT",
              "VX_CURSOR", "VXEDITION", "VXNET",       "VXENV",    "VORLIX",    "t",
              "T",         "COLUMNS",   "LINES",       "TMUX",     "STY",       "MAKELEVEL",
              "MAKEFLAGS", "MFLAGS",    "VX_RECORD",   "VX_MOUSE", "ESCDELAY",  "VXMENU",
               "VXPAUSE",   "VXSYSDIR",  "VXLOG"})
            unsetenv(name);
        // This comes after the defaults and the removals, so a test can replace TERM, for instance
        // with "linux", or set a variable that was just removed.
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(path.c_str(), args.data());
        _exit(127);
    }
    // Pump reads until nothing is left; on a blocking descriptor its last read would hang.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    // Quiet is measured from the start, so Wait_Until_Quiet does not take a program that has yet
    // to write for one that has finished.
    last_output = std::chrono::steady_clock::now();
}

// Waits at most the given time for output, then drains all that is ready. This is the only place
// the terminal is read, so the screen, the flags and the raw output stand still between calls.
void Terminal::Pump(std::chrono::milliseconds wait) {
    struct pollfd fd {
        master, POLLIN, 0
    };
    if (poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[65536];
    bool got_any = false;
    for (;;) {
        ssize_t got = read(master, buffer, sizeof buffer);
        // Ends on an empty queue as well as on the error read gives once the program's side is
        // closed.
        if (got <= 0) break;
        got_any = true;
        output.append(buffer, static_cast<size_t>(got));
        // Queries in these bytes are answered during this call, through
        // Terminal_Callbacks::Output.
        vterm_input_write(vt, buffer, static_cast<size_t>(got));
        last_output = std::chrono::steady_clock::now();
    }
    // Every process of the terminal has gone: poll answers at once from now
    // on, so the callers' loops must not spin.
    if (!got_any && (fd.revents & (POLLHUP | POLLERR)))
        std::this_thread::sleep_for(std::min(wait, std::chrono::milliseconds(10)));
}

// The text must lie within one row, because Screen_Text puts a line break after each.
bool Terminal::Wait_For(const std::string& text, std::chrono::milliseconds limit) {
    return Wait_Until([&] { return Screen_Text().find(text) != std::string::npos; }, limit);
}

bool Terminal::Wait_Until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // The condition is tested before the clock, so a limit of 0 checks the present screen once
        // and reads nothing, and the output of the last Pump is still judged.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Pump(std::chrono::milliseconds(20));
    }
}

bool Terminal::Wait_Until_Quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    // Output may be waiting unread while last_output is old. Reading first keeps the silence from
    // being counted from before those bytes.
    Pump(std::chrono::milliseconds(10));
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::chrono::steady_clock::now() - last_output >= quiet) return true;
        Pump(std::chrono::milliseconds(10));
    }
    return false;
}

// Returns the raw status, so exit code 1 comes back as 256; Exit_Code decodes it. The status is
// kept, because a process can be waited for only once.
int Terminal::Wait_For_Exit(std::chrono::milliseconds limit) {
    if (exit_status >= 0) return exit_status;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Reading goes on during the wait: a program blocked on a full terminal buffer would never
        // reach its end.
        Pump(std::chrono::milliseconds(10));
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            exit_status = status;
            // Takes in what the program wrote just before it ended, so the screen can be checked
            // at once.
            Pump(std::chrono::milliseconds(10));
            return status;
        }
    }
    return -1;
}

// The reset also clears the screen, so call this before the program draws.
void Terminal::Set_Utf8(bool utf8) {
    vterm_set_utf8(vt, utf8 ? 1 : 0);
    // libvterm takes the setting when it resets.
    vterm_screen_reset(screen, 1);
}

void Terminal::Write_Input(const std::string& bytes) { Write_All(master, bytes.data(), bytes.size()); }

void Terminal::Write_From_Elsewhere(const std::string& bytes) {
    // Opens the program's side of the terminal, so the bytes arrive as output for the screen,
    // where Type supplies input. O_NOCTTY keeps it from becoming the test runner's controlling
    // terminal.
    int other = open(ptsname(master), O_WRONLY | O_NOCTTY);
    if (other < 0) return;
    Write_All(other, bytes.data(), bytes.size());
    close(other);
}

void Terminal::Type(const std::string& bytes) {
    Write_All(master, bytes.data(), bytes.size());
    // A wait of 0 takes only what is already there; the program's response to the keys needs one
    // of the Wait methods.
    Pump(std::chrono::milliseconds(0));
}

void Terminal::Mouse_Move(int column, int row) {
    char report[32];
    // Cells count from 0 here and from 1 in the report: cell (0, 0) is sent as "35;1;1". 35 is 32
    // for motion plus 3 for no button held.
    std::snprintf(report, sizeof report, "\x1b[<35;%d;%dM", column + 1, row + 1);
    Type(report);
}

void Terminal::Mouse_Click(int column, int row, int button) {
    char report[64];
    // Press and release go out together; they differ only in the final letter, M for press and m
    // for release.
    std::snprintf(report, sizeof report, "\x1b[<%d;%d;%dM\x1b[<%d;%d;%dm", button, column + 1, row + 1,
                  button, column + 1, row + 1);
    Type(report);
}

void Terminal::Resize(int new_columns, int new_rows) {
    columns = new_columns;
    rows = new_rows;
    // Row, Cell and Find run over columns and rows, so these must change together with libvterm's
    // size. The ioctl makes the kernel send SIGWINCH to the terminal's foreground group.
    vterm_set_size(vt, rows, columns);
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &size);
}

void Terminal::Signal(int signal_number) {
    if (child > 0) kill(child, signal_number);
}

void Terminal::Signal_Group(int signal_number) {
    // forkpty gave the child a process group of its own, the terminal's.
    if (child > 0) kill(-child, signal_number);
}

std::string Terminal::Row(int row) const {
    std::string text;
    for (int column = 0; column < columns; ++column) {
        VTermScreenCell cell{};
        VTermPos pos{row, column};
        vterm_screen_get_cell(screen, pos, &cell);
        text += Utf8(cell.chars[0]);
    }
    return text;
}

std::string Terminal::Screen_Text() const {
    std::string text;
    for (int row = 0; row < rows; ++row) text += Row(row) + "\n";
    return text;
}

Terminal_Cell Terminal::Cell(int column, int row) const {
    VTermScreenCell cell{};
    VTermPos pos{row, column};
    vterm_screen_get_cell(screen, pos, &cell);
    Terminal_Cell out;
    out.glyph = Utf8(cell.chars[0]);
    // The default is tested first because it is a flag beside the colour's kind, and a default
    // colour would otherwise pass for an ordinary one. -2 stands for a direct RGB colour, which
    // has no index.
    out.foreground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? -1
                     : VTERM_COLOR_IS_INDEXED(&cell.fg)  ? cell.fg.indexed.idx
                                                         : -2;
    out.background = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? -1
                     : VTERM_COLOR_IS_INDEXED(&cell.bg)  ? cell.bg.indexed.idx
                                                         : -2;
    out.bold = cell.attrs.bold;
    out.reverse = cell.attrs.reverse;
    out.underline = cell.attrs.underline != 0;
    out.font = cell.attrs.font;
    return out;
}

std::string Terminal::Modes_Left_Wrong() {
    std::string wrong;
    VTermState* state = vterm_obtain_state(vt);
    VTermValue value{};
    for (VTermAttr attribute : {VTERM_ATTR_BOLD, VTERM_ATTR_UNDERLINE, VTERM_ATTR_BLINK, VTERM_ATTR_REVERSE,
                                VTERM_ATTR_ITALIC, VTERM_ATTR_FONT}) {
        // VTermValue is a union and a boolean attribute fills only part of it, so leftovers of the
        // previous attribute would show up in number.
        value = VTermValue{};
        vterm_state_get_penattr(state, attribute, &value);
        if (value.number != 0 || value.boolean) wrong += " an attribute is still on;";
    }
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &value);
    if (!VTERM_COLOR_IS_DEFAULT_FG(&value.color)) wrong += " the foreground is not the default;";
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &value);
    if (!VTERM_COLOR_IS_DEFAULT_BG(&value.color)) wrong += " the background is not the default;";
    std::string encoded;
    answer_capture = &encoded;
    // In normal mode keypad 1 sends a plain "1", in application mode an escape sequence.
    vterm_keyboard_key(vt, VTERM_KEY_KP_1, VTERM_MOD_NONE);
    answer_capture = nullptr;
    if (encoded != "1") wrong += " the keypad is still in application mode;";
    // A line one longer than the screen wraps onto the next row.
    std::string line = "\033[" + std::to_string(rows - 1) + ";1H" + std::string(columns, 'w') + "W";
    vterm_input_write(vt, line.data(), line.size());
    if (Cell(0, rows - 1).glyph != "W") wrong += " autowrap is off;";
    return wrong;
}

// Compares cell by cell, top row first and left to right. Text that wraps onto a second row is not
// found, and the outputs keep their values when the result is false.
bool Terminal::Find(const std::string& text, int* column_found, int* row_found) const {
    const std::vector<std::string> wanted = Utf8_Characters(text);
    if (wanted.empty()) return false;
    for (int row = 0; row < rows; ++row) {
        std::vector<std::string> glyphs;
        for (int column = 0; column < columns; ++column) glyphs.push_back(Cell(column, row).glyph);
        // The last start leaves room for the whole text, so glyphs is not read past its end: 3
        // characters in 80 columns start at 77 at the latest.
        for (int start = 0; start + static_cast<int>(wanted.size()) <= columns; ++start) {
            bool same = true;
            for (size_t k = 0; k < wanted.size() && same; ++k) same = glyphs[start + k] == wanted[k];
            if (same) {
                *column_found = start;
                *row_found = row;
                return true;
            }
        }
    }
    return false;
}

bool Terminal::Application_Cursor_Keys() {
    std::string encoded;
    answer_capture = &encoded;
    vterm_keyboard_key(vt, VTERM_KEY_DOWN, VTERM_MOD_NONE);
    answer_capture = nullptr;
    // In normal mode the same key gives ESC [ B.
    return encoded == "\x1bOB";
}

int Terminal::Cursor_Column() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.col;
}

int Terminal::Cursor_Row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.row;
}

bool Terminal::Line_Mode_Restored() const {
    struct termios mode {};
    // On Linux the settings read through the master are those the program's side uses, so this
    // works after the program has ended.
    if (tcgetattr(master, &mode) != 0) return false;
    return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO);
}

std::vector<std::string> Utf8_Characters(const std::string& text) {
    std::vector<std::string> characters;
    for (std::size_t at = 0; at < text.size();) {
        auto lead = static_cast<unsigned char>(text[at]);
        // The lead byte alone gives the length: E2 means three bytes. A stray continuation byte
        // counts as one character, and substr cuts a sequence that the text's end breaks off.
        std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

// A process killed by a signal gives -1, as does the -1 of a wait that ran out.
int Exit_Code(int status) { return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

Temp_Dir::Temp_Dir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorlix-e2e.XXXXXX";
    // The hand-off path must stay short; a deep TMPDIR falls back to /tmp.
    if (pattern.size() > 40) pattern = "/tmp/vorlix-e2e.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp writes the chosen name over the X's, hence the writable copy. On failure path stays
    // empty, and the destructor then removes nothing.
    if (mkdtemp(name.data())) path = name.data();
}

Temp_Dir::~Temp_Dir() {
    if (path.empty()) return;
    std::error_code ignored;
    // The overload with an error code reports failure without an exception, which must not leave a
    // destructor.
    std::filesystem::remove_all(path, ignored);
}

std::string Temp_Dir::Write(const std::string& name, const std::string& contents) const {
    std::string file = path + "/" + name;
    // The stream closes on return, so the caller gets the path of a finished file.
    std::ofstream out(file, std::ios::binary);
    out << contents;
    return file;
}

// A file that cannot be opened reads as "", the same as an empty one. Tests rely on this when they
// poll for a file the program has yet to write.
std::string Read_File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool File_Exists(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0;
}

std::string Launcher_Path() { return VX_SOURCE_DIR "/launcher/vxrun"; }

std::string Program_Path() { return VX_BUILD_DIR "/vorlix"; }
