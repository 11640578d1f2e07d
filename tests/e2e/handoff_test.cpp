// Leaving the menu and coming back: an item's command runs in the
// launcher's child shell and the menu returns with the same windows and
// selections; "#exit" and the exit question end the launcher.
#include <filesystem>

#include "tests/e2e/menu_fixture.h"

namespace {

const int bar_background = Ansi_Colour(7), frame_colour = Ansi_Colour(14),
          back_frame_colour = Ansi_Colour(15);

// Main at (10, 5), its item k on row 7 + k; Files at (40, 9), its item k
// on row 11 + k. The commands write into the directory given for DIR.
std::string Handoff_Script(const std::string& directory) {
    std::string script = R"(#f2=Note
 #display
 "From F2"
%Main,10,5
Files
 %Files
Leave
 #exit
Leave after a command
 echo last > DIR/last.txt
 #exit
%Files,40,9
Show
 #exit
Write a file
 echo ran >> DIR/out.txt
Ask in the shell
 printf 'Your answer: '
 read -r answer
 echo "$answer" > DIR/answer.txt
)";
    for (std::string::size_type at = 0; (at = script.find("DIR", at)) != std::string::npos;
         at += directory.size())
        script.replace(at, 3, directory);
    return script;
}
constexpr int main_left = 10, main_top = 5, files_left = 40, files_top = 9;
int Main_Row(int item) { return main_top + 2 + item; }
int Files_Row(int item) { return files_top + 2 + item; }

class Handoff : public Menu_Test {
protected:
    void SetUp() override {
        Launch(Write(Handoff_Script(dir.Path())));
        ASSERT_TRUE(Shows("Leave after a command"));
        ASSERT_TRUE(Background_Becomes(main_left + 2, Main_Row(1), bar_background));
    }

    // What the launcher keeps in its private directory inside the test's.
    std::vector<std::string> Launcher_Files() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.Path())) {
            std::string name = entry.path().string().substr(dir.Path().size() + 1);
            if (name.rfind("vxrun.", 0) == 0) names.push_back(name);
        }
        return names;
    }
};

TEST_F(Handoff, CommandRunsInTheShellAndTheMenuComesBackWithItsWindowsAndSelections) {
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("Write a file"));
    terminal->Type(key::down);
    ASSERT_TRUE(Background_Becomes(files_left + 2, Files_Row(2), bar_background));
    terminal->Type(key::enter);

    const std::string out = dir.Path() + "/out.txt";
    ASSERT_TRUE(terminal->Wait_Until([&] { return Read_File(out) == "ran\n"; })) << "the command ran once";
    // The program starts again and reopens Files over Main, the bar where
    // it was, Main's chosen item marked.
    ASSERT_TRUE(Shows("Write a file"));
    ASSERT_TRUE(Background_Becomes(files_left + 2, Files_Row(2), bar_background));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    EXPECT_EQ(terminal->Cell(files_left, files_top).glyph, "╔");
    EXPECT_EQ(terminal->Cell(files_left, files_top).foreground, frame_colour);
    EXPECT_EQ(terminal->Cell(main_left, main_top).foreground, back_frame_colour) << "Main lies below";
    EXPECT_EQ(terminal->Cell(main_left + 2, Main_Row(1)).foreground, frame_colour)
        << "Files is marked chosen";
    EXPECT_NE(terminal->Cell(main_left + 2, Main_Row(1)).background, bar_background);
    EXPECT_TRUE(terminal->Alternate_Screen());
    EXPECT_EQ(terminal->Mouse_Mode(), 3);
    // The hand-off file has been read back and deleted.
    for (const std::string& name : Launcher_Files())
        EXPECT_EQ(name.find("MENU.BAT"), std::string::npos) << name;

    // The selection that came back is the real one: Enter runs the same item.
    terminal->Type(key::enter);
    ASSERT_TRUE(terminal->Wait_Until([&] { return Read_File(out) == "ran\nran\n"; }));
    ASSERT_TRUE(Shows("Write a file"));
    ASSERT_TRUE(Background_Becomes(files_left + 2, Files_Row(2), bar_background));
}

