// The terminal device on a real terminal: a small program runs the machine
// on a pseudo-terminal, libvterm plays the terminal that reads its output,
// and the program reports the keys and pointer states it receives.
#include "platform/terminal/terminal.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/platform.h"
#include "tests/support/fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The program's side of the report channel.
int report_fd = -1;

// A report goes out as one line in a single write. A pipe takes a write this short in one piece,
// so lines from two processes, as in Program_As_Job, do not mix.
void Report(const char* format, ...) {
    char line[200];
    va_list arguments;
    va_start(arguments, format);
    int length = std::vsnprintf(line, sizeof line - 1, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    // vsnprintf returns the length the whole text would have had, not what it stored. A text of
    // 300 characters gives 300 and is cut to 198; the newline then goes to index 198 and 199 bytes
    // are written.
    length = std::min<int>(length, sizeof line - 2);
    line[length++] = '\n';
    if (write(report_fd, line, static_cast<std::size_t>(length)) < 0) return;
}

// A line of text into the cells from a column, in one attribute.
void Write_Text(std::uint8_t column, std::uint8_t row, const char* text, std::uint8_t attribute) {
    // A cell holds the attribute in its high byte and the character in its low byte: 'H' in 0x1F
    // becomes 0x1F48. The cast to an unsigned byte keeps a character such as 0xC9 from being
    // sign-extended over the attribute.
    for (; *text; ++text, ++column)
        Platform_Write_Cell(column, row,
                            static_cast<std::uint16_t>(attribute << 8 | static_cast<std::uint8_t>(*text)));
}

// The program's loop: reports every pointer change and key, until "q".
// "c" changes one cell, "h" hides the cursor, "s" reports the size.
void Serve_Input() {
    // These start values match no real pointer state, so the first pass sends a mouse line even
    // when nothing has moved. The tests wait for that line before they count key reports.
    std::uint16_t last_x = 0xFFFF, last_y = 0xFFFF, last_buttons = 0xFFFF;
    for (;;) {
        std::uint16_t x = 0, y = 0, buttons = 0;
        Platform_Mouse_State(&x, &y, &buttons);
        if (x != last_x || y != last_y || buttons != last_buttons) {
            Report("mouse %u %u %u", x, y, buttons);
            last_x = x;
            last_y = y;
            last_buttons = buttons;
        }
        // A wait may end without a key, for instance because the mouse moved; going round again
        // reads the pointer before the next wait.
        if (!Platform_Key_Waiting()) continue;
        std::uint8_t character = Platform_Read_Key();
        // A zero character announces an extended key, whose scan code is the next byte to read:
        // cursor up reads as 00, then 48. An ordinary key has no second byte here, and its scan
        // code is reported as 00.
        std::uint8_t scan = character == 0 ? Platform_Read_Key() : 0;
        // A 'Z' in attribute 0x1E, far from the text of the test screen, so that a test can tell
        // this one change from a repaint.
        if (character == 'c') Platform_Write_Cell(70, 20, 0x1E5A);
        // A shape whose first line (16) lies below its last (0) shows no cursor.
        if (character == 'h') Platform_Set_Cursor_Shape(16, 0, Platform_Video_Mode());
        // The size goes out ahead of the key line of the same "s", so a test that takes reports in
        // order sees "size" first and "key 73 00" after it.
        if (character == 's') Report("size %d %d", Machine_Columns(), Machine_Rows());
        Report("key %02X %02X", character, scan);
        // The "q" itself has been reported by now, so a test can read "key 71 00" before it waits
        // for the end.
        if (character == 'q') return;
    }
}

// The usual screen: glyphs of the control bytes, a frame, coloured text.
void Draw_Test_Screen() {
    Write_Text(0, 0, "Hello", 0x1F);
    Platform_Write_Cell(6, 0, 0x0701);  // smiley
    Platform_Write_Cell(7, 0, 0x077F);  // house
    Platform_Write_Cell(8, 0, 0x0700);  // blank
    Write_Text(9, 0, "x", 0x07);
    // In code page 437 these bytes are a double corner, a double line, the other corner, a shade
    // and an accented e. The closing zero is needed because Write_Text stops there.
    const char frame[] = {static_cast<char>(0xC9), static_cast<char>(0xCD), static_cast<char>(0xBB),
                          static_cast<char>(0xB1), static_cast<char>(0x82), 0};
    Write_Text(0, 1, frame, 0x1E);
    // 0x9E is foreground 14 on background 9. The high bit of the attribute stands for a bright
    // background here, not for blinking.
    Write_Text(0, 2, "Bright", 0x9E);
    // Row 3 holds the last text drawn, so the tests take its arrival as the sign that the screen
    // is up. Its attributes also serve the monochrome test: 0x70 is reverse, 0x0F bold and 0x01
    // underline there.
    Write_Text(0, 3, "Mono", 0x70);
    Write_Text(5, 3, "Bold", 0x0F);
    Write_Text(10, 3, "Line", 0x01);
    // The cursor ends on the "B" of "Bold", where the first test looks for it.
    Platform_Set_Cursor_Position(5, 3);
}

// The program every test runs, unless it brings its own.
void Standard_Program() {
    // The machine has to be started with its device before the pointer, cells or cursor are used.
    Machine_Start(CODE_PAGE_437, &terminal_device);
    Platform_Mouse_Reset();
    // The login is looked up only when the network client is first asked.
    const int looked_up_at_start = static_cast<int>(machine_connections.size());
    std::uint16_t connection = 0;
    // The call returns 0 on success, which is turned into 1 for the report: "net 1" means
    // connected. With VXNET=none the tests expect "net 0".
    const int connected = NWGetDefaultConnectionID(&connection) == 0 ? 1 : 0;
    // Sent before anything is drawn, so a test can check size and mode even if the drawing goes
    // wrong.
    Report("start %d %d mode %d net %d (at start %d)", Machine_Columns(), Machine_Rows(),
           Platform_Video_Mode(), connected, looked_up_at_start);
    Draw_Test_Screen();
    Serve_Input();
    Platform_Finish(0);
}

// The test's end of the pseudo-terminal. Start forks the program onto it; Pump moves the program's
// output into libvterm and its reports into report_lines. Nothing is read in the background: the
// state a test looks at is as old as the last Pump, so tests go through the Wait_For methods,
// which pump until their condition holds.
class Pty_Terminal {
public:
    Pty_Terminal(int columns, int rows) : columns(columns), rows(rows) {
        // libvterm takes rows before columns, the reverse of this class's own order.
        vt = vterm_new(rows, columns);
        vterm_set_utf8(vt, 1);
        // When the program asks the terminal something, libvterm's answer comes through this
        // callback and reaches the program as input, as on a real terminal.
        vterm_output_set_callback(vt, Reply, this);
        screen = vterm_obtain_screen(vt);
        // libvterm keeps the pointer to this table, so it must outlive the constructor. One table
        // can serve all the terminals because the object itself travels as the user pointer.
        static VTermScreenCallbacks callbacks{};
        callbacks.settermprop = Set_Property;
        vterm_screen_set_callbacks(screen, &callbacks, this);
        // Without this libvterm has no second screen buffer, and the tests could not see the
        // normal screen come back after the program ends.
        vterm_screen_enable_altscreen(screen, 1);
        // The screen must be reset once before use; this also sets the first values of the
        // terminal's properties.
        vterm_screen_reset(screen, 1);
    }

    ~Pty_Terminal() {
        // A child that waitpid has collected must not be signalled, since its number may belong to
        // another process by then. The test for a positive number matters too: kill with -1 would
        // reach every process the user may signal.
        if (child > 0 && !exited) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (master >= 0) close(master);
        if (reports >= 0) close(reports);
        vterm_free(vt);
    }

    // Runs the program on the pseudo-terminal with TERM=xterm-256color and
    // LANG=C.UTF-8 unless the environment given says otherwise (nullptr
    // removes a variable).
    void Start(const std::map<std::string, const char*>& environment,
               const std::function<void()>& program = Standard_Program) {
        // The report channel is a pipe apart from the terminal, so that reports do not disturb the
        // screen under test.
        int channel[2];
        ASSERT_EQ(pipe(channel), 0);
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        // forkpty makes the terminal the child's controlling terminal and its standard input,
        // output and error. The size is given here, before the program runs, so that it finds the
        // right one at its start.
        child = forkpty(&master, nullptr, nullptr, &size);
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(channel[0]);
            report_fd = channel[1];
            // The signal test ends programs by SIGSEGV and SIGABRT; a core limit of zero keeps
            // them from leaving core files behind.
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            // Settings of the person who runs the tests would change the results: a NO_COLOR in
            // their shell would turn the colour tests monochrome. They are removed first, then the
            // defaults are set, and the test's own values come last so that they win.
            for (const char* name : {"LC_ALL", "LC_CTYPE", "NO_COLOR", "VX_CURSOR", "VXNET", "VX_REPLAY",
                                     "COLUMNS", "LINES", "STY", "VX_MOUSE", "ESCDELAY"})
                unsetenv(name);
            setenv("TERM", "xterm-256color", 1);
            setenv("LANG", "C.UTF-8", 1);
            for (const auto& [name, value] : environment) {
                // A null value and an empty one differ: null removes the variable, while "" leaves
                // it set but empty, which the test of unusable terminal types needs for TERM.
                if (value)
                    setenv(name.c_str(), value, 1);
                else
                    unsetenv(name.c_str());
            }
            int code = 0;
            try {
                // A program may end by returning or by throwing Process_End, as far as this
                // wrapper is concerned. In the second case Platform_Finish closes down and gives
                // the exit code.
                program();
            } catch (const Process_End& end) {
                code = Platform_Finish(end.code);
            }
            // The child is a copy of the test runner. _exit stops it here; a return would run the
            // rest of the test, with its destructors, a second time.
            _exit(code);
        }
        // The parent gives up its copy of the writing end, so that the pipe comes to an end once
        // the program's side is closed.
        close(channel[1]);
        reports = channel[0];
        // Both channels are read until they are empty. In blocking mode the last read of each loop
        // would hang instead of failing.
        fcntl(master, F_SETFL, O_NONBLOCK);
        fcntl(reports, F_SETFL, O_NONBLOCK);
    }

    // Reads what the program wrote, for up to the time given.
    void Pump(milliseconds wait) {
        // After Hang_Up master is -1, which poll skips, so reports can still be read without the
        // terminal.
        pollfd sources[2] = {{master, POLLIN, 0}, {reports, POLLIN, 0}};
        // This returns on a timeout or an error. When a channel has been closed at the far end
        // poll returns at once, so a call may take less time than it was given; the callers that
        // need a limit keep their own clock.
        if (poll(sources, 2, static_cast<int>(wait.count())) <= 0) return;
        char buffer[8192];
        ssize_t got;
        // Each piece is kept raw in output, for tests that look for escape sequences, and is also
        // played into libvterm, for tests that look at the screen. Playing it may call Reply,
        // which writes back to master.
        while ((got = read(master, buffer, sizeof buffer)) > 0) {
            output.append(buffer, static_cast<std::size_t>(got));
            vterm_input_write(vt, buffer, static_cast<std::size_t>(got));
        }
        while ((got = read(reports, buffer, sizeof buffer)) > 0) {
            report_text.append(buffer, static_cast<std::size_t>(got));
            std::size_t end;
            // A read may end in the middle of a line. With "key 61 00\nke" the first line is
            // stored and "ke" stays in report_text until the rest comes.
            while ((end = report_text.find('\n')) != std::string::npos) {
                report_lines.push_back(report_text.substr(0, end));
                report_text.erase(0, end + 1);
            }
        }
    }

    // Pumps in steps of 10 ms until the condition holds. It is tested before the first read, so
    // something that has already arrived costs no time, and again after each read. The limit is
    // measured on the clock, because Pump can return early.
    bool Wait_For(const std::function<bool()>& condition, milliseconds limit = milliseconds(5000)) {
        auto deadline = Clock::now() + limit;
        while (!condition()) {
            if (Clock::now() > deadline) return false;
            Pump(milliseconds(10));
        }
        return true;
    }

    // Waits for a report line that begins with the text given.
    bool Wait_For_Report(const std::string& start, milliseconds limit = milliseconds(5000)) {
        // Lines that do not match are passed over, and a match moves next_report behind it, so the
        // skipped lines are gone for later calls. When nothing matches next_report stays, and the
        // next try looks at the same lines again.
        return Wait_For(
            [&] {
                for (std::size_t i = next_report; i < report_lines.size(); ++i)
                    if (report_lines[i].rfind(start, 0) == 0) {
                        next_report = i + 1;
                        return true;
                    }
                return false;
            },
            limit);
    }

    // The next report line, or "" when none comes in time.
    std::string Next_Report(milliseconds limit = milliseconds(3000)) {
        // Unlike Wait_For_Report this takes whatever line is next. A mouse line that was not taken
        // before would be returned in place of the key a test expects.
        if (!Wait_For([&] { return report_lines.size() > next_report; }, limit)) return "";
        return report_lines[next_report++];
    }

    // The text must stand at the left edge of the row; what follows it does not matter.
    bool Wait_For_Row(int row, const std::string& start) {
        return Wait_For([&] { return Row(row).rfind(start, 0) == 0; });
    }

    // The program's exit status as waitpid gives it, or -1 in time.
    int Wait_For_Exit(milliseconds limit = milliseconds(5000)) {
        // Takes the exit status without blocking and keeps pumping meanwhile. A blocking wait
        // could last for good: a program whose output fills the terminal's buffer stops in its
        // write until someone reads. The status can be collected once, so a second call would run
        // into its limit and give -1.
        int status = -1;
        bool done = Wait_For(
            [&] {
                if (waitpid(child, &status, WNOHANG) != child) return false;
                // Tells the destructor that there is no child left to kill.
                exited = true;
                return true;
            },
            limit);
        // What the program wrote just before its end, such as the sequences that restore the
        // terminal, may still be unread. The checks after the exit depend on it.
        Pump(milliseconds(20));
        return done ? status : -1;
    }

    // The bytes pass through the terminal's line discipline as typed keys do, so "\x03" would
    // raise an interrupt if the program had left signal keys on. A write that is cut short fails
    // the test.
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    // libvterm is resized first. The program may repaint as soon as it learns of the change, and
    // its output must meet a screen that already has the new size.
    void Resize(int new_columns, int new_rows) {
        columns = new_columns;
        rows = new_rows;
        vterm_set_size(vt, rows, columns);
        winsize size{};
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_col = static_cast<unsigned short>(columns);
        // The kernel sends SIGWINCH to the foreground process group of the terminal when the size
        // really differs from the old one.
        ioctl(master, TIOCSWINSZ, &size);
    }

    // The terminal goes away: the master side closes.
    void Hang_Up() {
        // The -1 keeps the destructor from closing the same number again, when it could belong to
        // another file.
        close(master);
        master = -1;
    }

    // Forgets what the terminal shows, as a terminal that lost its contents.
    void Blank() { vterm_screen_reset(screen, 1); }

    // What the shell showed before the program started.
    void Show_Before(const std::string& text) { vterm_input_write(vt, text.data(), text.size()); }

    // The position is given as row, then column. A cell outside the screen leaves the result
    // zeroed.
    VTermScreenCell Cell(int column, int row) const {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        return cell;
    }

    // The row as UTF-8, one character for each cell. Positions in the result are bytes, not
    // columns, so a test that cuts a piece off has to count three bytes for a line-drawing
    // character.
    std::string Row(int row) const {
        std::string text;
        for (int column = 0; column < columns; ++column) {
            char32_t c = Cell(column, row).chars[0];
            // A cell that was not written has no character. It reads as a space, so an untouched
            // cell and a written blank look alike to the tests.
            if (c == 0) c = ' ';
            char bytes[4];
            int length = 0;
            // UTF-8 by hand for one to three bytes, enough up to U+FFFF. U+00E9 becomes C3 A9, and
            // U+2550, the double line, becomes E2 95 90.
            if (c < 0x80) {
                bytes[length++] = static_cast<char>(c);
            } else if (c < 0x800) {
                bytes[length++] = static_cast<char>(0xC0 | (c >> 6));
                bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
            } else {
                bytes[length++] = static_cast<char>(0xE0 | (c >> 12));
                bytes[length++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                bytes[length++] = static_cast<char>(0x80 | (c & 0x3F));
            }
            text.append(bytes, static_cast<std::size_t>(length));
        }
        return text;
    }

    std::string Screen() const {
        std::string text;
        for (int row = 0; row < rows; ++row) text += Row(row) + "\n";
        return text;
    }

    // The cursor is kept in libvterm's state layer, not in its screen layer. The position counts
    // from 0.
    VTermPos Cursor() const {
        VTermPos position{};
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &position);
        return position;
    }

    // The line discipline as a shell wants it.
    bool Line_Mode() const {
        // Both ends of a pseudo-terminal share one set of modes, so the master end shows what the
        // program set on its side.
        termios modes{};
        if (tcgetattr(master, &modes) != 0) return false;
        // A shell expects line editing, echo, signal keys and output processing. One of them
        // missing means the program left its own mode behind.
        return (modes.c_lflag & ICANON) && (modes.c_lflag & ECHO) && (modes.c_lflag & ISIG) &&
               (modes.c_oflag & OPOST);
    }

    // The terminal is back as the shell had it.
    void Expect_Restored() const {
        // These values are as old as the last Pump, so the program's last output must have been
        // read; Wait_For_Exit sees to that.
        EXPECT_FALSE(alternate_screen);
        EXPECT_EQ(mouse_mode, 0);
        EXPECT_TRUE(cursor_visible);
        EXPECT_TRUE(Line_Mode());
    }

    // The screen the user sees after an end: blank, the cursor at the top
    // left (the start of what the next program writes).
    void Expect_Cleared() const {
        // A row counts as blank when it holds nothing but spaces. On a failure the whole screen is
        // printed, since one row seldom explains what was left.
        for (int row = 0; row < rows; ++row)
            EXPECT_EQ(Row(row).find_first_not_of(' '), std::string::npos) << "row " << row << ":\n"
                                                                          << Screen();
        EXPECT_EQ(Cursor().row, 0);
        EXPECT_EQ(Cursor().col, 0);
    }

    // Open to the tests, which send it signals and read its processor time. In tests whose program
    // forks again this is the outer process, not the one that draws.
    pid_t child = -1;
    // Grows from the start of the program and is not shortened, so a test can note its size and
    // later look at what came after that point.
    std::string output;
    std::vector<std::string> report_lines;
    bool cursor_visible = true;
    bool alternate_screen = false;
    // 0 while no mouse reports are asked for, else one of libvterm's mouse values.
    int mouse_mode = 0;

private:
    // A plain function because libvterm is a C library; the object comes back as the user pointer
    // given at construction. The replies are not part of output, which holds just what the program
    // wrote.
    static void Reply(const char* bytes, std::size_t length, void* user) {
        auto* self = static_cast<Pty_Terminal*>(user);
        if (write(self->master, bytes, length) < 0) return;
    }

    // libvterm reports each change of a terminal property here while Pump feeds it. Returning 1
    // tells it that the property was accepted.
    static int Set_Property(VTermProp property, VTermValue* value, void* user) {
        auto* self = static_cast<Pty_Terminal*>(user);
        if (property == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = value->boolean;
        if (property == VTERM_PROP_ALTSCREEN) self->alternate_screen = value->boolean;
        if (property == VTERM_PROP_MOUSE) self->mouse_mode = value->number;
        return 1;
    }

    int columns, rows;
    int master = -1;
    int reports = -1;
    bool exited = false;
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
    // The unfinished end of the last report, until its newline arrives.
    std::string report_text;
    // Index of the first report not yet taken. Lines stay in report_lines after they are taken;
    // this index alone moves on.
    std::size_t next_report = 0;
};

// -1 stands for a colour that is not a palette index, which is how the tests recognise a cell for
// which no colour was sent.
int Index_Of(const VTermColor& colour) { return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1; }

TEST(Terminal_Device, ShowsTheCellsThroughTheCodePageInSixteenColours) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({});
    // With VXNET unset the connection is there once asked for, while the list was still empty at
    // the start.
    ASSERT_TRUE(terminal.Wait_For_Report("start 80 25 mode 3 net 1 (at start 0)"));
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line")) << terminal.Screen();
    EXPECT_TRUE(terminal.alternate_screen);
    // The 14 counts bytes: six for "Hello ", three each for the smiley and the house, and two for
    // the blank and the "x".
    EXPECT_EQ(terminal.Row(0).substr(0, 14), "Hello ☺⌂ x");
    EXPECT_EQ(terminal.Row(1).substr(0, 14), "╔═╗▒é");
    VTermScreenCell hello = terminal.Cell(0, 0);
    // The PC and the terminal number their colours with red and blue exchanged. Attribute 0x1F has
    // background 1, blue, which is 4 on the terminal. In the same way 14, yellow, becomes 11, and
    // 9, light blue, becomes 12.
    EXPECT_EQ(Index_Of(hello.fg), 15);  // white on blue
    EXPECT_EQ(Index_Of(hello.bg), 4);
    VTermScreenCell bright = terminal.Cell(0, 2);
    EXPECT_EQ(Index_Of(bright.fg), 11);  // yellow on light blue
    EXPECT_EQ(Index_Of(bright.bg), 12);
    // With sixteen colours the bright ones have numbers of their own, so bold must not be added.
    EXPECT_FALSE(bright.attrs.bold);
    // The cursor stands where the program put it, shown while its shape
    // shows it (the move may come in a later read than the row).
    EXPECT_TRUE(terminal.Wait_For([&] {
        return terminal.Cursor().col == 5 && terminal.Cursor().row == 3 && terminal.cursor_visible;
    })) << terminal.Cursor().col << "," << terminal.Cursor().row;
    terminal.Type("h");
    ASSERT_TRUE(terminal.Wait_For([&] { return !terminal.cursor_visible; }))
        << "the hidden shape hides the cursor";
    // The user's setting is saved before it is switched on, and the end of the test looks for the
    // reverse, off and then restored. Without the saving a user's own choice would be lost.
    EXPECT_NE(terminal.output.find("\x1b[?1036s\x1b[?1036h"), std::string::npos) << "Alt arrives as Escape";
    terminal.Type("q");
    EXPECT_EQ(terminal.Wait_For_Exit(), 0);
    terminal.Expect_Restored();
    EXPECT_NE(terminal.output.rfind("\x1b[?1036l\x1b[?1036r"), std::string::npos)
        << "the Alt setting comes back";
}

