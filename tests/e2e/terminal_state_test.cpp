// The terminal the user gets back: after a fatal error (with the report
// readable), after the terminal is resized, and when the program is told
// to stop by SIGTERM, loses its terminal with SIGHUP, or is killed (the
// launcher then restores the terminal itself).
#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

#include "tests/e2e/menu_fixture.h"

namespace {

using Terminal_State = Menu_Test;

const char* const small_script =
    "%Main,10,5\n"
    "First\n"
    " #exit\n"
    "Second\n"
    " #exit\n";
constexpr int main_left = 10, main_top = 5;
const int bar_background = Ansi_Colour(7);

// The line settings in the form GNU stty -g writes them.
std::string Stty_Form(const struct termios& modes) {
    char text[16];
    std::string form;
    for (unsigned long flags :
         {static_cast<unsigned long>(modes.c_iflag), static_cast<unsigned long>(modes.c_oflag),
          static_cast<unsigned long>(modes.c_cflag), static_cast<unsigned long>(modes.c_lflag)}) {
        std::snprintf(text, sizeof text, "%lx:", flags);
        form += text;
    }
    for (int index = 0; index < NCCS; ++index) {
        std::snprintf(text, sizeof text, index + 1 < NCCS ? "%x:" : "%x",
                      static_cast<unsigned>(modes.c_cc[index]));
        form += text;
    }
    return form;
}

// The launcher gives the program the session's line settings in VXLINE:
// the program leaves those behind, and anything but that form changes
// nothing.
TEST_F(Terminal_State, TheProgramLeavesTheLineSettingsItIsGiven) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    struct termios modes {};
    ASSERT_EQ(tcgetattr(slave, &modes), 0);
    close(master);
    close(slave);
    struct termios raw = modes;
    raw.c_lflag &= ~(ICANON | ECHO);
    const std::string given = Stty_Form(raw);
    const struct {
        std::string setting;
        bool cooked_after;
    } cases[] = {
        {given, false},       {Stty_Form(modes), true},
        {given + ":0", true}, {given.substr(0, given.rfind(':')), true},
        {"g" + given, true},  {given.substr(0, 4) + ":" + given.substr(4), true},
        {"", true},
    };
    std::string script = Write(small_script);
    for (const auto& c : cases) {
        SCOPED_TRACE("VXLINE=" + c.setting);
        terminal = std::make_unique<Terminal>(80, 25);
        terminal->Start({Program_Path(), script}, {{"t", dir.Path() + "/MENU.TMP"}, {"VXLINE", c.setting}},
                        dir.Path());
        ASSERT_TRUE(Shows("Second"));
        ASSERT_TRUE(terminal->Wait_Until_Quiet());
        terminal->Type(key::enter);
        ASSERT_NE(terminal->Wait_For_Exit(), -1);
        EXPECT_EQ(terminal->Line_Mode_Restored(), c.cooked_after);
    }
}

TEST_F(Terminal_State, FatalErrorLeavesTheTerminalNormalWithTheReportOnIt) {
    std::string script = Write("%Main\nFirst\n #exit\n#nosuchthing\n");
    Launch(script);
    EXPECT_EQ(Launcher_Exit(), 1) << "the launcher passes the fatal error on";
    EXPECT_TRUE(Terminal_Restored());
    // The report, on the normal screen: banner, an empty line, the message,
    // the file as it was named and the line.
    ASSERT_TRUE(Shows("  line - 4"));
    int column = 0, row = 0;
    ASSERT_TRUE(terminal->Find("Vorlix v1.73", &column, &row));
    EXPECT_EQ(column, 0);
    EXPECT_EQ(terminal->Row(row + 1).find_first_not_of(' '), std::string::npos) << "an empty line";
    EXPECT_EQ(terminal->Row(row + 2).substr(0, 13), "Syntax Error.");
    EXPECT_EQ(terminal->Row(row + 3).substr(0, 9 + script.size()), "  file - " + script);
    EXPECT_EQ(terminal->Row(row + 4).substr(0, 10), "  line - 4");
    // Nothing of the menu's screen is left over.
    EXPECT_FALSE(terminal->Wait_For("Main", std::chrono::milliseconds(0)));
    EXPECT_FALSE(terminal->Wait_For("░", std::chrono::milliseconds(0)));
}

TEST_F(Terminal_State, CtrlCAndCtrlZNeverStopTheMenu) {
    Launch(Write(small_script));
    ASSERT_TRUE(Shows("Second"));
    // In raw mode they arrive as the characters 03h and 1Ah, as on the PC.
    terminal->Type("\x03");
    terminal->Type("\x1a");
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    EXPECT_EQ(terminal->Wait_For_Exit(std::chrono::milliseconds(0)), -1) << "the launcher is still running";
    EXPECT_TRUE(terminal->Alternate_Screen());
    terminal->Type(key::down);
    ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 4, bar_background)) << "the menu still answers";
}