TEST_F(Handoff, CommandThatTalksToTheUserHasANormalTerminal) {
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("Ask in the shell"));
    terminal->Type(key::end);
    ASSERT_TRUE(Background_Becomes(files_left + 2, Files_Row(3), bar_background));
    terminal->Type(key::enter);
    // The menu has given the terminal back: the shell's own screen, lines
    // read with echo.
    ASSERT_TRUE(Shows("Your answer: "));
    EXPECT_TRUE(Terminal_Restored());
    terminal->Type("yes\r");
    ASSERT_TRUE(Shows("Your answer: yes")) << "the typed answer is echoed";
    ASSERT_TRUE(terminal->Wait_Until([&] { return Read_File(dir.Path() + "/answer.txt") == "yes\n"; }));
    ASSERT_TRUE(Background_Becomes(files_left + 2, Files_Row(3), bar_background)) << "the menu is back";
    EXPECT_TRUE(terminal->Alternate_Screen());
}

TEST_F(Handoff, ExitEndsTheLauncherWithOrWithoutACommandBeforeIt) {
    const struct {
        const char* name;
        int item;
        bool writes;
    } exits[] = {{"#exit alone", 2, false}, {"#exit after a command", 3, true}};
    for (const auto& leaving : exits) {
        SCOPED_TRACE(leaving.name);
        if (!terminal) {
            Launch(Write(Handoff_Script(dir.Path())));
            ASSERT_TRUE(Shows("Leave after a command"));
        }
        for (int item = 1; item < leaving.item; ++item) terminal->Type(key::down);
        ASSERT_TRUE(Background_Becomes(main_left + 2, Main_Row(leaving.item), bar_background));
        terminal->Type(key::enter);
        EXPECT_EQ(Launcher_Exit(), 0);
        EXPECT_TRUE(Terminal_Restored());
        EXPECT_EQ(Read_File(dir.Path() + "/last.txt"), leaving.writes ? "last\n" : "");
        EXPECT_TRUE(Launcher_Files().empty()) << "the launcher removed its private directory";
        EXPECT_FALSE(terminal->Wait_For("Leave", std::chrono::milliseconds(0)))
            << "the menu is off the screen";
        terminal.reset();
    }
}

TEST_F(Handoff, ExitQuestionAsksWithYesSelectedAndOnlyYesLeaves) {
    int column = 0, row = 0;
    // The question is a window in the message palette (3): its bar is
    // white on magenta, on Yes first, with No unselected below it.
    auto Asked = [&] {
        return terminal->Find("Yes", &column, &row) &&
               terminal->Cell(column, row).background == Ansi_Colour(5) &&
               terminal->Cell(column, row + 1).glyph == "N" &&
               terminal->Cell(column, row + 1).background == Ansi_Colour(7);
    };
    auto Ask = [&] {
        terminal->Type(key::escape);
        ASSERT_TRUE(Shows("Exit Menu?"));
        ASSERT_TRUE(terminal->Wait_Until(Asked)) << "Yes is selected when the question opens";
    };

    Ask();
    // Escape takes the question back; Backspace does nothing in it.
    terminal->Type(key::backspace);
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    EXPECT_TRUE(terminal->Wait_For("Exit Menu?", std::chrono::milliseconds(0)));
    terminal->Type(key::escape);
    ASSERT_TRUE(Gone("Exit Menu?"));
    ASSERT_TRUE(Background_Becomes(main_left + 2, Main_Row(1), bar_background));

    // No goes back to the menu.
    Ask();
    terminal->Type(key::down);
    ASSERT_TRUE(Background_Becomes(column, row + 1, Ansi_Colour(5)));
    terminal->Type(key::enter);
    ASSERT_TRUE(Gone("Exit Menu?"));
    ASSERT_TRUE(Background_Becomes(main_left + 2, Main_Row(1), bar_background));

    // A function key in the question closes it and runs the key's item.
    Ask();
    terminal->Type(key::f2);
    ASSERT_TRUE(Shows("From F2"));
    EXPECT_FALSE(terminal->Wait_For("Exit Menu?", std::chrono::milliseconds(0)));
    terminal->Type(key::enter);
    ASSERT_TRUE(Gone("From F2"));

    // Yes ends the launcher, nothing run.
    Ask();
    terminal->Type(key::enter);
    EXPECT_EQ(Launcher_Exit(), 0);
    EXPECT_TRUE(Terminal_Restored());
    EXPECT_EQ(Read_File(dir.Path() + "/last.txt"), "");
}

