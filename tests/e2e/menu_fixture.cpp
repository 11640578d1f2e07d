// The fixture of the end-to-end tests of the menu.
#include "tests/e2e/menu_fixture.h"

#include <iostream>

// Puts the launcher into an emulated terminal and lets tests wait for what its screen shows. The
// shared terminal pointer has to be filled first, by Launch or by the test itself, because the
// waiting methods dereference it. Screen checks take a time limit, since output arrives
// asynchronously, and return an AssertionResult, so the calling test chooses between EXPECT and
// ASSERT. After a failure, TearDown prints the last screen.
int Ansi_Colour(int dos_colour) {
    // The two numberings swap bits 0 and 2, so 3 becomes 6 and 6 becomes 3.
    static const int ansi_of_dos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // DOS 14 has low bits 6, which map to 3; adding its intensity bit 8 gives 11.
    return ansi_of_dos[dos_colour & 7] + (dos_colour & 8);
}

Terminal& Menu_Test::Launch(const std::string& script, const std::map<std::string, std::string>& environment,
                            int columns, int rows, const std::vector<std::string>& arguments) {
    // A second Launch destroys the previous Terminal, so references returned earlier become
    // invalid.
    terminal = std::make_unique<Terminal>(columns, rows);
    terminal->Set_Utf8(terminal_utf8);
    // The launcher's own private directory goes into the test's, so that
    // nothing is left behind even when a test kills it.
    // Its system directory is the test's too: the host's menu and settings
    // are never read.
    std::map<std::string, std::string> added = {
        {"VORLIX", Program_Path()}, {"TMPDIR", dir.Path()}, {"VXSYSDIR", dir.Path() + "/system"}};
    // Applied last, so a test's value replaces a default of the same name.
    for (const auto& [name, value] : environment) added[name] = value;
    // The wrapper's words must precede the launcher's path; when there are none, the launcher
    // itself is argv[0].
    std::vector<std::string> argv = launched_through;
    argv.push_back(Launcher_Path());
    argv.push_back(script);
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    terminal->Start(argv, added, working_directory.empty() ? dir.Path() : working_directory);
    return *terminal;
}

::testing::AssertionResult Menu_Test::Shows(const std::string& text, std::chrono::milliseconds limit) {
    if (terminal->Wait_For(text, limit)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" never appeared";
}

::testing::AssertionResult Menu_Test::Gone(const std::string& text, std::chrono::milliseconds limit) {
    // Text that has not appeared yet also counts as gone, so wait for it with Shows first.
    if (terminal->Wait_Until([&] { return terminal->Screen_Text().find(text) == std::string::npos; }, limit))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" stayed on the screen";
}

::testing::AssertionResult Menu_Test::Background_Becomes(int column, int row, int ansi_colour,
                                                         std::chrono::milliseconds limit) {
    if (terminal->Wait_Until([&] { return terminal->Cell(column, row).background == ansi_colour; }, limit))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the cell at column " << column << ", row " << row << " kept background "
           << terminal->Cell(column, row).background << " instead of " << ansi_colour;
}

int Menu_Test::Launcher_Exit(std::chrono::milliseconds limit) {
    return Exit_Code(terminal->Wait_For_Exit(limit));
}

::testing::AssertionResult Menu_Test::Terminal_Restored() {
    // Collects every mode still wrong, so one failure names them all; an empty string means
    // restored.
    auto Wrong = [&] {
        std::string wrong;
        if (!terminal->Line_Mode_Restored()) wrong += " the line discipline is still raw;";
        if (terminal->Mouse_Mode() != 0) wrong += " mouse reporting is still on;";
        if (terminal->Alternate_Screen()) wrong += " the alternate screen is still on;";
        if (terminal->Application_Cursor_Keys()) wrong += " the cursor keys are still in application mode;";
        if (!terminal->Cursor_Visible()) wrong += " the cursor is hidden;";
        return wrong;
    };
    // What the program wrote last may still be on its way through the
    // pseudo-terminal.
    if (terminal->Wait_Until([&] { return Wrong().empty(); }, std::chrono::seconds(2)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the terminal was not restored:" << Wrong();
}

void Menu_Test::TearDown() {
    // The pointer is still null if the test failed before starting a terminal.
    if (HasFailure() && terminal)
        std::cerr << "The screen as the test saw it (" << terminal->Columns() << "x" << terminal->Rows()
                  << ", cursor " << terminal->Cursor_Column() << "," << terminal->Cursor_Row() << "):\n"
                  << terminal->Screen_Text();
}