// A centred first window with a centred submenu: both move with the size.
const char* const nested_script =
    "%Main\n"
    "First\n"
    " %Sub\n"
    "Second\n"
    " #exit\n"
    "%Sub\n"
    "Inner\n"
    " #exit\n";

TEST_F(Terminal_State, TheScreenFollowsAResizeWithTheWindowsPlacedAgain) {
    Launch(Write(nested_script));
    ASSERT_TRUE(Shows("Second"));
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("Inner"));
    auto Corner_At = [&](int column) {
        return terminal->Wait_Until([&] { return terminal->Cell(column, 0).glyph == "┐"; });
    };
    // Larger: the header spans the new width and the submenu (8 x 4) is
    // centred on 100 x 30, with its item still under the bar.
    terminal->Resize(100, 30);
    ASSERT_TRUE(Corner_At(99)) << terminal->Screen_Text();
    EXPECT_TRUE(Background_Becomes(47, 15, bar_background));
    EXPECT_EQ(terminal->Cell(46, 12).glyph, "╔");
    EXPECT_EQ(terminal->Cell(54, 16).glyph, "╝");
    // Smaller than at the start: laid out again for 40 x 12.
    terminal->Resize(40, 12);
    ASSERT_TRUE(Corner_At(39)) << terminal->Screen_Text();
    EXPECT_TRUE(Background_Becomes(17, 6, bar_background));
    EXPECT_EQ(terminal->Cell(16, 3).glyph, "╔");
    terminal->Type(key::enter);
    EXPECT_EQ(Launcher_Exit(), 0) << "Inner ran (#exit)";
    EXPECT_TRUE(Terminal_Restored());
}

TEST_F(Terminal_State, ATerminalTooSmallForTheFirstMenuIsWaitedForUntilItGrows) {
    std::string script = "%Main\n";
    for (const char* title : {"One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight"})
        script += std::string(title) + "\n #exit\n";
    Launch(Write(script), {}, 40, 12);
    ASSERT_TRUE(Shows("The menu is too large."));
    EXPECT_TRUE(Shows("\u2265 10 x 16")) << "the size the menu needs";
    terminal->Resize(80, 25);
    ASSERT_TRUE(Shows("Eight"));
    EXPECT_TRUE(Gone("The menu is too large."));
    terminal->Type(key::enter);
    EXPECT_EQ(Launcher_Exit(), 0) << "One ran (#exit)";
    EXPECT_TRUE(Terminal_Restored());
}

// Every row but the header's, whose clock may move on meanwhile.
std::string Below_Header(const Terminal& terminal) {
    std::string rows;
    for (int row = 3; row < terminal.Rows(); ++row) rows += terminal.Row(row) + "\n";
    return rows;
}

// A process's state letter (R, S, T, ...), or 0 when it is gone.
char Process_State(pid_t process) {
    std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t end = text.rfind(')');
    return end == std::string::npos || end + 2 >= text.size() ? 0 : text[end + 2];
}

// The menu program under the launcher: the launcher's only child.
pid_t Menu_Program(pid_t launcher) {
    std::ifstream children("/proc/" + std::to_string(launcher) + "/task/" + std::to_string(launcher) +
                           "/children");
    pid_t child = 0;
    children >> child;
    return child;
}

TEST_F(Terminal_State, TermAndHangUpRestoreTheTerminal) {
    const struct {
        int signal_number;
        bool whole_group;  // as the kernel sends a hang-up, or as kill(1) to the program alone
        int launcher_code;
    } cases[] = {
        {SIGTERM, true, 143},
        {SIGHUP, true, 129},
        {SIGTERM, false, 143},
        {SIGHUP, false, 129},
        {SIGKILL, false, 137},
    };
    for (const auto& stop : cases) {
        SCOPED_TRACE(std::string(strsignal(stop.signal_number)) +
                     (stop.whole_group ? " to the terminal's processes" : " to the program alone"));
        Launch(Write(small_script));
        ASSERT_TRUE(Shows("Second"));
        ASSERT_TRUE(terminal->Wait_Until_Quiet());
        ASSERT_TRUE(terminal->Alternate_Screen());
        ASSERT_FALSE(terminal->Line_Mode_Restored()) << "the program has the terminal in raw mode";
        if (stop.whole_group) {
            terminal->Signal_Group(stop.signal_number);
        } else {
            pid_t program = Menu_Program(terminal->Child());
            ASSERT_GT(program, 0);
            kill(program, stop.signal_number);
        }
        EXPECT_EQ(Launcher_Exit(), stop.launcher_code);
        EXPECT_TRUE(Terminal_Restored());
        EXPECT_FALSE(terminal->Wait_For("Second", std::chrono::milliseconds(0)));
    }
}

