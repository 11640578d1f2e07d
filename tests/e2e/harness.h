// A real terminal for end-to-end tests: the program runs in a pseudo-
// terminal of a given size, libvterm reads everything it writes, and the
// test types byte sequences as a terminal would send them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct VTerm;
struct VTermScreen;

struct Terminal_Cell {
    std::string glyph;  // UTF-8
    int foreground;     // colour index, -1 default
    int background;     // colour index, -1 default
    bool bold;
    bool reverse;
    bool underline;
};

class Terminal {
public:
    Terminal(int columns, int rows);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts argv in the pseudo-terminal with this environment added to the
    // test's own (TERM defaults to xterm-256color, LANG to C.UTF-8) and the
    // working directory given.
    void Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
               const std::string& directory);

    // Reads what the program writes until the condition holds or the time
    // runs out; answers the terminal queries the program makes.
    bool Wait_For(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool Wait_Until_Quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(150),
                          std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits for the program to end; returns its exit status (as waitpid
    // gives it) or -1 when it is still running when the time runs out.
    int Wait_For_Exit(std::chrono::milliseconds limit = std::chrono::seconds(5));

    void Type(const std::string& bytes);  // raw bytes as the keyboard sends them
    void Mouse_Move(int column, int row);  // SGR motion report
    void Mouse_Click(int column, int row, int button = 0);
    void Resize(int columns, int rows);
    void Signal(int signal_number);

    std::string Row(int row) const;  // UTF-8 text of a row
    std::string Screen_Text() const;  // every row, for failure messages
    Terminal_Cell Cell(int column, int row) const;
    int Cursor_Column() const;
    int Cursor_Row() const;
    bool Cursor_Visible() const { return cursor_visible; }
    bool Alternate_Screen() const { return alternate_screen; }
    int Mouse_Mode() const { return mouse_mode; }
    // The terminal's line discipline: true when it is back in canonical
    // mode with echo (as a shell expects it).
    bool Line_Mode_Restored() const;
    pid_t Child() const { return child; }

private:
    void Pump(std::chrono::milliseconds wait);

    int columns, rows;
    int master = -1;
    pid_t child = -1;
    int exit_status = -1;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    bool cursor_visible = true;
    bool alternate_screen = false;
    int mouse_mode = 0;
    std::chrono::steady_clock::time_point last_output;

    friend struct Terminal_Callbacks;
};
