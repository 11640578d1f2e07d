// The launcher holds the user's session: whatever an item's commands do,
// the menu comes back; what they change carries over to the next item; a
// login start finds its script and reads the profiles; a deep directory
// and an item's cd do not lose the script or its includes.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "tests/e2e/menu_fixture.h"

namespace {

const int bar_background = Ansi_Colour(7);
constexpr int main_left = 10, main_top = 5;
int Main_Row(int item) { return main_top + 2 + item; }

// Puts the test's directory into a script in place of DIR.
std::string With_Directory(std::string script, const std::string& directory) {
    for (std::string::size_type at = 0; (at = script.find("DIR", at)) != std::string::npos; at += directory.size())
        script.replace(at, 3, directory);
    return script;
}

class Session : public Menu_Test {
protected:
    // How often the program has taken the alternate screen so far: each
    // start of the program does so once.
    int Program_Starts() const {
        int count = 0;
        const std::string& output = terminal->Output();
        for (std::size_t at = 0; (at = output.find("\x1b[?1049h", at)) != std::string::npos; ++at) ++count;
        return count;
    }
    // Runs item n of the first menu (at main_left, main_top).
    void Run_Item(int item) {
        ASSERT_TRUE(Shows("Leave"));
        for (int k = 1; k < item; ++k) terminal->Type(key::down);
        ASSERT_TRUE(Background_Becomes(main_left + 2, Main_Row(item), bar_background));
        ASSERT_TRUE(terminal->Wait_Until_Quiet());
        starts_before = Program_Starts();
        terminal->Type(key::enter);
    }
    // The program started again, with item n under the bar.
    ::testing::AssertionResult Menu_Back(int item) {
        if (!terminal->Wait_Until([&] { return Program_Starts() > starts_before; }))
            return ::testing::AssertionFailure() << "the program did not start again";
        if (!Shows("Leave")) return ::testing::AssertionFailure() << "the menu did not come back";
        if (!terminal->Wait_Until_Quiet()) return ::testing::AssertionFailure() << "the screen never settled";
        return Background_Becomes(main_left + 2, Main_Row(item), bar_background);
    }
    int starts_before = 0;
    bool Private_Directory_Gone() {
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
            if (entry.path().filename().string().rfind("vxrun.", 0) == 0) return false;
        return true;
    }
    void Leave() {
        terminal->Type(key::escape);
        ASSERT_TRUE(Shows("Exit Menu?"));
        terminal->Type(key::enter);
        EXPECT_EQ(Launcher_Exit(), 0);
    }
};

TEST_F(Session, CtrlCAndCtrlBackslashEndTheCommandOnly) {
    for (const char* key : {"\x03", "\x1c"}) {
        SCOPED_TRACE(key[0] == 3 ? "Ctrl-C" : "Ctrl-\\");
        Launch(Write(With_Directory("%Main,10,5\n"
                                    "Wait\n"
                                    " echo waiting\n"
                                    " sleep 30\n"
                                    " echo after > DIR/after\n"
                                    "Leave\n"
                                    " #exit\n",
                                    dir.Path())));
        Run_Item(1);
        ASSERT_TRUE(Shows("waiting"));
        ASSERT_TRUE(terminal->Wait_Until_Quiet());
        terminal->Type(key);
        ASSERT_TRUE(Menu_Back(1)) << "no pause after an interruption";
        EXPECT_FALSE(terminal->Wait_For("Press Enter", std::chrono::milliseconds(0)));
        EXPECT_FALSE(File_Exists(dir.Path() + "/after")) << "the rest of the item did not run";
        Leave();
        EXPECT_TRUE(Terminal_Restored());
        EXPECT_TRUE(Private_Directory_Gone());
        terminal.reset();
    }
}

// A failure is shown, named by the script and the item, until Enter;
// VXPAUSE=never brings the menu back at once.
TEST_F(Session, FailuresPauseUntilEnter) {
    const struct {
        const char* commands;
        const char* shown;
    } failures[] = {
        {" exit 5", "[Fail] ended with status 5."},
        {" for x in a b; do", "[Fail] ended with status 2."},
        {" nosuchmailer", "nosuchmailer: not found"},
        // Not a failure of the item, but what it exported is lost: the
        // message naming it stays until read.
        {" export BIG=\"$(head -c 132000 /dev/zero | tr '\\0' x)\"", "vxrun: BIG is too long to carry over"},
    };
    for (const auto& failure : failures) {
        for (bool pause : {true, false}) {
            SCOPED_TRACE(std::string(failure.commands) + (pause ? "" : ", VXPAUSE=never"));
            std::string script = std::string("%Main,10,5\nFail\n") + failure.commands + "\nLeave\n #exit\n";
            // Named from its directory: the line stays on one row under any TMPDIR.
            Write(script);
            Launch("menu.mnu", pause ? std::map<std::string, std::string>{}
                                     : std::map<std::string, std::string>{{"VXPAUSE", "never"}});
            Run_Item(1);
            if (pause) {
                ASSERT_TRUE(Shows(failure.shown));
                ASSERT_TRUE(Shows("Press Enter to return to the menu."));
                EXPECT_TRUE(Terminal_Restored());
                EXPECT_EQ(terminal->Screen_Text().find("/vxrun."), std::string::npos) << "no private path";
                ASSERT_TRUE(terminal->Wait_Until_Quiet());
                EXPECT_FALSE(terminal->Alternate_Screen()) << "the menu waits for Enter";
                terminal->Type(key::enter);
            }
            ASSERT_TRUE(Menu_Back(1));
            Leave();
            terminal.reset();
        }
    }
}

// An item that leaves the line raw and a mouse mode on: the pause after
// its failure reads a line, the menu comes back, and the terminal is as it
// was found when the session ends.
TEST_F(Session, AnItemsLineSettingsAndModesEndWithIt) {
    Write("%Main,10,5\nRaw\n stty raw -echo\n printf '\\033[?1000h'\n exit 4\nLeave\n #exit\n");
    Launch("menu.mnu");
    Run_Item(1);
    ASSERT_TRUE(Shows("Press Enter to return to the menu."));
    EXPECT_TRUE(Terminal_Restored()) << "during the pause";
    terminal->Type(key::enter);
    ASSERT_TRUE(Menu_Back(1));
    Leave();
    EXPECT_TRUE(Terminal_Restored());
}

// An item that leaves the line raw and succeeds (no pause): the next item
// finds the line as the session found it, and so does the end.
TEST_F(Session, TheNextItemFindsTheLineAsTheSessionFoundIt) {
    Write(
        With_Directory("%Main,10,5\n"
                       "Before\n stty -g > DIR/before\n"
                       "Raw\n stty raw -echo -isig\n"
                       "After\n stty -g > DIR/after\n"
                       "Leave\n #exit\n",
                       dir.Path()));
    Launch("menu.mnu");
    for (int item = 1; item <= 3; ++item) {
        SCOPED_TRACE(item);
        terminal->Type(key::home);
        Run_Item(item);
        ASSERT_TRUE(Menu_Back(item));
    }
    ASSERT_FALSE(Read_File(dir.Path() + "/before").empty());
    EXPECT_EQ(Read_File(dir.Path() + "/after"), Read_File(dir.Path() + "/before"));
    Leave();
    EXPECT_TRUE(Terminal_Restored());
}

// A SIGTERM to the terminal's processes while an item that made the line
// raw still runs: the session ends, with the line as it was found.
TEST_F(Session, TermDuringARawItemEndsTheSessionWithTheLineAsFound) {
    Write(With_Directory("%Main,10,5\nRaw\n stty raw -echo\n : > DIR/running\n sleep 30\nLeave\n #exit\n",
                         dir.Path()));
    Launch("menu.mnu");
    Run_Item(1);
    ASSERT_TRUE(terminal->Wait_Until([&] { return File_Exists(dir.Path() + "/running"); }));
    ASSERT_FALSE(terminal->Line_Mode_Restored()) << "the item has the line raw";
    terminal->Signal_Group(SIGTERM);
    EXPECT_EQ(Launcher_Exit(), 143);
    EXPECT_TRUE(Terminal_Restored());
}

// Ctrl-C and Ctrl-\ pressed again and again across the end of an item,
// while the program starts again: the menu comes back all the same.
TEST_F(Session, InterruptsAsAnItemEndsDoNotEndTheSession) {
    Write("%Main,10,5\nQuick\n true\nLeave\n #exit\n");
    Launch("menu.mnu");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Run_Item(1);
        for (int press = 0; press < 40; ++press) {
            terminal->Write_Input(press % 2 ? "\x1c" : "\x03");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(terminal->Wait_For_Exit(std::chrono::milliseconds(0)), -1) << "the launcher ended";
        ASSERT_TRUE(Menu_Back(1));
    }
    Leave();
}

// The items of the special slots: a function key's item is named by its
// title, and the last hot key of the nineteen runs its own item (which has
// no title), never the selected one, and the windows come back.
TEST_F(Session, SpecialItemsAreNamedByTheirOwnTitles) {
    std::string script = "%Main,10,5\nSelected\n exit 5\nLeave\n #exit\n#f10=Tenth\n exit 7\n";
    const std::string keys = "123456789ABCDEFGHIJ";
    for (char key : keys) script += "#key " + std::to_string(int(key)) + "\n exit " + (key == 'J' ? "6" : "9") + "\n";
    Write(script);
    Launch("menu.mnu");
    Run_Item(1);
    ASSERT_TRUE(Shows("vxrun: menu.mnu [Selected] ended with status 5."));
    terminal->Type(key::enter);
    ASSERT_TRUE(Menu_Back(1));
    starts_before = Program_Starts();
    terminal->Type(key::f10);
    ASSERT_TRUE(Shows("vxrun: menu.mnu [Tenth] ended with status 7."));
    terminal->Type(key::enter);
    ASSERT_TRUE(Menu_Back(1));
    starts_before = Program_Starts();
    terminal->Type("J");
    ASSERT_TRUE(Shows("vxrun: menu.mnu ended with status 6."));
    terminal->Type(key::enter);
    ASSERT_TRUE(Menu_Back(1));
    Leave();
}

// cd and export last for the next items, after an item that set t and the
// launcher's own names; VXENV does not carry over.
TEST_F(Session, DirectoryAndExportsCarryOverButNotTheLaunchersNames) {
    mkdir((dir.Path() + "/sub").c_str(), 0700);
    working_directory = dir.Path();
    Launch("menu.mnu");  // relative: it must still be found after the cd
    Write(With_Directory("%Main,10,5\n"
                         "Change\n"
                         " cd sub\n"
                         " export GREETING=hello VXENV=DIR/stolen\n"
                         " t=x\n"
                         "Look\n"
                         " pwd > DIR/where\n"
                         " echo \"$GREETING\" > DIR/greeting\n"
                         "Leave\n"
                         " #exit\n",
                         dir.Path()));
    terminal.reset();
    Launch("menu.mnu");
    Run_Item(1);
    ASSERT_TRUE(Menu_Back(1));
    terminal->Type(key::down);
    ASSERT_TRUE(Background_Becomes(main_left + 2, Main_Row(2), bar_background));
    terminal->Type(key::enter);
    ASSERT_TRUE(terminal->Wait_Until([&] { return Read_File(dir.Path() + "/greeting") == "hello\n"; }));
    EXPECT_EQ(Read_File(dir.Path() + "/where"), dir.Path() + "/sub\n");
    ASSERT_TRUE(Menu_Back(2));
    EXPECT_FALSE(File_Exists(dir.Path() + "/stolen")) << "the program wrote where the item said";
    Leave();
}

// A start from a directory whose path is far longer than the program's
// 80 characters, with a relative name, an include beside the script and an
// item that moves elsewhere.
TEST_F(Session, DeepDirectory) {
    std::string deep = dir.Path();
    for (int level = 0; level < 5; ++level) {
        deep += "/a-directory-with-a-long-name";
        mkdir(deep.c_str(), 0700);
    }
    dir.Write(deep.substr(dir.Path().size() + 1) + "/common.mnu", "Included\n echo included\n");
    dir.Write(deep.substr(dir.Path().size() + 1) + "/main.mnu",
              "%Main,10,5\nElsewhere\n cd /\n#include=common.mnu\nLeave\n #exit\n");
    working_directory = deep;
    Launch("main");
    ASSERT_TRUE(Shows("Included"));
    Run_Item(1);
    ASSERT_TRUE(Menu_Back(1));
    EXPECT_TRUE(terminal->Wait_For("Included", std::chrono::milliseconds(0)));
    terminal->Type(key::end);
    ASSERT_TRUE(Background_Becomes(main_left + 2, Main_Row(3), bar_background));
    terminal->Type(key::enter);
    EXPECT_EQ(Launcher_Exit(), 0);
}

// The login entry, started as login(1) starts a shell: no script on the
// command line, the profiles read first.
class Login : public Session {
protected:
    std::string home;
    std::map<std::string, std::string> environment;
    void SetUp() override {
        home = dir.Path() + "/home";
        mkdir(home.c_str(), 0700);
        environment = {{"VORLIX", Program_Path()}, {"TMPDIR", dir.Path()}, {"HOME", home},
                       {"XDG_CONFIG_HOME", home + "/.config"}, {"VXMENU", ""}, {"VXSYSDIR", dir.Path() + "/system"}};
        dir.Write("home/.profile", "export FROM_PROFILE=yes\nexit 3\n");
    }
    void Start_Login(const std::vector<std::string>& arguments = {}) {
        terminal = std::make_unique<Terminal>(80, 25);
        std::vector<std::string> argv = {"-vxrun"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        terminal->Start_Program(Launcher_Path() + "-login", argv, environment, home);
    }
};

TEST_F(Login, FindsTheUsersMenuAndReadsTheProfile) {
    mkdir((home + "/.config").c_str(), 0700);
    mkdir((home + "/.config/vorlix").c_str(), 0700);
    dir.Write("home/.config/vorlix/menu.mnu",
              "%Main,10,5\nProfile\n echo \"$FROM_PROFILE\" > " + home + "/seen\nLeave\n #exit\n");
    Start_Login();
    Run_Item(1);
    ASSERT_TRUE(terminal->Wait_Until([&] { return Read_File(home + "/seen") == "yes\n"; }))
        << "the profile's export reached the item";
    ASSERT_TRUE(Menu_Back(1));
    terminal.reset();

    // VXMENU names another.
    environment["VXMENU"] = Write("%Main,10,5\nOther menu\n true\nLeave\n #exit\n", "other.mnu");
    Start_Login();
    ASSERT_TRUE(Shows("Other menu"));
}

// What the profile exports chooses the menu and the edition: the German
// edition of this build, found on PATH, as an installed one would be.
TEST_F(Login, TheProfileChoosesTheMenuAndTheEdition) {
    std::string menu = Write("%Main,10,5\nProfile menu\n true\nLeave\n #exit\n", "other.mnu");
    dir.Write("home/.profile", "export VXMENU='" + menu + "' VXEDITION=vorlix-de\n");
    environment.erase("VORLIX");
    const char* path = std::getenv("PATH");
    environment["PATH"] = std::string(VX_BUILD_DIR) + ":" + (path ? path : "/usr/bin:/bin");
    Start_Login();
    ASSERT_TRUE(Shows("Profile menu"));
    EXPECT_TRUE(Shows("Deutsche Version"));
}

// A line of the site's settings that is not one is named, and the message
// stays until Enter: the menu would cover it at once.
TEST_F(Login, AWrongSiteSettingIsShownUntilEnter) {
    environment["VXMENU"] = Write("%Main,10,5\nSite menu\n true\nLeave\n #exit\n", "other.mnu");
    mkdir((dir.Path() + "/system").c_str(), 0700);
    dir.Write("system/vxrun.conf", "VXPAUSE = always\n");
    Start_Login();
    ASSERT_TRUE(Shows("Press Enter to start the menu."));
    // The message wraps where the directory is long: its rows read as one.
    std::string shown = terminal->Screen_Text();
    std::erase(shown, '\n');
    EXPECT_NE(shown.find("vxrun.conf: 1: not a setting of vxrun: VXPAUSE = always"), std::string::npos) << shown;
    EXPECT_FALSE(terminal->Wait_For("Site menu", std::chrono::milliseconds(300))) << "it waits";
    terminal->Type(key::enter);
    EXPECT_TRUE(Shows("Site menu"));
}

TEST_F(Login, WithoutAnyMenuTheMessageStaysUntilEnter) {
    Start_Login();
    ASSERT_TRUE(Shows("no menu script"));
    ASSERT_TRUE(Shows("Press Enter to leave."));
    EXPECT_EQ(terminal->Wait_For_Exit(std::chrono::milliseconds(300)), -1) << "it waits";
    terminal->Type(key::enter);
    EXPECT_EQ(Launcher_Exit(), 2);
}

TEST_F(Login, RefusesCommandsAndHelps) {
    Start_Login({"-c", "id"});
    EXPECT_EQ(Launcher_Exit(), 2);
    EXPECT_TRUE(Shows("-c is refused"));
    terminal.reset();
    terminal = std::make_unique<Terminal>(80, 25);
    terminal->Start({Launcher_Path(), "--help"}, {}, dir.Path());
    EXPECT_EQ(Launcher_Exit(), 0);
    EXPECT_TRUE(Shows("usage: vxrun"));
}

}  // namespace
