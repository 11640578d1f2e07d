// The pseudo-terminal and libvterm behind the end-to-end tests.
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

struct Terminal_Callbacks {
    static int Settermprop(VTermProp prop, VTermValue* value, void* user) {
        auto* terminal = static_cast<Terminal*>(user);
        switch (prop) {
        case VTERM_PROP_CURSORVISIBLE: terminal->cursor_visible = value->boolean; break;
        case VTERM_PROP_ALTSCREEN: terminal->alternate_screen = value->boolean; break;
        case VTERM_PROP_MOUSE: terminal->mouse_mode = value->number; break;
        default: break;
        }
        return 1;
    }
};

namespace {

void Output_Callback(const char* bytes, size_t length, void* user) {
    int fd = *static_cast<int*>(user);
    while (length > 0) {
        ssize_t written = write(fd, bytes, length);
        if (written <= 0) return;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
}

std::string Utf8(uint32_t c) {
    std::string out;
    if (c == 0) return " ";
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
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

VTermScreenCallbacks screen_callbacks = {};

}  // namespace

Terminal::Terminal(int columns_, int rows_) : columns(columns_), rows(rows_) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, Output_Callback, &master);
    screen = vterm_obtain_screen(vt);
    screen_callbacks.settermprop = Terminal_Callbacks::Settermprop;
    vterm_screen_set_callbacks(screen, &screen_callbacks, this);
    vterm_screen_enable_altscreen(screen, 1);
    vterm_screen_reset(screen, 1);
}

Terminal::~Terminal() {
    if (child > 0 && exit_status < 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    if (master >= 0) close(master);
    vterm_free(vt);
}

void Terminal::Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
                     const std::string& directory) {
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    child = forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("NO_COLOR");
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        if (!directory.empty() && chdir(directory.c_str()) != 0) _exit(127);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    last_output = std::chrono::steady_clock::now();
}

void Terminal::Pump(std::chrono::milliseconds wait) {
    struct pollfd fd {master, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(wait.count())) <= 0) return;
    char buffer[65536];
    for (;;) {
        ssize_t got = read(master, buffer, sizeof buffer);
        if (got <= 0) break;
        vterm_input_write(vt, buffer, static_cast<size_t>(got));
        last_output = std::chrono::steady_clock::now();
    }
}

bool Terminal::Wait_For(const std::string& text, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (Screen_Text().find(text) != std::string::npos) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        Pump(std::chrono::milliseconds(20));
    }
}

bool Terminal::Wait_Until_Quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    Pump(std::chrono::milliseconds(10));
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::chrono::steady_clock::now() - last_output >= quiet) return true;
        Pump(std::chrono::milliseconds(10));
    }
    return false;
}

int Terminal::Wait_For_Exit(std::chrono::milliseconds limit) {
    if (exit_status >= 0) return exit_status;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        Pump(std::chrono::milliseconds(10));
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            exit_status = status;
            Pump(std::chrono::milliseconds(10));
            return status;
        }
    }
    return -1;
}

void Terminal::Type(const std::string& bytes) {
    Output_Callback(bytes.data(), bytes.size(), &master);
    Pump(std::chrono::milliseconds(0));
}

void Terminal::Mouse_Move(int column, int row) {
    char report[32];
    std::snprintf(report, sizeof report, "\x1b[<35;%d;%dM", column + 1, row + 1);
    Type(report);
}

void Terminal::Mouse_Click(int column, int row, int button) {
    char report[64];
    std::snprintf(report, sizeof report, "\x1b[<%d;%d;%dM\x1b[<%d;%d;%dm", button, column + 1, row + 1, button,
                  column + 1, row + 1);
    Type(report);
}

void Terminal::Resize(int new_columns, int new_rows) {
    columns = new_columns;
    rows = new_rows;
    vterm_set_size(vt, rows, columns);
    struct winsize size {};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(master, TIOCSWINSZ, &size);
}

void Terminal::Signal(int signal_number) {
    if (child > 0) kill(child, signal_number);
}

std::string Terminal::Row(int row) const {
    std::string text;
    for (int column = 0; column < columns; ++column) {
        VTermScreenCell cell {};
        VTermPos pos {row, column};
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
    VTermScreenCell cell {};
    VTermPos pos {row, column};
    vterm_screen_get_cell(screen, pos, &cell);
    Terminal_Cell out;
    out.glyph = Utf8(cell.chars[0]);
    out.foreground = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? -1
                     : VTERM_COLOR_IS_INDEXED(&cell.fg) ? cell.fg.indexed.idx
                                                         : -2;
    out.background = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? -1
                     : VTERM_COLOR_IS_INDEXED(&cell.bg) ? cell.bg.indexed.idx
                                                         : -2;
    out.bold = cell.attrs.bold;
    out.reverse = cell.attrs.reverse;
    out.underline = cell.attrs.underline != 0;
    return out;
}

int Terminal::Cursor_Column() const {
    VTermPos pos {};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.col;
}

int Terminal::Cursor_Row() const {
    VTermPos pos {};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &pos);
    return pos.row;
}

bool Terminal::Line_Mode_Restored() const {
    struct termios mode {};
    if (tcgetattr(master, &mode) != 0) return false;
    return (mode.c_lflag & ICANON) && (mode.c_lflag & ECHO);
}
