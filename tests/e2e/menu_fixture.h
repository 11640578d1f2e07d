// What every end-to-end test of the menu needs: a private directory for its
// scripts and files, the launcher started in a terminal of a given size, the
// bytes a terminal sends for the keys, and the screen printed when a test
// fails.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

// What xterm sends once the program has put the keys in application mode
// (cursor keys as ESC O x); F5 and up have one form only.
namespace key {
inline const std::string up = "\x1bOA", down = "\x1bOB", right = "\x1bOC", left = "\x1bOD";
inline const std::string home = "\x1bOH", end = "\x1bOF", page_up = "\x1b[5~", page_down = "\x1b[6~";
inline const std::string enter = "\r", escape = "\x1b", backspace = "\x7f", del = "\x1b[3~";
inline const std::string f1 = "\x1bOP", f2 = "\x1bOQ", f3 = "\x1bOR", f4 = "\x1bOS", f5 = "\x1b[15~",
                         f10 = "\x1b[21~";
// Alt+letter, as xterm sends it once the program asked for Alt as Escape.
inline std::string Alt(char letter) { return std::string("\x1b") + letter; }
}  // namespace key

// The ANSI colour index the terminal shows for a DOS colour number (16
// colours: DOS 1 blue is ANSI 4, and the intensity bit adds 8).
int Ansi_Colour(int dos_colour);

class Menu_Test : public ::testing::Test {
protected:
    // Writes a file (a script, by default) into the test's directory and
    // returns its absolute path.
    std::string Write(const std::string& text, const std::string& name = "menu.mnu") {
        return dir.Write(name, text);
    }
    // Starts the launcher on the script in a terminal of this size, from
    // the working directory, with the build's English edition.
    Terminal& Launch(const std::string& script, const std::map<std::string, std::string>& environment = {},
                     int columns = 80, int rows = 25, const std::vector<std::string>& arguments = {});

    // Waits until the text is on the screen; the failure shows the screen.
    ::testing::AssertionResult Shows(const std::string& text,
                                     std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits until the text is off the screen.
    ::testing::AssertionResult Gone(const std::string& text,
                                    std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits until the cell's background is the ANSI colour given: how the
    // selection bar is seen to move.
    ::testing::AssertionResult Background_Becomes(int column, int row, int ansi_colour,
                                                  std::chrono::milliseconds limit = std::chrono::seconds(5));
    // Waits for the launcher to end and gives its exit code (-1 when it
    // is still running or was killed).
    int Launcher_Exit(std::chrono::milliseconds limit = std::chrono::seconds(5));
    // The terminal as a shell expects it after the program: no raw mode,
    // no mouse reporting, no alternate screen, normal cursor keys, cursor
    // shown.
    ::testing::AssertionResult Terminal_Restored();

    void TearDown() override;

    Temp_Dir dir;
    // Where the launcher starts: the test's directory unless set.
    std::string working_directory;
    // Whether the terminal Launch starts reads UTF-8.
    bool terminal_utf8 = true;
    // A command the launcher is started through (setsid, as su -c does).
    std::vector<std::string> launched_through;
    std::unique_ptr<Terminal> terminal;
};