TEST_F(Handoff, DisplayArgumentHoldsForEveryStartOfTheProgram) {
    terminal.reset();
    // "mono" on the launcher's command line: the monochrome palettes, as a
    // colour screen shows them, in black, grey and white only, the bar grey
    // on black; the launcher starts the program with it again after the
    // command.
    Launch(Write(Handoff_Script(dir.Path())), {}, 80, 25, {"mono"});
    const int grey = Ansi_Colour(7), black = Ansi_Colour(0), white = Ansi_Colour(15);
    auto Black_Grey_And_White = [&] {
        for (int row = 0; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                Terminal_Cell cell = terminal->Cell(column, row);
                for (int colour : {cell.foreground, cell.background})
                    if (colour != black && colour != grey && colour != white)
                        return ::testing::AssertionFailure()
                               << "colour " << colour << " at column " << column << ", row " << row;
            }
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(Shows("Leave after a command"));
    ASSERT_TRUE(Background_Becomes(main_left + 2, Main_Row(1), grey));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    EXPECT_TRUE(Black_Grey_And_White());
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("Write a file"));
    terminal->Type(key::down);
    ASSERT_TRUE(Background_Becomes(files_left + 2, Files_Row(2), grey));
    terminal->Type(key::enter);
    ASSERT_TRUE(terminal->Wait_Until([&] { return Read_File(dir.Path() + "/out.txt") == "ran\n"; }));
    ASSERT_TRUE(Shows("Write a file"));
    ASSERT_TRUE(Background_Becomes(files_left + 2, Files_Row(2), grey));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    EXPECT_TRUE(Black_Grey_And_White());
}

using Handoff_Of_An_Answer = Menu_Test;

// An item that asks for a name and then runs the command given.
std::string Ask_Script(const char* command) {
    return std::string("%Ask,10,5\nName\n #ask NAME,Your name\n") + command + "Leave\n #exit\n";
}

TEST_F(Handoff_Of_An_Answer, TypedTextReachesTheCommandAsPlainText) {
    // The shell runs in the test's directory.
    Launch(Write(Ask_Script(" printf '%s\\n' %NAME% > name.txt\n")));
    ASSERT_TRUE(Shows("Leave"));
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("Your name"));
    // Whatever the shell would take for its own: blanks, quotes, command
    // substitutions, a variable, a second command.
    const std::string typed = "Ann \"O'Neil\" `id` $HOME $(touch ran) && echo x";
    terminal->Type(typed);
    ASSERT_TRUE(Shows(typed));
    terminal->Type(key::enter);
    ASSERT_TRUE(terminal->Wait_Until([&] { return Read_File(dir.Path() + "/name.txt") == typed + "\n"; }))
        << Read_File(dir.Path() + "/name.txt");
    EXPECT_FALSE(File_Exists(dir.Path() + "/ran")) << "nothing the user typed ran";
    ASSERT_TRUE(Shows("Leave")) << "the menu is back";
}

// The shell printed something before the launcher started: it must not
// show under an item's output or a report, whether the terminal has an
// alternate screen (xterm) or not (the Linux console).
class Clean_Screen : public Menu_Test {
protected:
    void SetUp() override {
        launched_through = {"sh", "-c", "printf 'login banner\\nlast output\\n'; exec \"$@\"", "sh"};
    }