TEST(Terminal_Device, SendsOnlyTheCellsThatChanged) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({});
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line"));
    // The row may be there before the last bytes of the first frame. Those are drained first, or
    // they would count as part of the one-cell change.
    terminal.Pump(milliseconds(100));
    std::size_t before = terminal.output.size();
    terminal.Type("c");
    ASSERT_TRUE(terminal.Wait_For([&] { return terminal.Cell(70, 20).chars[0] == 'Z'; }));
    terminal.Pump(milliseconds(100));
    std::string frame = terminal.output.substr(before);
    // 60 bytes leave room for moving the cursor, setting a colour, one character and moving back,
    // but not for sending a row of 80 again.
    EXPECT_LT(frame.size(), 60u) << "a one-cell change sent " << frame.size() << " bytes";
    EXPECT_EQ(frame.find("Hello"), std::string::npos);
    EXPECT_EQ(terminal.Row(0).substr(0, 5), "Hello");
}

TEST(Terminal_Device, KeysArriveAsBiosCodes) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({});
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
    // Takes the first pointer line out of the way, so that Next_Report below gives key lines.
    ASSERT_TRUE(terminal.Wait_For_Report("mouse"));
    // In the cursor and function key sequences the number after the semicolon is the modifier: 2
    // for Shift, 3 for Alt, 5 for Ctrl. Escape and "5" stand in two strings because a hexadecimal
    // escape would otherwise take in the digit.
    struct Case {
        const char* typed;
        const char* reports;  // one "CC SS" per key, as the program reads them
    } cases[] = {
        {"a", "61 00"},
        {"\r", "0D 00"},
        {"\t", "09 00"},
        {"\x7f", "08 00"},
        {"\x03", "03 00"},  // Ctrl+C is a key, not an interrupt
        {"\x1b[A", "00 48"},
        {"\x1bOB", "00 50"},
        {"\x1b[1;5D", "00 73"},
        {"\x1b[1;3A", "00 98"},
        {"\x1bOP", "00 3B"},
        {"\x1b[21~", "00 44"},
        {"\x1b[1;2P", "00 54"},
        {"\x1b[15;5~", "00 62"},
        {"\x1b[17;3~", "00 6D"},
        {"\x1b[H", "00 47"},
        {"\x1b[4~", "00 4F"},
        {"\x1b[3~", "00 53"},
        {"\x1bx", "00 2D"},
        {"\x1b"
         "5",
         "00 7C"},
        {"\xc3\xa9", "82 00"},  // é in code page 437
        {"\xe2\x82\xac"
         "b",
         "62 00"},  // the euro sign is dropped
    };
    // Each key is typed after the report of the one before, so a wrong result points to its own
    // case. For the euro sign followed by "b" a first report of 62 proves that the euro sign
    // produced no key.
    for (const Case& c : cases) {
        terminal.Type(c.typed);
        EXPECT_EQ(terminal.Next_Report(), std::string("key ") + c.reports)
            << "typed " << ::testing::PrintToString(c.typed);
    }
    // Escape alone arrives within the short wait for the rest of a sequence.
    auto typed = Clock::now();
    // With nothing after it, an Escape can be told from the start of a sequence by time alone. The
    // 400 ms leave a wide margin over the default wait of 25 ms.
    terminal.Type("\x1b");
    EXPECT_EQ(terminal.Next_Report(), "key 1B 00");
    EXPECT_LT(Clock::now() - typed, milliseconds(400));
    // More keys at once than the BIOS buffer holds are all delivered, in order.
    terminal.Type("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    std::string typed_back;
    // A report is "key 41 00", so the two digits from position 4 give the character, here "A". An
    // empty line means that no more keys came; stopping there leaves a short text for the
    // comparison to show.
    for (int i = 0; i < 26; ++i) {
        std::string report = terminal.Next_Report();
        if (report.size() < 6) break;
        typed_back.push_back(static_cast<char>(std::strtol(report.substr(4, 2).c_str(), nullptr, 16)));
    }
    EXPECT_EQ(typed_back, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST(Terminal_Device, KeysOfOtherTerminalsArriveAsBiosCodes) {
    // Sequences are grouped by terminal type because the same key differs between them: Home is
    // ESC [ 1 ~ on some and ESC [ 7 ~ on rxvt.
    struct Case {
        const char* term;
        std::vector<std::pair<const char*, const char*>> keys;  // typed, reported
    } cases[] = {
        {"linux",
         {{"\x1b[[A", "00 3B"},
          {"\x1b[[E", "00 3F"},
          {"\x1b[1~", "00 47"},
          {"\x1b[4~", "00 4F"},
          {"\x1b[A", "00 48"},
          {"\x1b[23~", "00 54"},
          {"\x1b[25~", "00 56"},
          {"\x1b\t", "00 0F"}}},  // Shift+Tab, as its description names it
        {"screen",
         {{"\x1bOA", "00 48"},
          {"\x1b[1;5D", "00 73"},
          {"\x1b[1~", "00 47"},
          {"\x1bOP", "00 3B"},
          {"\x1b[1;2P", "00 54"}}},
        {"tmux-256color",
         {{"\x1b[1;5D", "00 73"}, {"\x1b[1~", "00 47"}, {"\x1b[4~", "00 4F"}, {"\x1b[1;3A", "00 98"}}},
        {"rxvt-unicode",
         {{"\x1b[7~", "00 47"},
          {"\x1bOd", "00 73"},
          {"\x1b[11~", "00 3B"},
          {"\x1b[8~", "00 4F"},
          {"\x1b[23~", "00 54"},
          {"\x1b[2$", "00 52"}}},
        // Keys only its description names.
        {"qansi", {{"\x1bOT", "00 3F"}, {"\x1b[P", "00 53"}, {"\x1b[Y", "00 4F"}, {"\x1b[A", "00 48"}}},
    };
    // The type is taken from the environment when the program starts, so each one needs a program
    // of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        Pty_Terminal terminal(80, 25);
        terminal.Start({{"TERM", c.term}});
        ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
        ASSERT_TRUE(terminal.Wait_For_Report("mouse"));
        for (const auto& [typed, reported] : c.keys) {
            terminal.Type(typed);
            EXPECT_EQ(terminal.Next_Report(), std::string("key ") + reported)
                << ::testing::PrintToString(typed);
        }
    }
}

TEST(Terminal_Device, TheWaitForTheRestOfASequenceFollowsEscdelay) {
    // A null delay removes ESCDELAY from the environment, which tests the default.
    const struct {
        const char* delay;  // ESCDELAY, nullptr for none
        std::vector<const char*> reports;
    } cases[] = {
        {nullptr, {"key 1B 00", "key 5B 00", "key 42 00"}},  // 25 ms: Escape, then [B typed
        {"400", {"key 00 50"}},                              // a slow line's Down
        {"many", {"key 1B 00", "key 5B 00", "key 42 00"}},   // not a number: the default
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay ? c.delay : "no ESCDELAY");
        Pty_Terminal terminal(80, 25);
        terminal.Start({{"ESCDELAY", c.delay}});
        ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
        ASSERT_TRUE(terminal.Wait_For_Report("mouse"));
        terminal.Type("\x1b");
        // The pause lies between the two waits. It is longer than 25 ms, so by default Escape is
        // delivered alone and "[B" follows as two keys; it is shorter than 400 ms, so the long
        // setting still joins the three bytes into cursor down.
        terminal.Pump(milliseconds(80));
        terminal.Type("[B");
        for (const char* report : c.reports) EXPECT_EQ(terminal.Next_Report(), report);
        // The "q" must be the very next report. This shows that the sequence gave no further keys
        // beyond those listed.
        terminal.Type("q");
        EXPECT_EQ(terminal.Next_Report(), "key 71 00");
    }
}

