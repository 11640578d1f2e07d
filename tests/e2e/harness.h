// A real terminal for end-to-end tests: the program runs in a pseudo-
// terminal of a given size, libvterm reads everything it writes, and the
// test types byte sequences as a terminal would send them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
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
    int font;  // the alternate font of SGR 11-19 (ansi's line-drawing set), 0 for the primary one
};

class Terminal {
public:
    Terminal(int columns, int rows);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Starts argv in the pseudo-terminal with this environment added to the
    // test's own (TERM defaults to xterm-256color, LANG to C.UTF-8; the
    // program's own switches of the test's environment are removed) and the
    // working directory given.
    void Start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
               const std::string& directory);
    // The same with the program's path apart from argv, as login(1) starts
    // a login shell: execv(path, {"-vxrun", NULL}).
    void Start_Program(const std::string& path, const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& environment, const std::string& directory);

    // Reads what the program writes until the condition holds or the time
    // runs out; answers the terminal queries the program makes.
    bool Wait_For(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool Wait_Until(const std::function<bool()>& condition,
                    std::chrono::milliseconds limit = std::chrono::seconds(5));
    bool Wait_Until_Quiet(std::chrono::milliseconds quiet = std::chrono::milliseconds(150),
                          std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits for the program to end; returns its exit status (as waitpid
    // gives it) or -1 when it is still running when the time runs out.
    int Wait_For_Exit(std::chrono::milliseconds limit = std::chrono::seconds(5));

    // A terminal of a locale other than UTF-8 shows each byte as its
    // Latin-1 character (as libvterm does without UTF-8).
    void Set_Utf8(bool utf8);

    void Type(const std::string& bytes);   // raw bytes as the keyboard sends them
    // Typed bytes, without reading what the program writes.
    void Write_Input(const std::string& bytes);
    // Bytes another program writes to the terminal (a background job).
    void Write_From_Elsewhere(const std::string& bytes);
    void Mouse_Move(int column, int row);  // SGR motion report
    void Mouse_Click(int column, int row, int button = 0);
    void Resize(int columns, int rows);
    void Signal(int signal_number);  // to the started process alone
    // To every process of the terminal's foreground group, as the kernel
    // sends SIGHUP when the terminal goes away.
    void Signal_Group(int signal_number);

    std::string Row(int row) const;   // UTF-8 text of a row
    std::string Screen_Text() const;  // every row, for failure messages
    Terminal_Cell Cell(int column, int row) const;
    // The first cell where the text starts on the screen; false when it is
    // not shown. Columns count cells, not bytes.
    bool Find(const std::string& text, int* column, int* row) const;
    int Cursor_Column() const;
    int Cursor_Row() const;
    bool Cursor_Visible() const { return cursor_visible; }
    bool Alternate_Screen() const { return alternate_screen; }
    int Mouse_Mode() const { return mouse_mode; }
    // Whether the program has put the terminal's cursor keys in
    // application mode: xterm then sends Down as ESC O B.
    bool Application_Cursor_Keys();
    // What the terminal's modes and pen do to text that comes after the
    // program: "" when they are as a shell expects them (autowrap on,
    // keypad normal, default colours and no attributes), else what is
    // wrong. Writes on the screen: check the screen first.
    std::string Modes_Left_Wrong();
    // The terminal's line discipline: true when it is back in canonical
    // mode with echo (as a shell expects it).
    bool Line_Mode_Restored() const;
    // Everything the program wrote, as it came.
    const std::string& Output() const { return output; }
    int Columns() const { return columns; }
    int Rows() const { return rows; }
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
    std::string output;
    // Where libvterm's answers go: the program, or a probe of the harness.
    std::string* answer_capture = nullptr;
    std::chrono::steady_clock::time_point last_output;

    friend struct Terminal_Callbacks;
};

// The characters of a UTF-8 text, each as its bytes: what one cell shows.
std::vector<std::string> Utf8_Characters(const std::string& text);

// The exit code of a status from Wait_For_Exit, -1 when the process did
// not end by exit.
int Exit_Code(int status);

// A fresh private directory, removed with everything in it at the end.
class Temp_Dir {
public:
    Temp_Dir();
    ~Temp_Dir();
    Temp_Dir(const Temp_Dir&) = delete;
    Temp_Dir& operator=(const Temp_Dir&) = delete;
    const std::string& Path() const { return path; }
    // Writes a file in the directory and returns its absolute path.
    std::string Write(const std::string& name, const std::string& contents) const;

private:
    std::string path;
};

std::string Read_File(const std::string& path);
bool File_Exists(const std::string& path);

// The source tree's launcher and the build directory's English edition.
std::string Launcher_Path();
std::string Program_Path();