    // The text stands at the top left of a screen that holds neither the
    // login banner nor `gone` (a mark of the menu).
    void Expect_Alone_At_Top_Left(const char* text, const char* gone) {
        int column = -1, row = -1;
        ASSERT_TRUE(terminal->Find(text, &column, &row));
        EXPECT_EQ(column, 0);
        EXPECT_EQ(row, 0);
        EXPECT_FALSE(terminal->Wait_For("banner", std::chrono::milliseconds(0))) << terminal->Screen_Text();
        EXPECT_FALSE(terminal->Wait_For(gone, std::chrono::milliseconds(0))) << "the menu is cleared away";
    }
};

TEST_F(Clean_Screen, EveryChoiceAndTheEndStartOnAClearedScreen) {
    for (const char* kind : {"xterm-256color", "linux"}) {
        SCOPED_TRACE(kind);
        Launch(Write("%Main,10,5\nAsk\n printf 'Your answer: '\n read -r answer\nLeave\n #exit\n"),
               {{"TERM", kind}});
        ASSERT_TRUE(Shows("Leave"));
        terminal->Type(key::enter);
        ASSERT_TRUE(Shows("Your answer: "));
        ASSERT_NO_FATAL_FAILURE(Expect_Alone_At_Top_Left("Your answer: ", "Leave"));
        terminal->Type("yes\r");
        ASSERT_TRUE(Shows("Leave"));
        terminal->Type(key::down);
        ASSERT_TRUE(Background_Becomes(main_left + 2, Main_Row(2), bar_background));
        terminal->Type(key::enter);
        EXPECT_EQ(Launcher_Exit(), 0);
        EXPECT_TRUE(Terminal_Restored());
        EXPECT_EQ(terminal->Screen_Text().find_first_not_of(" \n"), std::string::npos)
            << terminal->Screen_Text();
        EXPECT_EQ(terminal->Cursor_Column(), 0);
        EXPECT_EQ(terminal->Cursor_Row(), 0);
        terminal.reset();
    }
}

TEST_F(Clean_Screen, AFatalErrorAfterTheFirstFrameIsReportedFromTheTopLeft) {
    for (const char* kind : {"xterm-256color", "linux"}) {
        SCOPED_TRACE(kind);
        // The condition's '!' without '=' is found only when the item runs.
        Launch(Write("%Main,10,5\nBroken\n #if a!b\n echo never\n #endif\n"), {{"TERM", kind}});
        ASSERT_TRUE(Shows("Broken"));
        terminal->Type(key::enter);
        EXPECT_EQ(Launcher_Exit(), 1);
        EXPECT_TRUE(Terminal_Restored());
        ASSERT_TRUE(Shows("Syntax Error."));
        ASSERT_NO_FATAL_FAILURE(Expect_Alone_At_Top_Left("Vorlix v1.73", "░"));
        terminal.reset();
    }
}

// Ctrl-C, Ctrl-Z and the other control characters type nothing into an
// entry; Backspace (DEL from most terminals) still erases, Enter still ends.
TEST_F(Handoff_Of_An_Answer, ControlCharactersAreNeverTyped) {
    Launch(Write(Ask_Script(" printf '%s' %NAME% > name.txt\n")));
    ASSERT_TRUE(Shows("Leave"));
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("Your name"));
    terminal->Type("ab");
    terminal->Type("\x03\x1a\x01\x09\x1f");
    terminal->Type(
        "cd\x7f"
        "e");
    ASSERT_TRUE(Shows("abce"));
    terminal->Type(key::enter);
    ASSERT_TRUE(terminal->Wait_Until([&] { return Read_File(dir.Path() + "/name.txt") == "abce"; }))
        << Read_File(dir.Path() + "/name.txt");
    ASSERT_TRUE(Shows("Leave")) << "the menu is back";
}

}  // namespace