TEST(Terminal_Device, TheMouseIsAskedForInEveryModeAndNotInsideGnuScreen) {
    // STY is the variable GNU screen sets for programs inside it. It turns the mouse off by
    // default; an explicit VX_MOUSE decides in either direction.
    const struct {
        const char* sty;
        const char* setting;  // VX_MOUSE
        bool mouse;
    } cases[] = {
        {nullptr, nullptr, true},
        {"4242.pts-1.host", nullptr, false},
        {"4242.pts-1.host", "on", true},
        {nullptr, "off", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("STY=") + (c.sty ? c.sty : "") +
                     " VX_MOUSE=" + (c.setting ? c.setting : ""));
        Pty_Terminal terminal(80, 25);
        terminal.Start({{"STY", c.sty}, {"VX_MOUSE", c.setting}});
        ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
        // Clicks for terminals that know no motion mode, drags, motion.
        for (const char* mode : {"\x1b[?1000h", "\x1b[?1002h", "\x1b[?1003h", "\x1b[?1006h"})
            EXPECT_EQ(terminal.output.find(mode) != std::string::npos, c.mouse) << mode + 1;
        // libvterm keeps the mode that was set last, so this value also shows that motion was
        // asked for after the lesser modes.
        EXPECT_EQ(terminal.mouse_mode, c.mouse ? VTERM_PROP_MOUSE_MOVE : 0);
        terminal.Type("q");
        EXPECT_EQ(terminal.Wait_For_Exit(), 0);
        terminal.Expect_Restored();
        // What was switched on must be switched off by name. Where the mouse was not asked for,
        // the end sends none of these either.
        for (const char* mode : {"\x1b[?1000l", "\x1b[?1002l", "\x1b[?1003l", "\x1b[?1006l"})
            EXPECT_EQ(terminal.output.find(mode) != std::string::npos, c.mouse) << mode + 1;
    }
}

