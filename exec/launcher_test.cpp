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
#include <filesystem>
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
        // The edition and the audit setting of the environment the tests
        // run in never reach the launcher.
        std::string command = "cd '" + (directory.empty() ? scratch.path : directory) +
                              "' && env -u VXEDITION -u VXLOG VORLIX='" + stub + "' VXSTUB_PLAN='" +
                              scratch.File("plan") + "' VXSTUB_LOG='" + scratch.File("log") + "' TMPDIR='" +
                              scratch.File("tmp") + "' " + Own_Homes() + environment + " " + shell + " '" + launcher + "' " +
                              arguments + " < /dev/null > out 2> errors";
        int status = std::system(command.c_str());
        errors = File_Bytes(scratch.File("errors"));
        output = File_Bytes(scratch.File("out"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // The user's and the system's directories are the scratch directory's,
    // never the host's: the system directory holds what System_Menu wrote.
    std::string Own_Homes() const {
        return "HOME='" + scratch.File("home") + "' XDG_CONFIG_HOME='" + scratch.File("config") + "' VXSYSDIR='" +
               scratch.File("system") + "' VXMENU= VXPAUSE= ";
    }
    void System_File(const std::string& name, const std::string& text) {
        mkdir(scratch.File("system").c_str(), 0700);
        Write_File(scratch.File("system/" + name), text);
    }
    // A copy of the launcher in bin/ of the scratch directory, as an install
    // puts it, with the stand-in beside it under the editions' names; its
    // system configuration directory, when given, is put into its marked line.
    void Install_Launcher(const std::string& sysconfdir = "") {
        mkdir(scratch.File("bin").c_str(), 0700);
        std::string text = File_Bytes(Source_Root() + "/launcher/vxrun");
        if (!sysconfdir.empty()) {
            std::size_t line = text.find("\nvxrun_sysconfdir=") + 1;
            text.replace(line, text.find('\n', line) - line, "vxrun_sysconfdir='" + sysconfdir + "'");
        }
        launcher = scratch.File("bin/vxrun");
        Write_File(launcher, text);
        for (const char* edition : {"vorlix", "vorlix-de", "vorlix-fr"}) {
            std::string stub = scratch.File(std::string("bin/") + edition);
            Write_File(stub, File_Bytes(Source_Root() + "/tests/launcher/stub_vorlix"));
            chmod(stub.c_str(), 0755);
        }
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
    // In TMPDIR while t fits the program's 79 characters, else in /tmp.
    std::string place = scratch.File("tmp/vxrun.");
    if (place.size() + 6 + std::string("/MENU.TMP").size() > 79) place = "/tmp/vxrun.";
    EXPECT_EQ(directory.rfind(place, 0), 0u) << directory;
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
    // A report that names a line of the script points to its check, after it.
    std::size_t hint = errors.find(" --check ");
    ASSERT_NE(hint, std::string::npos) << errors;
    EXPECT_GT(hint, errors.find("  line - 4"));
    EXPECT_NE(errors.find("lists every problem of the script.", hint), std::string::npos);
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
    // No program beside the launcher, none on a PATH that holds only the
    // shell and the tools the launcher itself takes.
    mkdir(scratch.File("tools").c_str(), 0755);
    for (const char* tool : {"sh", "rm", "mktemp", "ln", "stty", "tput"}) {
        std::string target = std::string("/usr/bin/") + tool;
        if (access(target.c_str(), X_OK) != 0) target = std::string("/bin/") + tool;
        ASSERT_EQ(symlink(target.c_str(), scratch.File(std::string("tools/") + tool).c_str()), 0) << tool;
    }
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
        EXPECT_EQ(errors.find("/dev/fd"), std::string::npos) << errors;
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

    // The record then names every variable: one the environment holds
    // already takes no more room for being named again, and an item that
    // changes nothing loses nothing (a stack of 2 MiB: the environment has
    // room for about 350 000 bytes, and holds 240 000).
    shell = "sh -c 'ulimit -s 2048; v=$(printf %060000d 0); export V1=$v V2=$v V3=$v V4=$v; exec sh \"$0\" \"$@\"'";
    Forget_Starts();
    EXPECT_EQ(Launch({"0 true", "0 true", "1"}, "menu.mnu", "VXSTUB_SHOW=V4"), 0);
    EXPECT_EQ(errors, "");
    EXPECT_NE(Start_Log(3).find("\nV4=000"), std::string::npos) << Start_Log(3).substr(0, 300);
}

// What an exec cannot take is left out of the next start and named: one
// entry longer than an exec takes, and what would make the environment too
// large for the program; the session goes on, and cleans up at its end.
TEST_F(Launcher_Test, WhatCannotBeCarriedIsLeftOutAndNamed) {
    EXPECT_EQ(Launch({"0 export BIG=\"$(printf %0132000d 0)\" SMALL=kept", "0 touch after", "1"},
                     "menu.mnu", "VXSTUB_SHOW='SMALL BIG'"),
              0);
    EXPECT_EQ(Starts(), 3) << errors;
    EXPECT_NE(errors.find("vxrun: BIG is too long to carry over"), std::string::npos) << errors;
    EXPECT_NE(Start_Log(2).find("SMALL=kept\nBIG=(unset)\n"), std::string::npos) << Start_Log(2);
    EXPECT_TRUE(File_Exists(scratch.File("after")));
    EXPECT_TRUE(Cleaned_Up());

    // An exec takes a quarter of the stack limit: with a stack of 1 MiB the
    // environment holds a few entries of 30 000 bytes, not eight.
    shell = "sh -c 'ulimit -s 1024; exec sh \"$0\" \"$@\"'";
    Forget_Starts();
    EXPECT_EQ(Launch({"0 v=$(printf %029990d 0)|for i in 1 2 3 4 5 6 7 8; do export V$i=$v; done", "0 touch again",
                      "1"},
                     "menu.mnu", "VXSTUB_SHOW='V1'"),
              0);
    EXPECT_EQ(Starts(), 3) << errors;
    EXPECT_NE(errors.find("vxrun: V8 does not fit into the environment"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("vxrun: V1 does not fit"), std::string::npos) << errors;
    EXPECT_NE(Start_Log(2).find("\nV1=000"), std::string::npos);
    EXPECT_TRUE(File_Exists(scratch.File("again")));
    EXPECT_TRUE(Cleaned_Up());
}

// The record is written whatever the item did to its shell: noclobber,
// aliases for the record's own words, a PATH without the launcher's
// commands; and the launcher's own commands still find theirs.
TEST_F(Launcher_Test, TheRecordAndTheLauncherDoNotDependOnTheItemsShell) {
    mkdir(scratch.File("sub").c_str(), 0700);
    EXPECT_EQ(Launch({"0 set -C|cd sub|export A=1|alias vxrun_record=: vxrun_signalled=: command=false cd=false",
                      "0 export PATH=/nonexistent B=2", "0 export C=3", "1"},
                     "menu.mnu", "VXSTUB_SHOW='A B C'"),
              0);
    EXPECT_NE(Start_Log(2).find("pwd=" + scratch.File("sub")), std::string::npos) << Log();
    EXPECT_NE(Start_Log(2).find("A=1\n"), std::string::npos) << Log();
    EXPECT_NE(Start_Log(3).find("B=2\n"), std::string::npos) << Log();
    EXPECT_NE(Start_Log(4).find("C=3\n"), std::string::npos) << Log();
    EXPECT_EQ(errors, "");
    EXPECT_TRUE(Cleaned_Up()) << "removed without rm on PATH";
}

// An item that removes the launcher's private directory gets a new one,
// with the windows' line handed on; one that exports the replay device's
// variables does not hand them to the program.
TEST_F(Launcher_Test, ItemsCannotTakeTheLaunchersDirectoryOrTheReplayDevice) {
    EXPECT_EQ(Launch({"0 rm -rf \"$(dirname \"$(readlink /proc/$$/fd/9)\")\"", "0 export VX_REPLAY=/etc/passwd "
                      "VX_REPLAY_OUT=/tmp/out", "1"},
                     "menu.mnu", "VXSTUB_SHOW='VX_REPLAY VX_REPLAY_OUT'"),
              0);
    ASSERT_EQ(Starts(), 3) << errors;
    EXPECT_NE(Start_Log(2).find("found @REM   Temporary file for Vorlix :AJ"), std::string::npos) << Log();
    EXPECT_NE(Start_Log(2).find("/MENU.BAT "), std::string::npos) << Log();
    EXPECT_NE(Start_Log(3).find("VX_REPLAY=(unset)\nVX_REPLAY_OUT=(unset)\n"), std::string::npos) << Log();
    EXPECT_TRUE(Cleaned_Up());
    // The directory the session ended with is gone too.
    std::string last = Start_Log(3);
    std::size_t from = last.find(" t=") + 3;
    EXPECT_FALSE(File_Exists(last.substr(from, last.find("/MENU.", from) - from))) << last;
}

// The program starts with INT and QUIT ignored; when it dies of one all the
// same, the menu comes back, unless it does so again and again.
TEST_F(Launcher_Test, TheProgramIsSafeFromInterrupts) {
    EXPECT_EQ(Launch({"0 true", "130", "131", "0 touch ran", "1"}, "menu.mnu", "VXSTUB_SIGNALS=1"), 0);
    EXPECT_EQ(Starts(), 5);
    EXPECT_NE(Start_Log(1).find("ignored=6\n"), std::string::npos) << Log();
    EXPECT_NE(Start_Log(3).find("ignored=6\n"), std::string::npos) << Log();
    EXPECT_TRUE(File_Exists(scratch.File("ran")));
    Forget_Starts();
    EXPECT_EQ(Launch({"130", "131", "130", "1"}), 130);
    EXPECT_EQ(Starts(), 3);
    EXPECT_TRUE(Cleaned_Up());
}

// The program died of a hangup, and another reaches the whole group while
// the launcher cleans up (a login shell passes its own on): the private
// directory is removed all the same. The rm found first on PATH sends it
// when it removes the directory of a session that ran.
TEST_F(Launcher_Test, ASecondHangupDoesNotStopTheCleanUp) {
    mkdir(scratch.File("hup").c_str(), 0700);
    Write_File(scratch.File("hup/rm"), "#!/bin/sh\n[ -e \"$2/report\" ] && kill -HUP 0\nexec /bin/rm \"$@\"\n");
    chmod(scratch.File("hup/rm").c_str(), 0755);
    shell = "setsid sh";
    EXPECT_EQ(Launch({"129"}, "menu.mnu", "PATH='" + scratch.File("hup") + "':\"$PATH\""), 129);
    EXPECT_FALSE(File_Exists(Private_Directory())) << Log();
    EXPECT_TRUE(Cleaned_Up());
}

// A record cut short (the item's shell died while writing it) is ignored
// whole, never applied in part; an unset lasts for every item after; a t
// handed back outside the private directory is never run.
TEST_F(Launcher_Test, ARecordIsTakenWholeOrNotAtAll) {
    mkdir(scratch.File("sub").c_str(), 0700);
    EXPECT_EQ(Launch({"0 cd sub|export A=\"$(printf %0600d 0)\" B=1|ulimit -f 1", "1"}, "menu.mnu",
                     "VXSTUB_SHOW='A B'"),
              0);
    EXPECT_NE(Start_Log(2).find("pwd=" + scratch.path + " "), std::string::npos) << Start_Log(2);
    EXPECT_NE(Start_Log(2).find("A=(unset)\nB=(unset)\n"), std::string::npos) << Start_Log(2);

    Forget_Starts();
    EXPECT_EQ(Launch({"0 export X=1", "0 unset X", "0 true", "0 echo \"${X-unset}\" > seen", "1"}, "menu.mnu",
                     "VXSTUB_SHOW=X"),
              0);
    EXPECT_NE(Start_Log(2).find("X=1\n"), std::string::npos) << Log();
    for (int start : {3, 4, 5}) EXPECT_NE(Start_Log(start).find("X=(unset)\n"), std::string::npos) << Log();
    EXPECT_EQ(File_Bytes(scratch.File("seen")), "unset\n");

    std::string victim = scratch.File("victim.BAT");
    Forget_Starts();
    EXPECT_EQ(Launch({"astray", "1"}, "menu.mnu", "VXSTUB_VICTIM='" + victim + "'"), 0);
    EXPECT_EQ(Starts(), 2);
    EXPECT_FALSE(File_Exists(scratch.File("HIT")));
    EXPECT_TRUE(Cleaned_Up());
}

// Each record is written over the one before it: a shorter one is taken
// up to its own end, and one cut short is not taken although the file
// still ends with an earlier item's whole record.
TEST_F(Launcher_Test, ARecordOverALongerOneIsTakenUpToItsOwnEnd) {
    mkdir(scratch.File("sub").c_str(), 0700);
    mkdir(scratch.File("other").c_str(), 0700);
    EXPECT_EQ(Launch({"0 cd sub|export A=\"$(printf %0600d 0)\" B=1", "0 cd ../other|unset B|export A=short",
                      "0 cd ..|export A=\"$(printf %0600d 1)\" B=2|ulimit -f 1", "1"},
                     "menu.mnu", "VXSTUB_SHOW='A B'"),
              0);
    EXPECT_NE(Start_Log(2).find("pwd=" + scratch.File("sub") + " "), std::string::npos) << Start_Log(2);
    for (int start : {3, 4}) {
        EXPECT_NE(Start_Log(start).find("pwd=" + scratch.File("other") + " "), std::string::npos)
            << Start_Log(start);
        EXPECT_NE(Start_Log(start).find("A=short\nB=(unset)\n"), std::string::npos) << Start_Log(start);
    }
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
    EXPECT_EQ(Launch({"1"}, "", "VXMENU='" + scratch.File("mine") + "'"), 0);
    EXPECT_NE(Log().find("/s/mine.mnu t="), std::string::npos) << Log();
    EXPECT_NE(Log().find("script readable"), std::string::npos) << Log();
    Forget_Starts();
    EXPECT_EQ(Launch({"1"}, "", "VXMENU='" + scratch.File("missing") + "'"), 2);
    EXPECT_NE(errors.find("VXMENU names no menu script"), std::string::npos) << errors;
    EXPECT_EQ(Starts(), 0);
    Write_File(scratch.File("config/vorlix/menu.mnu"), "");
    Forget_Starts();
    EXPECT_EQ(Launch({"1"}, ""), 0);
    EXPECT_NE(Log().find("script readable"), std::string::npos) << Log();
    EXPECT_NE(Log().find("/s/menu.mnu t="), std::string::npos) << Log();
    // Without one of the user's own, the system's: the one in the directory
    // the setting names.
    std::remove(scratch.File("config/vorlix/menu.mnu").c_str());
    System_File("menu.mnu", "");
    Forget_Starts();
    EXPECT_EQ(Launch({"1"}, ""), 0);
    EXPECT_NE(Log().find("script readable"), std::string::npos) << Log();
    EXPECT_NE(Log().find(" pwd=" + scratch.path), std::string::npos) << Log();
    std::remove(scratch.File("system/menu.mnu").c_str());
    Forget_Starts();
    EXPECT_EQ(Launch({"1"}, ""), 2);
    EXPECT_NE(errors.find("no menu script"), std::string::npos) << errors;
    EXPECT_NE(errors.find(scratch.File("system/menu.mnu")), std::string::npos) << errors;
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

// What decides the menu and the edition: the command line, then the
// environment (after a login's profiles), then the site's vxrun.conf, then
// the user's own menu and the system's.
TEST_F(Launcher_Test, ProfilesAndTheSiteSettingsChooseTheMenuAndTheEdition) {
    Install_Launcher();
    mkdir(scratch.File("home").c_str(), 0700);
    Write_File(scratch.File("site.mnu"), "");
    Write_File(scratch.File("mine.mnu"), "");
    Write_File(scratch.File("given.mnu"), "");
    System_File("vxrun.conf", "# the site's defaults\n  VXMENU='" + scratch.File("site.mnu") +
                                  "'\nVXEDITION=\"vorlix-de\"\r\nVXPAUSE=always\nPATH=/tmp\nnonsense\n"
                                  "VXPAUSE VXLOG=x\n");
    const std::string show = "VORLIX= VXSTUB_SHOW='0 PATH VXMENU VXEDITION' ";
    const struct {
        std::string arguments, environment, profile;
        const char *program, *script;
    } cases[] = {
        {"", "", "", "/bin/vorlix-de", "/s/site.mnu"},
        {"", "VXMENU=mine VXEDITION=vorlix-fr", "", "/bin/vorlix-fr", "/s/mine.mnu"},
        {"given", "VXMENU=mine", "", "/bin/vorlix-de", "/s/given.mnu"},
        {"--login", "", "export VXMENU=../mine.mnu VXEDITION=vorlix-fr\ncd /\n", "/bin/vorlix-fr", "/s/mine.mnu"},
        {"--login", "VXEDITION=vorlix-fr", "unset VXEDITION\n", "/bin/vorlix-de", "/s/site.mnu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + " " + c.environment + " " + c.profile);
        Write_File(scratch.File("home/.profile"), c.profile);
        directory = c.arguments == "--login" ? scratch.File("home") : "";
        Forget_Starts();
        EXPECT_EQ(Launch({"0 exit 0", "1"}, c.arguments, show + c.environment), 0) << errors;
        std::string first = Start_Log(1);
        EXPECT_NE(first.find("\n0=" + scratch.path + c.program + "\n"), std::string::npos) << first;
        EXPECT_NE(first.find(std::string(c.script) + " t="), std::string::npos) << first;
        EXPECT_NE(first.find("script readable"), std::string::npos) << first;
        EXPECT_NE(errors.find("vxrun.conf: 5: not a setting of vxrun: PATH=/tmp\n"), std::string::npos) << errors;
        EXPECT_NE(errors.find("vxrun.conf: 6: not a setting of vxrun: nonsense\n"), std::string::npos) << errors;
        // A name is a setting's name as a whole, never a command to run.
        EXPECT_NE(errors.find("vxrun.conf: 7: not a setting of vxrun: VXPAUSE VXLOG=x\n"), std::string::npos)
            << errors;
        // Defaults are the launcher's: the items and the program do not see
        // them, and VXPAUSE=always paused after the item that succeeded.
        EXPECT_EQ(first.find("PATH=/tmp"), std::string::npos) << first;
        EXPECT_EQ(first.find("VXMENU=" + scratch.File("site.mnu")), std::string::npos) << first;
        EXPECT_EQ(errors.find("ended with status"), std::string::npos) << errors;
    }
}

// An installation's own configuration directory: its system menu and its
// settings are found there, before /etc/vorlix.
TEST_F(Launcher_Test, AnInstallationFindsItsOwnSystemDirectory) {
    Install_Launcher(scratch.File("prefix/etc"));
    mkdir(scratch.File("prefix").c_str(), 0700);
    mkdir(scratch.File("prefix/etc").c_str(), 0700);
    mkdir(scratch.File("prefix/etc/vorlix").c_str(), 0700);
    Write_File(scratch.File("prefix/etc/vorlix/menu.mnu"), "");
    Write_File(scratch.File("prefix/etc/vorlix/vxrun.conf"), "VXEDITION=vorlix-fr\n");
    EXPECT_EQ(Launch({"1"}, "", "VXSYSDIR= VORLIX= VXSTUB_SHOW=0"), 0) << errors;
    EXPECT_NE(Log().find("\n0=" + scratch.File("bin/vorlix-fr") + "\n"), std::string::npos) << Log();
    EXPECT_NE(Log().find("script readable"), std::string::npos) << Log();
    EXPECT_EQ(errors, "");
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
    // The directories are made in the scratch directory, or, when its own
    // path is already too long for them, in one of the test's own in /tmp.
    std::string base = scratch.File("t");
    std::string short_base = "/tmp/vxtest.XXXXXX";
    if (base.size() >= 56u) {
        if (!mkdtemp(short_base.data())) FAIL() << "no directory in /tmp";
        base = short_base + "/t";
    }
    for (std::size_t length : {56u, 57u, 58u}) {
        SCOPED_TRACE(length);
        std::string tmpdir = base + std::string(length - base.size(), 'x');
        mkdir(tmpdir.c_str(), 0700);
        Forget_Starts();
        EXPECT_EQ(Launch({"1"}, "m", "TMPDIR='" + tmpdir + "'"), 0);
        std::string t = Log().substr(Log().find(" t=") + 3);
        t = t.substr(0, t.find(' '));
        EXPECT_LE(t.size(), 79u) << t;
        EXPECT_EQ(t.rfind(tmpdir + "/vxrun.", 0) == 0, length <= 57) << t;
        EXPECT_EQ(t.rfind("/tmp/vxrun.", 0) == 0, length > 57) << t;
    }
    if (base != scratch.File("t")) std::filesystem::remove_all(short_base);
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
    // The site's vxrun.conf holds over what the user's environment says.
    System_File("vxrun.conf", "VXLOG='syslog:" + log.path + "'\n");
    Forget_Starts();
    EXPECT_EQ(Launch({"0 true", "1"}, "menu.mnu", "VXLOG=none"), 0) << errors;
    EXPECT_NE(log.Next(10000).find(" status=0"), std::string::npos);
}

}  // namespace