TEST_F(Terminal_State, CtrlLRepaintsWhatABackgroundJobWroteOver) {
    Launch(Write(small_script));
    ASSERT_TRUE(Shows("Second"));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    const std::string before = Below_Header(*terminal);
    terminal->Write_From_Elsewhere("\x1b[8;12Hjob output\r\nmore of it");
    ASSERT_TRUE(Shows("job output"));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    EXPECT_TRUE(terminal->Wait_For("more of it", std::chrono::milliseconds(0)))
        << "no key repaints on its own";
    terminal->Type("\x0c");
    ASSERT_TRUE(terminal->Wait_Until([&] { return Below_Header(*terminal) == before; }))
        << "every cell as it was:\n" << terminal->Screen_Text();
    terminal->Type(key::down);
    ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 4, bar_background))
        << "Ctrl-L is no key of the menu";
}

TEST_F(Terminal_State, TermEndsTheProgramAtOnceWhileTheTerminalDoesNotRead) {
    Launch(Write(small_script));
    ASSERT_TRUE(Shows("Second"));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    // The terminal stops reading: repaints pile up until the program's
    // writes block.
    for (int i = 0; i < 200; ++i) terminal->Write_Input("\x0c");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pid_t program = Menu_Program(terminal->Child());
    ASSERT_GT(program, 0);
    // /proc/PID/syscall names the call the process waits in: a write (1),
    // or the poll (7) on the terminal alone (one descriptor) that waits for
    // it to take more; waiting for input polls two.
    std::ifstream waiting_in("/proc/" + std::to_string(program) + "/syscall");
    std::string call, descriptors, count;
    waiting_in >> call >> descriptors >> count;
    EXPECT_TRUE(call == "1" || (call == "7" && count == "0x1"))
        << "the program waits for the terminal to take its output: " << call << " " << count;
    const auto sent = std::chrono::steady_clock::now();
    kill(program, SIGTERM);
    auto Ended = [&] {
        char state = Process_State(program);
        return state == 0 || state == 'Z';
    };
    while (!Ended() && std::chrono::steady_clock::now() - sent < std::chrono::seconds(3))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(Ended());
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1)) << "the last writes gave up";
    EXPECT_TRUE(terminal->Line_Mode_Restored()) << "the modes come back without waiting for the output";
    // Once the terminal reads again, the launcher passes the signal on.
    EXPECT_EQ(Launcher_Exit(), 143);
}

TEST_F(Terminal_State, AStopGivesTheTerminalBackAndContinuingRepaints) {
    // A shell with job control runs the launcher as a job, so that a stop
    // really stops the program.
    launched_through = {"bash", "-c", "set -m; \"$0\" \"$@\"; exit $?"};
    Launch(Write(small_script));
    ASSERT_TRUE(Shows("Second"));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    const std::string before = Below_Header(*terminal);
    pid_t program = Menu_Program(Menu_Program(terminal->Child()));
    ASSERT_GT(program, 0);
    kill(program, SIGTSTP);
    EXPECT_TRUE(Terminal_Restored());
    EXPECT_TRUE(terminal->Wait_Until([&] { return Process_State(program) == 'T'; })) << "stopped";
    kill(program, SIGCONT);
    ASSERT_TRUE(
        terminal->Wait_Until([&] { return terminal->Alternate_Screen() && terminal->Mouse_Mode() == 3; }))
        << "the modes come back";
    ASSERT_TRUE(terminal->Wait_Until([&] { return Below_Header(*terminal) == before; })) << "repainted";
    EXPECT_FALSE(terminal->Line_Mode_Restored());
    terminal->Type(key::down);
    ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 4, bar_background));
    terminal->Type(key::enter);
    EXPECT_EQ(Launcher_Exit(), 0);
    EXPECT_TRUE(Terminal_Restored());
}

// Started as a background job, the program waits (stopped, as a shell
// expects of a job that wants the terminal) until it is brought to the
// foreground, and only then takes the terminal.
TEST_F(Terminal_State, ABackgroundJobTakesTheTerminalOnlyInTheForeground) {
    launched_through = {"bash", "-c", "set -m; \"$0\" \"$@\" & sleep 1; fg %1 >/dev/null; exit $?"};
    Launch(Write(small_script));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    EXPECT_FALSE(terminal->Alternate_Screen()) << "nothing drawn from the background";
    EXPECT_TRUE(terminal->Line_Mode_Restored()) << "the modes untouched from the background";
    ASSERT_TRUE(Shows("Second")) << "drawn once in the foreground";
    EXPECT_TRUE(terminal->Alternate_Screen());
    terminal->Type(key::down);
    ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 4, bar_background));
    terminal->Type(key::enter);
    EXPECT_EQ(Launcher_Exit(), 0);
    EXPECT_TRUE(Terminal_Restored());
}

}  // namespace