TEST(Terminal_Device, MouseReportsBecomePointerCells) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({});
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
    EXPECT_EQ(terminal.mouse_mode, VTERM_PROP_MOUSE_MOVE)
        << "motion reporting is on\n"
        << ::testing::PrintToString(terminal.output.substr(0, 300));
    // Positions in driver units: a cell is 8 by 8.
    terminal.Type("\x1b[<35;11;6M");
    EXPECT_TRUE(terminal.Wait_For_Report("mouse 80 40 0"));
    // Button 0 is the left one, bit 1 in the driver's state. A capital M ends a press, and the
    // small m further down ends a release.
    terminal.Type("\x1b[<0;11;6M");
    EXPECT_TRUE(terminal.Wait_For_Report("mouse 80 40 1"));
    terminal.Type("\x1b[<0;11;6m");
    EXPECT_TRUE(terminal.Wait_For_Report("mouse 80 40 0"));
    // A click that arrives in one piece: the program still sees the press.
    terminal.Type("\x1b[<2;21;4M\x1b[<2;21;4m");
    EXPECT_TRUE(terminal.Wait_For_Report("mouse 160 24 2"));
    EXPECT_TRUE(terminal.Wait_For_Report("mouse 160 24 0"));
    terminal.Type("q");
    EXPECT_EQ(terminal.Wait_For_Exit(), 0);
    terminal.Expect_Restored();
}

