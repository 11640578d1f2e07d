// The launcher loop: launcher/vxrun run with a stand-in for the menu
// program (tests/launcher/stub_vorlix) that follows a plan of exit codes
// and hand-off files and logs what every start was given. The items'
// commands run in the launcher's child shell; what they change, and how
// they fail, is what these tests look at.
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "exec/test_exec.h"

namespace {

// The root of the source tree.
std::string Source_Root() { return VX_SOURCE_DIR; }

class Launcher_Test : public ::testing::Test {
protected:
    Scratch_Directory scratch;
    std::string errors, output;
    // How the launcher is started: its interpreter, and its name.
    std::string shell = "sh";
    std::string launcher = Source_Root() + "/launcher/vxrun";
    std::string directory;  // where it starts: the scratch directory unless set

    // Runs vxrun in the scratch directory with the plan; its exit code.
    int Launch(const std::vector<std::string>& plan, const std::string& arguments = "menu.mnu color",
               const std::string& environment = "") {
        std::string steps;
        for (const std::string& step : plan) steps += step + "\n";
        Write_File(scratch.File("plan"), steps);
        std::string stub = scratch.File("stub");
        Write_File(stub, File_Bytes(Source_Root() + "/tests/launcher/stub_vorlix"));
        chmod(stub.c_str(), 0755);
        mkdir(scratch.File("tmp").c_str(), 0700);
        std::string command = "cd '" + (directory.empty() ? scratch.path : directory) + "' && env VORLIX='" + stub + "' VXSTUB_PLAN='" +
                              scratch.File("plan") + "' VXSTUB_LOG='" + scratch.File("log") + "' TMPDIR='" +
                              scratch.File("tmp") + "' " + environment + " " + shell + " '" + launcher + "' " +
                              arguments + " < /dev/null > out 2> errors";
        int status = std::system(command.c_str());
        errors = File_Bytes(scratch.File("errors"));
        output = File_Bytes(scratch.File("out"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return File_Bytes(scratch.File("log")); }
    int Starts() const { return std::atoi(File_Bytes(scratch.File("log.count")).c_str()); }
    // What start n of the program logged, up to the next start.
    std::string Start_Log(int n) const {
        std::string log = Log();
        std::size_t from = log.find("start " + std::to_string(n) + ":");
        if (from == std::string::npos) return "";
        std::size_t to = log.find("start " + std::to_string(n + 1) + ":", from);
        return log.substr(from, to == std::string::npos ? std::string::npos : to - from);
    }
    void Forget_Starts() {
        std::remove(scratch.File("log").c_str());
        std::remove(scratch.File("log.count").c_str());
    }
    // The launcher's private directory is gone.
    bool Cleaned_Up() const {
        std::string listing = scratch.File("tmp");
        DIR* directory = opendir(listing.c_str());
        if (!directory) return false;
        bool empty = true;
        while (dirent* entry = readdir(directory))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") empty = false;
        closedir(directory);
        return empty;
    }
    std::string Private_Directory() const {
        std::string log = Log();
        std::size_t start = log.find(" t=") + 3;
        std::size_t end = log.find("/MENU.", start);
        return log.substr(start, end - start);
    }
};

TEST_F(Launcher_Test, RunsTheHandOffInAChildShellCarriesItsStateAndStartsAgain) {
    EXPECT_EQ(Launch({"0 mkdir sub|cd sub|export ITEM=one|echo ran > ran.txt", "0 echo again > again.txt", "1"}),
              0);
    std::string directory = Private_Directory();
    EXPECT_EQ(directory.rfind(scratch.File("tmp/vxrun."), 0), 0u) << directory;
    std::string dev_null = "stdout=/dev/null";
    EXPECT_EQ(Log(),
              "start 1: args=" + directory + "/s/menu.mnu color t=" + directory + "/MENU.TMP " + dev_null + " pwd=" + scratch.path +
                  " item=\n"
                  "start 2: args=" + directory + "/s/menu.mnu color t=" + directory + "/MENU.BAT " + dev_null + " pwd=" +
                  scratch.path + "/sub item=one\n"
                  "found @REM   Temporary file for Vorlix :AJ\n"
                  "start 3: args=" + directory + "/s/menu.mnu color t=" + directory + "/MENU.BAT " + dev_null + " pwd=" +
                  scratch.path + "/sub item=one\n"
                  "found @REM   Temporary file for Vorlix :AJ\n");
    EXPECT_EQ(File_Bytes(scratch.File("sub/ran.txt")), "ran\n");  // no CR reached sh
    EXPECT_TRUE(File_Exists(scratch.File("sub/again.txt")));
    EXPECT_TRUE(Cleaned_Up());
    EXPECT_EQ(errors, "");
}

TEST_F(Launcher_Test, ExitCodesOfTheProgramDecideWhatFollows) {
    struct Case {
        std::vector<std::string> plan;
        int vxrun_code;
        int starts;
    };
    const Case cases[] = {
        {{"1"}, 0, 1},                      // the user left
        {{"2 echo bye > bye.txt"}, 0, 1},   // the last hand-off of the session
        {{"fatal"}, 1, 1},                  // a fatal error is passed on
        {{"0 true", "7"}, 7, 2},            // anything else too
        {{"3", "0 true", "3", "1"}, 0, 4},  // a restart, then more
    };
    for (const Case& c : cases) {
        Forget_Starts();
        EXPECT_EQ(Launch(c.plan), c.vxrun_code) << c.plan[0];
        EXPECT_EQ(File_Bytes(scratch.File("log.count")), std::to_string(c.starts) + "\n") << c.plan[0];
        EXPECT_TRUE(Cleaned_Up()) << c.plan[0];
    }
    EXPECT_TRUE(File_Exists(scratch.File("bye.txt")));
}

TEST_F(Launcher_Test, FatalReportReachesTheCaller) {
    EXPECT_EQ(Launch({"fatal"}), 1);
    EXPECT_NE(errors.find("Syntax Error."), std::string::npos);
}

TEST_F(Launcher_Test, RestartBeginsColdWithAFreshT) {
    EXPECT_EQ(Launch({"0 true", "3", "1"}), 0);
    std::string log = Log();
    // The third start is a first start again: its t ends in .TMP.
    std::size_t third = log.find("start 3:");
    ASSERT_NE(third, std::string::npos);
    EXPECT_NE(log.find("/MENU.TMP", third), std::string::npos) << log;
}

TEST_F(Launcher_Test, HandedBackEntryIsReadNeverRun) {
    EXPECT_EQ(Launch({"evil", "1"}), 0);
    EXPECT_FALSE(File_Exists(scratch.File("HIT")));
    EXPECT_NE(Log().find("$(touch HIT).BAT"), std::string::npos) << Log();
}

TEST_F(Launcher_Test, WrongUseAndMissingProgram) {
    EXPECT_EQ(Launch({"1"}, ""), 2);
    EXPECT_NE(errors.find("usage"), std::string::npos);
}

// VXEDITION names an edition by its program or by its short name, and the
// program is found beside the launcher; a name of neither kind is refused
// with the list of the editions, and an edition found nowhere is 127.
TEST_F(Launcher_Test, EditionsByProgramOrShortName) {
    mkdir(scratch.File("bin").c_str(), 0755);
    launcher = scratch.File("bin/vxrun");
    Write_File(launcher, File_Bytes(Source_Root() + "/launcher/vxrun"));
    const struct {
        const char* setting;
        const char* program;  // null: refused
    } cases[] = {
        {"", "vorlix"},
        {"en", "vorlix"},
        {"vorlix", "vorlix"},
        {"de", "vorlix-de"},
        {"vorlix-de", "vorlix-de"},
        {"pt-br", "vorlix-pt-br"},
        {"no", "vorlix-no"},
        {"vorlix-zz", nullptr},
        {"DE", nullptr},
        {"../x", nullptr},
        {"vorlix-de/../../x", nullptr},
        {"sh", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        Forget_Starts();
        std::string program = c.program ? scratch.File(std::string("bin/") + c.program) : "";
        if (c.program) {
            Write_File(program, File_Bytes(Source_Root() + "/tests/launcher/stub_vorlix"));
            chmod(program.c_str(), 0755);
        }
        std::string environment = std::string("VORLIX= PATH=/usr/bin:/bin VXEDITION='") + c.setting + "'";
        if (c.program) {
            EXPECT_EQ(Launch({"1"}, "menu.mnu", environment), 0) << errors;
            EXPECT_EQ(Starts(), 1);
            std::remove(program.c_str());
        } else {
            EXPECT_EQ(Launch({"1"}, "menu.mnu", environment), 2);
            EXPECT_EQ(Starts(), 0);
            EXPECT_NE(errors.find("VXEDITION names no edition: " + std::string(c.setting) + " "), std::string::npos)
                << errors;
            EXPECT_NE(errors.find(" en pt-br fr nl de da cs sv no"), std::string::npos) << errors;
            EXPECT_NE(errors.find(" vorlix vorlix-pt-br "), std::string::npos) << errors;
        }
    }
    // No program beside the launcher, none on a PATH that holds only sh
    // (the launcher looks for the program before it needs anything else).
    mkdir(scratch.File("tools").c_str(), 0755);
    ASSERT_EQ(symlink("/bin/sh", scratch.File("tools/sh").c_str()), 0);
    EXPECT_EQ(Launch({"1"}, "menu.mnu", "VORLIX= PATH='" + scratch.File("tools") + "' VXEDITION=fr"), 127);
    EXPECT_NE(errors.find("no menu program vorlix-fr found"), std::string::npos) << errors;
}


// Whatever an item's commands do, the menu comes back: the failure is
// named by the script and the item, never by the launcher's own files,
// and nothing of the launcher's state changes.
TEST_F(Launcher_Test, AnItemEndsOnlyItself) {
    const struct {
        const char* commands;
        const char* shown;  // in the launcher's errors
    } cases[] = {
        {"exit 5", "menu.mnu [Step 1] ended with status 5."},
        {"for x in a b; do", "menu.mnu [Step 1] ended with status 2."},
        {"if true; then echo", "menu.mnu [Step 1] ended with status 2."},
        {"echo $((1/0))", "division by zero"},
        {"nosuchmailer", "nosuchmailer: not found"},
        {"t=x", ""},
        {"for t in 1 2 3; do :; done|export t=/etc/passwd T=x", ""},
        {"vxrun_dir=/|vxrun_code=0|VXENV=/|export vxrun_dir", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commands);
        Forget_Starts();
        EXPECT_EQ(Launch({std::string("0 ") + c.commands, "1"}), 0);
        ASSERT_EQ(Starts(), 2) << errors;
        std::string directory = Private_Directory();
        EXPECT_NE(Start_Log(2).find(" t=" + directory + "/MENU.BAT "), std::string::npos) << Log();
        EXPECT_NE(errors.find(c.shown), std::string::npos) << errors;
        EXPECT_EQ(errors.find(directory), std::string::npos) << errors;
        EXPECT_TRUE(Cleaned_Up());
    }
    // The item's own lines are counted, from 1: the typed values'
    // assignments that lead the file are not among them.
    Forget_Starts();
    Launch({"0 true|true|nosuchmailer", "1"});
    EXPECT_NE(errors.find("menu.mnu [Step 1]: 3: "), std::string::npos) << errors;
    Forget_Starts();
    Launch({"0 VXASK_1='a b'|VXASK_2='it'\\''s'|printf '%s+%s\\n' \"${VXASK_1}\" \"${VXASK_2}\" > typed|nosuchmailer",
            "1"});
    EXPECT_EQ(File_Bytes(scratch.File("typed")), "a b+it's\n");
    EXPECT_NE(errors.find("menu.mnu [Step 1]: 2: "), std::string::npos) << errors;
}

TEST_F(Launcher_Test, PauseFollowsVXPAUSE) {
    const struct {
        const char* setting;
        const char* commands;
        bool shown;
    } cases[] = {
        {"", "exit 3", true},
        {"", "true", false},
        {"VXPAUSE=never", "exit 3", false},
        {"VXPAUSE=always", "exit 3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + c.commands);
        Forget_Starts();
        EXPECT_EQ(Launch({std::string("0 ") + c.commands, "1"}, "menu.mnu", c.setting), 0);
        EXPECT_EQ(errors.find("ended with status 3") != std::string::npos, c.shown) << errors;
    }
}

// cd, export and unset carry over to the next start and the next item; the
// launcher's own names, and a state never recorded, do not.
TEST_F(Launcher_Test, StateCarriesOverButNotTheLaunchersOwnNames) {
    mkdir(scratch.File("sub").c_str(), 0700);
    std::string show = "VXSTUB_SHOW='A B GONE KEPT VXENV VXASK_1 VXEDITION SHLVL' GONE=1 KEPT=1";
    EXPECT_EQ(Launch({"0 cd sub|export A=\"$(printf 'two\\nlines\\n.')\" B=\"it's \\\\ here\"|unset GONE|"
                      "export VXENV=/etc/shadow VORLIX=/bin/false VXEDITION=vorlix-zz VXASK_1=typed SHLVL=9",
                      "0 export KEPT=2|kill -9 $$", "0 export KEPT=3|exec true", "1"},
                     "menu.mnu", show),
              0);
    std::string second = Start_Log(2), last = Start_Log(4);
    std::string directory = Private_Directory();
    EXPECT_NE(second.find("pwd=" + scratch.File("sub")), std::string::npos) << second;
    EXPECT_NE(second.find("A=two\nlines\n.\n"), std::string::npos) << second;
    EXPECT_NE(second.find("B=it's \\ here\n"), std::string::npos) << second;
    EXPECT_NE(second.find("GONE=(unset)\n"), std::string::npos) << second;
    EXPECT_NE(second.find("VXENV=" + directory + "/env\n"), std::string::npos) << second;
    EXPECT_NE(second.find("VXASK_1=(unset)\n"), std::string::npos) << second;
    EXPECT_NE(second.find("VXEDITION=(unset)\n"), std::string::npos) << second;
    EXPECT_EQ(second.find("SHLVL=9"), std::string::npos) << second;
    // Killed, or replaced by exec: what the item changed is lost.
    EXPECT_NE(last.find("KEPT=1\n"), std::string::npos) << last;
    EXPECT_NE(last.find("pwd=" + scratch.File("sub")), std::string::npos) << last;
    EXPECT_EQ(Starts(), 4) << "VORLIX kept its value";
}

// t and VXENV are the program's: the items never see them, and the program
// has them back at its next start.
TEST_F(Launcher_Test, ItemsSeeNeitherTNorVXENV) {
    EXPECT_EQ(Launch({"0 echo \"${t-none} ${VXENV-none}\" > seen", "1"}, "menu.mnu", "VXSTUB_SHOW=VXENV"), 0);
    EXPECT_EQ(File_Bytes(scratch.File("seen")), "none none\n");
    EXPECT_NE(Start_Log(2).find("/MENU.BAT "), std::string::npos) << Log();
    EXPECT_NE(Start_Log(2).find("VXENV=" + Private_Directory() + "/env\n"), std::string::npos) << Log();
}

// An environment too large to hand to the child whole (one entry of Linux
// holds 128 KiB, and the variable alone takes almost that): every variable is
// recorded, and a change still carries over.
TEST_F(Launcher_Test, HugeEnvironmentStillCarriesChanges) {
    EXPECT_EQ(Launch({"0 export A=changed", "1"}, "menu.mnu",
                     "BIG=" + std::string(129000, 'x') + " A=before VXSTUB_SHOW=A"),
              0);
    EXPECT_NE(Start_Log(2).find("A=changed\n"), std::string::npos) << Start_Log(2).substr(0, 300);
}

// Functions an item defines, and the shell settings it changes, do not
// change what is recorded.
TEST_F(Launcher_Test, ItemsFunctionsAndSettingsDoNotMisleadTheRecord) {
    mkdir(scratch.File("sub").c_str(), 0700);
    EXPECT_EQ(Launch({"0 cd sub|cd() { :; }|printf() { :; }|kill() { :; }|export A=1|set -eux -o noglob|IFS=x",
                      "1"},
                     "menu.mnu", "VXSTUB_SHOW=A"),
              0);
    EXPECT_NE(Start_Log(2).find("pwd=" + scratch.File("sub")), std::string::npos) << Log();
    EXPECT_NE(Start_Log(2).find("A=1\n"), std::string::npos) << Log();
}

// A signal ends the item's commands there; the state it reached carries
// over all the same.
TEST_F(Launcher_Test, SignalledItemRecordsItsState) {
    mkdir(scratch.File("sub").c_str(), 0700);
    for (const char* name : {"INT", "QUIT", "TERM", "HUP"}) {
        SCOPED_TRACE(name);
        Forget_Starts();
        std::string signal = name;
        EXPECT_EQ(Launch({"0 cd sub|export A=" + signal + "|kill -s " + signal + " $$|touch never", "1"}, "menu.mnu",
                         "VXSTUB_SHOW=A"),
                  0);
        EXPECT_NE(Start_Log(2).find("A=" + signal + "\n"), std::string::npos) << Log();
        EXPECT_NE(Start_Log(2).find("pwd=" + scratch.File("sub")), std::string::npos) << Log();
        EXPECT_FALSE(File_Exists(scratch.File("sub/never")));
        EXPECT_TRUE(Cleaned_Up());
    }
}

// The launcher and the items' shell: dash, bash, busybox sh and mksh, each
// as the launcher's interpreter and as the sh on PATH.
TEST_F(Launcher_Test, EveryShellCarriesTheSameState) {
    mkdir(scratch.File("sub").c_str(), 0700);
    mkdir(scratch.File("bin").c_str(), 0700);
    const struct {
        const char* name;
        const char* program;
        const char* arguments;
    } shells[] = {{"dash", "/bin/dash", ""}, {"bash", "/bin/bash", ""},
                  {"busybox", "/bin/busybox", "sh"}, {"mksh", "/bin/mksh", ""}};
    for (const auto& one : shells) {
        SCOPED_TRACE(one.name);
        if (!File_Exists(one.program)) continue;
        std::string sh = scratch.File("bin/sh");
        std::remove(sh.c_str());
        Write_File(sh, std::string("#!/bin/sh\nexec ") + one.program + " " + one.arguments + " \"$@\"\n");
        chmod(sh.c_str(), 0755);
        shell = std::string(one.program) + " " + one.arguments;
        Forget_Starts();
        EXPECT_EQ(Launch({"0 cd sub|export A='x  y' B=\"$(printf 'a\\nb')\"|unset GONE|exit 4", "1"}, "menu.mnu",
                         "PATH='" + scratch.File("bin") + ":/usr/bin:/bin' VXSTUB_SHOW='A B GONE' GONE=1"),
                  0);
        std::string second = Start_Log(2);
        EXPECT_NE(second.find("pwd=" + scratch.File("sub")), std::string::npos) << second << errors;
        EXPECT_NE(second.find("A=x  y\nB=a\nb\nGONE=(unset)\n"), std::string::npos) << second << errors;
        EXPECT_NE(errors.find("ended with status 4"), std::string::npos) << errors;
    }
}

TEST_F(Launcher_Test, OptionsAndRefusedCommands) {
    EXPECT_EQ(Launch({"1"}, "--version"), 0);
    EXPECT_EQ(output, "vxrun 1.73.0\n");
    EXPECT_EQ(Launch({"1"}, "--help"), 0);
    EXPECT_NE(output.find("usage: vxrun"), std::string::npos);
    EXPECT_EQ(errors, "");
    // As ssh, scp and su -c start a login shell: refused, nothing started.
    for (const char* arguments : {"-c 'cat /etc/passwd'", "--login -c id", "-lc id", "--nonsense"}) {
        SCOPED_TRACE(arguments);
        Forget_Starts();
        EXPECT_EQ(Launch({"1"}, arguments), 2);
        EXPECT_EQ(Starts(), 0);
        EXPECT_NE(errors.find("vxrun: "), std::string::npos);
    }
    EXPECT_NE(errors.find("unknown option --nonsense"), std::string::npos);
    // "--" ends the options: a script whose name begins with "-".
    Write_File(scratch.File("-x.mnu"), "");
    Forget_Starts();
    EXPECT_EQ(Launch({"1"}, "-- -x"), 0);
    EXPECT_NE(Log().find("/s/-x.mnu t="), std::string::npos) << Log();
}

// Without a script: $VXMENU, else the user's own menu, else the system's.
TEST_F(Launcher_Test, DefaultScript) {
    mkdir(scratch.File("config").c_str(), 0700);
    mkdir(scratch.File("config/vorlix").c_str(), 0700);
    mkdir(scratch.File("home").c_str(), 0700);
    Write_File(scratch.File("mine.mnu"), "");
    std::string homes = "HOME='" + scratch.File("home") + "' XDG_CONFIG_HOME='" + scratch.File("config") + "' ";
    EXPECT_EQ(Launch({"1"}, "", homes + "VXMENU='" + scratch.File("mine") + "'"), 0);
    EXPECT_NE(Log().find("/s/mine.mnu t="), std::string::npos) << Log();
    EXPECT_NE(Log().find("script readable"), std::string::npos) << Log();
    Forget_Starts();
    EXPECT_EQ(Launch({"1"}, "", homes + "VXMENU='" + scratch.File("missing") + "'"), 2);
    EXPECT_NE(errors.find("VXMENU names no menu script"), std::string::npos) << errors;
    EXPECT_EQ(Starts(), 0);
    Write_File(scratch.File("config/vorlix/menu.mnu"), "");
    Forget_Starts();
    EXPECT_EQ(Launch({"1"}, "", homes), 0);
    EXPECT_NE(Log().find("script readable"), std::string::npos) << Log();
    EXPECT_NE(Log().find("/s/menu.mnu t="), std::string::npos) << Log();
    if (File_Exists("/etc/vorlix/menu.mnu")) GTEST_SKIP() << "this machine has a system menu";
    std::remove(scratch.File("config/vorlix/menu.mnu").c_str());
    Forget_Starts();
    EXPECT_EQ(Launch({"1"}, "", homes), 2);
    EXPECT_NE(errors.find("no menu script"), std::string::npos) << errors;
}

// A login start reads the profiles in a child shell: what they set carries
// over, and neither exit, exec nor a vxrun started again in them ends the
// session.
TEST_F(Launcher_Test, LoginStartReadsTheProfilesInAChild) {
    mkdir(scratch.File("home").c_str(), 0700);
    mkdir(scratch.File("home/work").c_str(), 0700);
    Write_File(scratch.File("menu.mnu"), "");
    directory = scratch.File("home");  // as login(1) starts it
    const struct {
        std::string profile;
        const char* shown;
    } cases[] = {
        {"export FROM_PROFILE=yes\ncd work\nexit 3\n", "FROM_PROFILE=yes\n"},
        {"export FROM_PROFILE=again\ncd work\nexec sh '" + launcher + "' ../menu.mnu\n", "FROM_PROFILE=again\n"},
        {"export FROM_PROFILE=twice\ncd work\nsh '" + launcher + "' ../menu.mnu\n", "FROM_PROFILE=twice\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        Write_File(scratch.File("home/.profile"), c.profile);
        Forget_Starts();
        EXPECT_EQ(Launch({"1"}, "--login ../menu.mnu", "HOME='" + scratch.File("home") + "' VXSTUB_SHOW=FROM_PROFILE"),
                  0)
            << errors;
        EXPECT_EQ(Starts(), 1);
        EXPECT_NE(Log().find(c.shown), std::string::npos) << Log();
        EXPECT_NE(Log().find("pwd=" + scratch.File("home/work")), std::string::npos) << Log();
        EXPECT_TRUE(Cleaned_Up());
    }
}

// In login use a fatal error starts the menu again cold, a few times.
TEST_F(Launcher_Test, LoginStartSurvivesFatalErrors) {
    std::string home = "HOME='" + scratch.path + "'";
    EXPECT_EQ(Launch({"fatal", "0 true", "fatal", "1"}, "--login menu.mnu", home), 0);
    EXPECT_EQ(Starts(), 4);
    EXPECT_NE(Start_Log(2).find("/MENU.TMP "), std::string::npos) << "a cold start";
    Forget_Starts();
    EXPECT_EQ(Launch({"fatal", "fatal", "fatal", "1"}, "--login menu.mnu", home), 1);
    EXPECT_EQ(Starts(), 3);
    EXPECT_NE(errors.find("failed 3 times"), std::string::npos) << errors;
    // The login entry always acts as a login shell.
    Forget_Starts();
    launcher = Source_Root() + "/launcher/vxrun-login";
    EXPECT_EQ(Launch({"fatal", "1"}, "menu.mnu", home), 0);
    EXPECT_EQ(Starts(), 2);
}

// The report names the script as the user gave it, not the link the
// program was given.
TEST_F(Launcher_Test, ReportNamesTheScriptAsGiven) {
    mkdir(scratch.File("sub").c_str(), 0700);
    Write_File(scratch.File("sub/menu.mnu"), "");
    EXPECT_EQ(Launch({"fatal"}, "./sub/menu"), 1);
    EXPECT_NE(errors.find("  file - ./sub/menu.mnu\n"), std::string::npos) << errors;
    EXPECT_EQ(errors.find(Private_Directory()), std::string::npos) << errors;
}

// However deep the start directory, the program is given a short name that
// still names the script after an item has changed the directory.
TEST_F(Launcher_Test, DeepDirectory) {
    std::string deep = scratch.path;
    for (int level = 0; level < 6; ++level) {
        deep += "/a-directory-with-a-long-name";
        mkdir(deep.c_str(), 0700);
    }
    Write_File(deep + "/main.mnu", "");
    directory = deep;
    EXPECT_EQ(Launch({"0 cd /", "1"}, "main"), 0);
    for (int start : {1, 2}) {
        std::string log = Start_Log(start);
        SCOPED_TRACE(log);
        std::string name = log.substr(log.find("args=") + 5);
        name = name.substr(0, name.find(' '));
        EXPECT_LT(name.size(), 80u);
        EXPECT_NE(log.find("script readable"), std::string::npos);
    }
    EXPECT_NE(Start_Log(2).find("pwd=/ "), std::string::npos);
}

// The private directory goes into TMPDIR while t still fits the program's
// 79 characters, else into /tmp.
TEST_F(Launcher_Test, TmpdirLengthBoundary) {
    for (std::size_t length : {56u, 57u, 58u}) {
        SCOPED_TRACE(length);
        std::string tmpdir = scratch.File("t");
        tmpdir += std::string(length - tmpdir.size(), 'x');
        mkdir(tmpdir.c_str(), 0700);
        Forget_Starts();
        EXPECT_EQ(Launch({"1"}, "m", "TMPDIR='" + tmpdir + "'"), 0);
        std::string t = Log().substr(Log().find(" t=") + 3);
        t = t.substr(0, t.find(' '));
        EXPECT_LE(t.size(), 79u) << t;
        EXPECT_EQ(t.rfind(tmpdir + "/vxrun.", 0) == 0, length <= 57) << t;
        EXPECT_EQ(t.rfind("/tmp/vxrun.", 0) == 0, length > 57) << t;
    }
}

// Only the launcher's own files are removed, whatever t was set to.
TEST_F(Launcher_Test, RemovesOnlyItsOwnFiles) {
    std::string victim = scratch.File("victim.BAT");
    Write_File(victim, "keep");
    EXPECT_EQ(Launch({"0 t='" + victim + "'|export t", "2 t='" + victim + "'", "elsewhere"}, "menu.mnu",
                     "VXSTUB_VICTIM='" + victim + "'"),
              0);
    EXPECT_EQ(File_Bytes(victim), "keep");
    Forget_Starts();
    EXPECT_EQ(Launch({"elsewhere"}, "menu.mnu", "VXSTUB_VICTIM='" + victim + "'"), 0);
    EXPECT_EQ(File_Bytes(victim), "keep");
    EXPECT_TRUE(Cleaned_Up());
}
// A Unix datagram socket of the test's own, as a syslog daemon listens on:
// in TMPDIR when its path fits a socket's name, else in /tmp.
class Log_Socket {
public:
    explicit Log_Socket(const std::string& directory) {
        path = directory + "/syslog.socket";
        sockaddr_un address{};
        if (path.size() >= sizeof address.sun_path) {
            char pattern[] = "/tmp/vxlog.XXXXXX";
            if (!mkdtemp(pattern)) return;
            own_directory = pattern;
            path = own_directory + "/syslog.socket";
        }
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        descriptor = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (descriptor >= 0 && bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(descriptor);
            descriptor = -1;
        }
    }
    ~Log_Socket() {
        if (descriptor >= 0) close(descriptor);
        unlink(path.c_str());
        if (!own_directory.empty()) rmdir(own_directory.c_str());
    }
    Log_Socket(const Log_Socket&) = delete;
    Log_Socket& operator=(const Log_Socket&) = delete;

    // The next message, or "" when none comes within the time.
    std::string Next(int milliseconds) const {
        pollfd waiting{descriptor, POLLIN, 0};
        if (poll(&waiting, 1, milliseconds) != 1) return "";
        char message[4096];
        ssize_t length = recv(descriptor, message, sizeof message, 0);
        return length > 0 ? std::string(message, static_cast<std::size_t>(length)) : "";
    }
    std::string path;
    int descriptor = -1;

private:
    std::string own_directory;
};

// The audit trail: with VXLOG=syslog, one line for each item run goes to
// syslog through logger(1), here with logger's own socket option to a
// socket of the test's own: the account, the terminal, the script, the
// titles that led to the item, quoted, and its status; never what was
// typed into a prompt, and an item cannot turn it off.
TEST_F(Launcher_Test, AuditTrailLogsEachItemRun) {
    if (access("/usr/bin/logger", X_OK) != 0) GTEST_SKIP() << "no logger(1) in /usr/bin";
    Log_Socket log(scratch.path);
    ASSERT_GE(log.descriptor, 0) << log.path;
    Write_File(scratch.File("menu.mnu"), "");
    const passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    char* real = realpath(scratch.path.c_str(), nullptr);
    ASSERT_NE(real, nullptr);
    std::string script = std::string(real) + "/menu.mnu";
    std::free(real);
    std::string environment =
        "VXLOG='syslog:" + log.path + "' VXSTUB_PATH='Office > Say \"hi\" \\ now'";
    EXPECT_EQ(Launch({"0 VXASK_1='s3cret'|echo \"$VXASK_1\" > typed|export VXLOG=", "0 exit 4", "1"}, "menu.mnu",
                     environment),
              0)
        << errors;
    EXPECT_EQ(File_Bytes(scratch.File("typed")), "s3cret\n");
    const char* statuses[] = {"0", "4"};
    for (const char* status : statuses) {
        SCOPED_TRACE(status);
        std::string line = log.Next(10000);
        // authpriv.info: 10 * 8 + 6.
        EXPECT_EQ(line.rfind("<86>", 0), 0u) << line;
        EXPECT_NE(line.find(" vxrun"), std::string::npos) << line;
        EXPECT_NE(line.find(std::string("user=") + account->pw_name + " tty=none script=\"" + script +
                            "\" item=\"Office > Say \\\"hi\\\" \\\\ now\" status=" + status),
                  std::string::npos)
            << line;
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
    }
    // Leaving the menu runs no item: nothing more.
    EXPECT_EQ(log.Next(300), "");
    // Without the setting nothing is logged.
    Forget_Starts();
    EXPECT_EQ(Launch({"0 true", "1"}, "menu.mnu", "VXLOG="), 0);
    EXPECT_EQ(log.Next(300), "");
    // A login start takes the setting from the profiles.
    mkdir(scratch.File("home").c_str(), 0700);
    Write_File(scratch.File("home/.profile"), "export VXLOG='syslog:" + log.path + "'\n");
    Forget_Starts();
    EXPECT_EQ(Launch({"0 true", "1"}, "--login menu.mnu", "VXLOG= HOME='" + scratch.File("home") + "'"), 0) << errors;
    EXPECT_NE(log.Next(10000).find(" status=0"), std::string::npos);
}

}  // namespace