// Both ways to monochrome must lead to video mode 7, the PC's monochrome text mode, where
// attributes show as reverse, bold and underline instead of colours.
TEST(Terminal_Device, MonochromeWithoutColoursOrWithNoColor) {
    struct Case {
        const char* term;
        const char* no_color;
    } cases[] = {{"xterm-256color", "1"}, {"xterm-mono", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.term) + (c.no_color ? " with NO_COLOR" : ""));
        Pty_Terminal terminal(80, 25);
        terminal.Start({{"TERM", c.term}, {"NO_COLOR", c.no_color}, {"VXNET", "none"}});
        ASSERT_TRUE(terminal.Wait_For_Report("start 80 25 mode 7 net 0"));
        ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line")) << terminal.Screen();
        // "Mono" in 0x70 is reversed, "Bold" in 0x0F is bold and not reversed, and "Line" in 0x01
        // is underlined.
        EXPECT_TRUE(terminal.Cell(0, 3).attrs.reverse);
        EXPECT_TRUE(terminal.Cell(5, 3).attrs.bold);
        EXPECT_FALSE(terminal.Cell(5, 3).attrs.reverse);
        EXPECT_NE(terminal.Cell(10, 3).attrs.underline, 0u);
        // "Hello" has the attribute 0x1F, which would show as colours if some were still sent.
        EXPECT_EQ(Index_Of(terminal.Cell(0, 0).fg), -1) << "no colour is sent";
    }
}

TEST(Terminal_Device, BrightForegroundsThroughBoldWithEightColours) {
    // A bright background is its dark half; the Linux console shows it
    // through blink, which it draws as a bright background.
    for (const auto& [kind, blink] : {std::pair{"xterm", false}, std::pair{"linux", true}}) {
        SCOPED_TRACE(kind);
        Pty_Terminal terminal(80, 25);
        terminal.Start({{"TERM", kind}});
        ASSERT_TRUE(terminal.Wait_For_Report("start 80 25 mode 3"));
        ASSERT_TRUE(terminal.Wait_For_Row(2, "Bright"));
        VTermScreenCell hello = terminal.Cell(0, 0);
        // Foreground 15 does not exist among eight colours, so it is sent as 7 with bold. The
        // background, 1 on the PC, is 4 on the terminal as before.
        EXPECT_TRUE(hello.attrs.bold);
        EXPECT_FALSE(hello.attrs.blink);
        EXPECT_EQ(Index_Of(hello.fg), 7);
        EXPECT_EQ(Index_Of(hello.bg), 4);
        VTermScreenCell bright = terminal.Cell(0, 2);  // yellow on light blue: brown, bold, on blue
        // Foreground 14 loses its bright bit and becomes 6, brown, which is 3 on the terminal;
        // bold carries the brightness. Background 9 becomes 1, which is 4 there.
        EXPECT_EQ(Index_Of(bright.fg), 3);
        EXPECT_EQ(Index_Of(bright.bg), 4);
        EXPECT_EQ(bool(bright.attrs.blink), blink);
    }
}

TEST(Terminal_Device, LineDrawingAndAsciiWhereTheLocaleIsNotUtf8) {
    Pty_Terminal terminal(80, 25);
    // In the C locale the program may not send UTF-8, although libvterm would understand it, so
    // the characters have to come by other means.
    terminal.Start({{"LANG", "C"}});
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
    // The double frame comes out in the terminal's line-drawing set, the
    // shade as its checkerboard, the accented letter as its base letter.
    EXPECT_EQ(terminal.Row(1).substr(0, 13), "┌─┐▒e") << terminal.Screen();
    // The smiley and the house have no line-drawing form and fall back to "o" and "^".
    EXPECT_EQ(terminal.Row(0).substr(0, 10), "Hello o^ x");
}

TEST(Terminal_Device, ScreenSizeIsReadAtStartAndAResizeRepaintsAndReachesTheMachine) {
    {
        // The screen is 300 columns wide but the program gets 255, the most that a column count of
        // one byte can hold. The braces end this program before the next one starts.
        Pty_Terminal terminal(300, 60);
        terminal.Start({});
        EXPECT_TRUE(terminal.Wait_For_Report("start 255 60 mode 3"));
    }
    Pty_Terminal terminal(100, 30);
    terminal.Start({});
    ASSERT_TRUE(terminal.Wait_For_Report("start 100 30 mode 3"));
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
    // Without the blanking the old text would still stand in row 3, and the wait below would
    // succeed with no repaint.
    terminal.Blank();
    terminal.Resize(90, 28);
    EXPECT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line")) << "repainted after the resize\n"
                                                            << terminal.Screen();
    EXPECT_TRUE(terminal.Wait_For_Row(0, "Hello"));
    // The size is asked for by a key, because the machine takes it over when the program next
    // waits for input.
    terminal.Type("s");
    EXPECT_TRUE(terminal.Wait_For_Report("size 90 28")) << "the machine takes the new size at its next wait";
}

TEST(Terminal_Device, AResizeOfOneSideAloneReachesTheMachine) {
    // Each size differs from 80 by 25 in one direction, larger or smaller. A comparison that
    // needed both sides to change would fail here.
    const struct { int columns, rows; } sizes[] = {{90, 25}, {80, 30}, {70, 25}, {80, 20}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        Pty_Terminal terminal(80, 25);
        terminal.Start({});
        ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
        // Blanked so that the text can come back by a repaint alone.
        terminal.Blank();
        terminal.Resize(size.columns, size.rows);
        EXPECT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line")) << "repainted after the resize\n"
                                                                << terminal.Screen();
        terminal.Type("s");
        EXPECT_TRUE(terminal.Wait_For_Report("size " + std::to_string(size.columns) + " " +
                                             std::to_string(size.rows)));
    }
}

TEST(Terminal_Device, AResizeWhileTheProgramIsBusyEndsItsNextWaitAtOnce) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({}, [] {
        Machine_Start(CODE_PAGE_437, &terminal_device);
        Draw_Test_Screen();
        // The wait of the event loop: the pointer, then the keyboard.
        auto Wait_Once = [] {
            // The pointer is read first, as in Serve_Input, because the device may deal with a
            // resize in either of the two calls.
            std::uint16_t x = 0, y = 0, buttons = 0;
            Platform_Mouse_State(&x, &y, &buttons);
            return Platform_Key_Waiting();
        };
        // Goes on until the "b" of the test arrives; waits that end without a key are repeated.
        while (!Wait_Once()) {
        }
        // The key is taken out of the buffer, or the waits after the pause would find it and end
        // for the wrong reason.
        Platform_Read_Key();
        Report("busy");
        usleep(400 * 1000);  // working: the resize comes meanwhile
        bool resized = false, key_came = false;
        // A few waits are allowed because the resize need not be noticed in the first. key_came
        // belongs to the wait that noticed it, so it tells whether a key was needed to end that
        // wait.
        for (int poll = 0; poll < 3 && !resized; ++poll) {
            key_came = Wait_Once();
            resized = Platform_Screen_Resized();
        }
        Report("resized %d %s", resized ? 1 : 0, key_came ? "after a key" : "at once");
        Platform_Finish(0);
    });
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
    terminal.Type("b");
    ASSERT_TRUE(terminal.Wait_For_Report("busy"));
    terminal.Resize(90, 28);
    // A wait that began in spite of the resize lasts until the next key:
    // the key sent when no report comes ends it, and the report says so.
    std::string report = terminal.Next_Report();
    // An empty report means that 3 seconds have passed and the program still waits. The key sets
    // it free, so the failure reads "after a key" instead of being a bare timeout.
    if (report.empty()) {
        terminal.Type("k");
        report = terminal.Next_Report();
    }
    EXPECT_EQ(report, "resized 1 at once");
    EXPECT_EQ(terminal.Wait_For_Exit(), 0);
}

TEST(Terminal_Device, AnIdleWaitUsesNoProcessorTime) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({});
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
    // User and system time of the program from /proc, added together in clock ticks.
    auto Ticks = [&] {
        std::ifstream stat("/proc/" + std::to_string(terminal.child) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The second field is the program's name in parentheses and may itself contain spaces or
        // parentheses. Reading starts behind the last closing one, at field 3, so that 14 and 15
        // are the two times.
        std::istringstream fields(text.substr(text.rfind(')') + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i) {
            if (i == 14) user = std::stol(field);
            if (i == 15) system = std::stol(field);
        }
        return user + system;
    };
    long before = Ticks();
    terminal.Pump(milliseconds(1500));
    // At the usual 100 ticks a second, 1.5 seconds hold 150 ticks. A loop that polls without
    // blocking would use most of them; 3 leave room for a few wake-ups.
    EXPECT_LE(Ticks() - before, 3) << "clock ticks of processor time in 1.5 s of waiting";
}

// Names that begin with a dot are left out, among them the directory's own two entries. A
// directory that cannot be opened gives an empty list.
std::vector<std::string> Files_In(const char* directory) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(directory)) {
        while (dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
        closedir(listing);
    }
    return names;
}

TEST(Terminal_Device, LeavesTheTerminalAsFoundOnSignals) {
    // mkdtemp writes the chosen name over the X's, so this has to be an array that can be changed.
    char directory[] = "/tmp/vxterminalXXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    const std::string file = std::string(directory) + "/T.BAT";
    // Signals that ask for an end lead to an orderly one with an exit code. A crash must still end
    // by its own signal, so that the parent process sees it as a crash.
    struct Case {
        int signal_number;
        bool ends_with_code;  // else the signal's own default action
    } cases[] = {{SIGTERM, true}, {SIGHUP, true},   {SIGUSR1, true},
                 {SIGALRM, true}, {SIGSEGV, false}, {SIGABRT, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(strsignal(c.signal_number));
        Pty_Terminal terminal(80, 25);
        terminal.Show_Before("$ vxrun menu.mnu\r\n");
        terminal.Start({}, [&] {
            Machine_Start(CODE_PAGE_437, &terminal_device);
            // The file is deliberately not closed: the signal finds it half written.
            Dos_File* half_written = Platform_Create(file.c_str());
            Platform_Write(half_written, "@REM", 4);
            Draw_Test_Screen();
            Serve_Input();
        });
        ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
        ASSERT_TRUE(terminal.alternate_screen);
        kill(terminal.child, c.signal_number);
        int status = terminal.Wait_For_Exit();
        if (c.ends_with_code) {
            ASSERT_TRUE(WIFEXITED(status));
            // This follows the shells' convention: SIGTERM, 15, gives 143.
            EXPECT_EQ(WEXITSTATUS(status), 128 + c.signal_number);
        } else {
            ASSERT_TRUE(WIFSIGNALED(status));
            EXPECT_EQ(WTERMSIG(status), c.signal_number);
        }
        // Asked for after crashes as well: the terminal has to be usable however the program
        // ended.
        terminal.Expect_Restored();
        terminal.Expect_Cleared();
        std::vector<std::string> left = Files_In(directory);
        // Removal of the file is asked for after the orderly ends alone. After a crash it may
        // stay.
        if (c.ends_with_code) {
            EXPECT_TRUE(left.empty()) << "the half-written file is removed";
        }
        // Leftovers are deleted so that the next case starts with an empty directory and rmdir can
        // succeed at the end.
        for (const std::string& name : left) unlink((std::string(directory) + "/" + name).c_str());
    }
    rmdir(directory);
}

TEST(Terminal_Device, TheEndLeavesACleanScreenWithTheCursorAtTheTopLeft) {
    // With an alternate screen the normal one comes back cleared; without
    // one the menu itself is cleared away.
    for (const char* kind : {"xterm-256color", "linux", "vt100", "ansi"}) {
        SCOPED_TRACE(kind);
        Pty_Terminal terminal(80, 25);
        // Puts text on the normal screen first; on an empty one the check for a cleared screen
        // would prove nothing.
        terminal.Show_Before("Welcome to the host\r\n$ make\r\nbuild log\r\n$ vxrun");
        terminal.Start({{"TERM", kind}});
        ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono")) << terminal.Screen();
        terminal.Type("q");
        EXPECT_EQ(terminal.Wait_For_Exit(), 0);
        terminal.Expect_Restored();
        terminal.Expect_Cleared();
    }
}

// The program as a shell runs it: a job in its own process group in the
// foreground of the terminal, so that a stop really stops it. The process
// above it, as the shell would, reports the job's number and whether it
// stopped or went on.
void Program_As_Job() {
    // This runs in the child that Start made, which leads the terminal's session and so can play
    // the shell.
    pid_t job = fork();
    if (job == 0) {
        // Both processes set the group, since either may run first. The job then waits until it is
        // in the foreground: a background process that changes the terminal's modes is stopped by
        // the kernel.
        setpgid(0, 0);
        while (tcgetpgrp(STDIN_FILENO) != getpid()) usleep(1000);
        Standard_Program();
        _exit(0);
    }
    setpgid(job, job);
    tcsetpgrp(STDIN_FILENO, job);
    Report("job %d", static_cast<int>(job));
    // waitpid is asked for stops and continuations as well as the end. When the job ends, its code
    // becomes the code of this process, so Wait_For_Exit sees it as if the job were the direct
    // child.
    for (;;) {
        int status = 0;
        if (waitpid(job, &status, WUNTRACED | WCONTINUED) != job) _exit(99);
        if (WIFSTOPPED(status))
            Report("stopped");
        else if (WIFCONTINUED(status))
            Report("continued");
        else
            _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
}

TEST(Terminal_Device, InterruptKeysAreIgnoredAndAStopGivesTheTerminalBack) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({}, Program_As_Job);
    std::string job_line = terminal.Next_Report();
    ASSERT_EQ(job_line.rfind("job ", 0), 0u) << job_line;
    // The signals have to go to the job itself; terminal.child is the process above it. The 4
    // skips "job ".
    pid_t job = static_cast<pid_t>(std::atoi(job_line.c_str() + 4));
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
    // Neither signal may end the program. The reports that follow, of a stop and a continuation,
    // would not come from a job that had died.
    kill(job, SIGINT);
    kill(job, SIGQUIT);
    kill(job, SIGTSTP);
    ASSERT_TRUE(terminal.Wait_For_Report("stopped"));
    // The sequences that restore the terminal may arrive after the report of the stop, as the two
    // use separate channels.
    terminal.Pump(milliseconds(50));
    terminal.Expect_Restored();
    kill(job, SIGCONT);
    ASSERT_TRUE(terminal.Wait_For_Report("continued"));
    // A shell may have changed the terminal during the stop, so the program has to set its modes
    // again and not rely on those from its start.
    ASSERT_TRUE(terminal.Wait_For([&] {
        return terminal.alternate_screen && terminal.mouse_mode == VTERM_PROP_MOUSE_MOVE;
    })) << "modes back after the stop";
    EXPECT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line")) << "repainted after the stop\n"
                                                            << terminal.Screen();
    terminal.Type("a");
    EXPECT_TRUE(terminal.Wait_For_Report("key 61"));
    terminal.Type("q");
    EXPECT_EQ(terminal.Wait_For_Exit(), 0);
    terminal.Expect_Restored();
}

TEST(Terminal_Device, KindsWithoutADescriptionOfTheirOwnTakeTheirFamilys) {
    // These names should be served by the description of the family they begin with, down to the
    // colours: mode 3 is colour text.
    for (const char* kind : {"xterm-foo-256color", "screen-256color-x", "tmux-nosuch"}) {
        SCOPED_TRACE(kind);
        Pty_Terminal terminal(80, 25);
        terminal.Start({{"TERM", kind}});
        ASSERT_TRUE(terminal.Wait_For_Report("start 80 25 mode 3"));
        EXPECT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line")) << terminal.Screen();
        terminal.Type("q");
        EXPECT_EQ(terminal.Wait_For_Exit(), 0);
        terminal.Expect_Restored();
    }
}

TEST(Terminal_Device, AKindThatCannotBeUsedEndsBeforeAnythingIsDrawn) {
    const struct {
        const char* term;
        const char* report;
    } cases[] = {
        {"no-such-terminal", "vorlix: the terminal type \"no-such-terminal\" (TERM) is not known\r\n"},
        {"dumb", "vorlix: the terminal type \"dumb\" (TERM) cannot move the cursor\r\n"},
        {"", "vorlix: the terminal type (TERM) is not set\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term);
        Pty_Terminal terminal(80, 25);
        terminal.Start({{"TERM", c.term}});
        int status = terminal.Wait_For_Exit();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        // Equality, not a search: one escape sequence before the message would fail it. The line
        // ends in "\r\n" because the terminal's output processing adds the carriage return.
        EXPECT_EQ(terminal.output, c.report) << "the report alone, on a terminal left as it was";
        EXPECT_TRUE(terminal.Line_Mode());
    }
}

// The program in a session of its own, as su -c starts it: no controlling
// terminal, standard input still the terminal (or not).
// another_account: the terminal cannot be opened anew, as under su USER -c
// from root (the terminal is root's, mode 0600); without root the mode
// alone keeps the owner out.
void Program_Without_Controlling_Terminal(bool input_is_terminal, bool another_account = false) {
    // The fork is needed for setsid, which fails in a process that leads its group, as the child
    // of forkpty does.
    pid_t program = fork();
    if (program == 0) {
        setsid();
        if (!input_is_terminal) {
            // Standard input becomes the null device, so that neither a controlling terminal nor
            // standard input offers a terminal.
            int null_input = open("/dev/null", O_RDONLY);
            dup2(null_input, STDIN_FILENO);
        }
        if (another_account) {
            constexpr uid_t nobody = 65534;
            // The group is changed before the user, because after giving up root the process could
            // no longer change it.
            if (geteuid() == 0) {
                if (fchmod(STDIN_FILENO, 0600) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(91);
            } else if (fchmod(STDIN_FILENO, 0) != 0) {
                _exit(91);
            }
            // Proves the setup: if the terminal can still be opened anew, the test would pass
            // without testing anything, so it ends with a code of its own.
            if (open("/proc/self/fd/0", O_RDWR) >= 0) _exit(92);
        }
        int code = 0;
        try {
            Standard_Program();
        } catch (const Process_End& end) {
            code = Platform_Finish(end.code);
        }
        _exit(code);
    }
    signal(SIGHUP, SIG_IGN);  // the terminal's own hang-up, for this session leader
    int status = 0;
    // Waiting here keeps the terminal's session alive until the program has ended.
    waitpid(program, &status, 0);
    // The description the shell shares with the program is as it was.
    if (another_account) Report("blocking %d", (fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK) == 0 ? 1 : 0);
    // Passes the program's end on, with a death by signal turned into 128 plus its number.
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
}

TEST(Terminal_Device, WithoutAControllingTerminalStandardInputIsTheTerminal) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({}, [] { Program_Without_Controlling_Terminal(true); });
    ASSERT_TRUE(terminal.Wait_For_Report("start 80 25 mode 3"));
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line")) << terminal.Screen();
    ASSERT_TRUE(terminal.Wait_For_Report("mouse"));
    terminal.Type("\x1b[B");
    EXPECT_EQ(terminal.Next_Report(), "key 00 50");
    // No SIGWINCH reaches a program outside the terminal's session: the
    // size is read again when it wakes up.
    terminal.Blank();
    terminal.Resize(90, 28);
    // The key serves to wake the program, which then finds the new size and repaints.
    terminal.Type("a");
    EXPECT_EQ(terminal.Next_Report(), "key 61 00");
    EXPECT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line")) << "repainted at the new size\n"
                                                            << terminal.Screen();
    terminal.Type("q");
    EXPECT_EQ(terminal.Wait_For_Exit(), 0);
    terminal.Expect_Restored();
}

TEST(Terminal_Device, ATerminalOfAnotherAccountIsUsedThroughStandardInput) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({}, [] { Program_Without_Controlling_Terminal(true, true); });
    ASSERT_TRUE(terminal.Wait_For_Report("start 80 25 mode 3"));
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line")) << terminal.Screen();
    ASSERT_TRUE(terminal.Wait_For_Report("mouse"));
    terminal.Type("\x1b[B");
    EXPECT_EQ(terminal.Next_Report(), "key 00 50");
    terminal.Type("\x1b");
    EXPECT_EQ(terminal.Next_Report(), "key 1B 00") << "a lone Escape is not held";
    terminal.Type("q");
    // Taken in order, so that the next line is the report on the blocking mode, which is sent
    // after the program has ended.
    EXPECT_EQ(terminal.Next_Report(), "key 71 00");
    // Standard input is one open file shared with the process above. A non-blocking flag set on it
    // would outlast the program and upset the shell's own reads.
    EXPECT_EQ(terminal.Next_Report(), "blocking 1");
    EXPECT_EQ(terminal.Wait_For_Exit(), 0);
    terminal.Expect_Restored();
    terminal.Expect_Cleared();
}

TEST(Terminal_Device, WithoutAControllingTerminalAResizeIsSeenWithinASecond) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({}, [] { Program_Without_Controlling_Terminal(true); });
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line")) << terminal.Screen();
    ASSERT_TRUE(terminal.Wait_For_Report("mouse"));
    // Lets the first frame finish, so that its last part cannot fill the screen again after the
    // blanking.
    terminal.Pump(milliseconds(100));
    terminal.Blank();
    terminal.Resize(90, 28);
    // No key is typed, so the program must look at the size by itself. The limit allows for a look
    // once a second and some delay on a busy machine.
    EXPECT_TRUE(terminal.Wait_For([&] { return terminal.Row(3).rfind("Mono Bold Line", 0) == 0; },
                                  milliseconds(2500)))
        << "repainted at the new size without a key\n"
        << terminal.Screen();
    terminal.Type("s");
    EXPECT_EQ(terminal.Next_Report(), "size 90 28");
    terminal.Type("q");
    EXPECT_EQ(terminal.Wait_For_Exit(), 0);
}

TEST(Terminal_Device, WithoutAnyTerminalTheProgramEndsWithAReport) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({{"VXNET", "none"}}, [] {
        // Standard error would otherwise go to the pseudo-terminal. The pipe catches the message,
        // which is then passed on through the report channel.
        int errors[2];
        if (pipe(errors) != 0) _exit(90);
        pid_t program = fork();
        if (program == 0) {
            dup2(errors[1], STDERR_FILENO);
            // Does not return: it ends the process with the program's code.
            Program_Without_Controlling_Terminal(false);
        }
        // With this copy closed, the read below ends even if the program says nothing.
        close(errors[1]);
        char report[200] = {};
        ssize_t got = read(errors[0], report, sizeof report - 1);
        // Cuts the message at its newline, since a report is a single line. The buffer starts
        // zeroed and is read one byte short, so the text is terminated in any case.
        report[std::strcspn(report, "\n")] = 0;
        int status = 0;
        waitpid(program, &status, 0);
        Report("report %s", got > 0 ? report : "");
        Report("status %d", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    });
    EXPECT_EQ(terminal.Next_Report(),
              "report vorlix: cannot open the terminal (/dev/tty: No such device or address), and standard "
              "input is not a terminal");
    EXPECT_EQ(terminal.Next_Report(), "status 1");
}

TEST(Terminal_Device, HangUpWithoutAControllingTerminalEndsTheProgram) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({}, [] { Program_Without_Controlling_Terminal(true); });
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono Bold Line"));
    // The kernel's SIGHUP goes to the terminal's own session, which the program has left. It has
    // to notice the hang-up on its input and still end with the code SIGHUP would give, 129.
    terminal.Hang_Up();
    int status = terminal.Wait_For_Exit();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
}

TEST(Terminal_Device, SizesBeyondTheScreensAreBounded) {
    const struct {
        // The expected texts end in a blank so that "80 24 " cannot match a longer number such as
        // 240.
        unsigned short columns, rows;
        const char* start;
    } cases[] = {
        {65535, 65535, "start 255 255 "}, {0, 0, "start 80 24 "},  // xterm-256color's own lines and cols
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        Pty_Terminal terminal(80, 25);
        const unsigned short columns = c.columns, rows = c.rows;
        terminal.Start({}, [columns, rows] {
            winsize size{};
            size.ws_col = columns;
            size.ws_row = rows;
            // The size is set from inside, before the machine starts, and replaces the one Start
            // gave. libvterm keeps its 80 by 25, as a screen of 65535 by 65535 cells would be far
            // too large.
            ioctl(STDIN_FILENO, TIOCSWINSZ, &size);
            Standard_Program();
        });
        EXPECT_TRUE(terminal.Wait_For_Report(c.start));
    }
}

TEST(Terminal_Device, ClosingTwiceIsHarmless) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({}, [] {
        Machine_Start(CODE_PAGE_437, &terminal_device);
        Draw_Test_Screen();
        // The device is used once before it is closed, so that the first close has something to
        // undo. The calls after the second close must have no effect.
        terminal_device.poll(false);
        terminal_device.show();
        terminal_device.close();
        terminal_device.close();
        terminal_device.show();
        terminal_device.poll(false);
        // This line is reached only if none of the calls above crashed or ended the program.
        Report("closed");
    });
    EXPECT_TRUE(terminal.Wait_For_Report("closed"));
    EXPECT_EQ(terminal.Wait_For_Exit(), 0);
    terminal.Expect_Restored();
}

TEST(Terminal_Device, CursorOnTheSelectedItemForScreenReaders) {
    Pty_Terminal terminal(80, 25);
    terminal.Start({{"VX_CURSOR", "item"}}, [] {
        Machine_Start(CODE_PAGE_437, &terminal_device);
        // Item 2 of a window whose frame is at column 10, row 4.
        Platform_Set_Item_Cell(11, 8);
        Draw_Test_Screen();
        // The item's cell must win over both settings of the program: the position 5, 3 from the
        // test screen and the shape that hides the cursor.
        Platform_Set_Cursor_Shape(16, 0, 3);
        Serve_Input();
    });
    ASSERT_TRUE(terminal.Wait_For_Row(3, "Mono"));
    EXPECT_TRUE(terminal.Wait_For([&] {
        return terminal.Cursor().col == 11 && terminal.Cursor().row == 8 && terminal.cursor_visible;
    })) << terminal.Cursor().col << "," << terminal.Cursor().row;
}

TEST(Terminal_Wait, BlocksUntilTheNextMinuteUnlessItIsAlreadyNew) {
    // The waits reach 5 ms past the turn of the minute, so that the clock shows the new one on
    // waking: at 30.500 seconds 29500 ms remain, which gives 29505. In a leap second the sum would
    // be negative, and 1 is the least that is waited.
    struct Case {
        int minute_of_day, known, second, millisecond;
        int expected;
        int known_after;
    } cases[] = {
        {600, 600, 0, 0, 60005, 600}, {600, 600, 59, 999, 6, 600}, {600, 600, 30, 500, 29505, 600},
        {600, 600, 60, 500, 1, 600},  // a leap second
        {601, 600, 0, 2, 0, 601},     // the minute turned since the program looked
        {0, -1, 10, 0, 0, 0},         // before the first look
    };
    for (const Case& c : cases) {
        int known = c.known;
        EXPECT_EQ(Terminal_Wait_Milliseconds(c.minute_of_day, &known, c.second, c.millisecond), c.expected)
            << c.minute_of_day << " " << c.second << "." << c.millisecond;
        // The known minute changes together with a result of 0 and is otherwise left alone; a
        // second call in the same minute would therefore wait.
        EXPECT_EQ(known, c.known_after);
    }
}

}  // namespace
