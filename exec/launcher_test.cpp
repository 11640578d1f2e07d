// The launcher loop: launcher/vxrun run with a stand-in for the menu
// program (tests/launcher/stub_vorlix) that follows a plan of exit codes
// and hand-off files and logs what every start was given.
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
    std::string errors;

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
        std::string command = "cd '" + scratch.path + "' && env VORLIX='" + stub + "' VXSTUB_PLAN='" +
                              scratch.File("plan") + "' VXSTUB_LOG='" + scratch.File("log") + "' TMPDIR='" +
                              scratch.File("tmp") + "' " + environment + " sh '" + Source_Root() +
                              "/launcher/vxrun' " + arguments + " > out 2> errors";
        int status = std::system(command.c_str());
        errors = File_Bytes(scratch.File("errors"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Log() const { return File_Bytes(scratch.File("log")); }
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

TEST_F(Launcher_Test, RunsTheHandOffInItsOwnShellAndStartsAgain) {
    EXPECT_EQ(Launch({"0 mkdir sub|cd sub|export ITEM=one|echo ran > ran.txt", "0 echo again > again.txt", "1"}),
              0);
    std::string directory = Private_Directory();
    EXPECT_EQ(directory.rfind(scratch.File("tmp/vxrun."), 0), 0u) << directory;
    std::string dev_null = "stdout=/dev/null";
    EXPECT_EQ(Log(),
              "start 1: args=" + scratch.path + "/menu.mnu color t=" + directory + "/MENU.TMP " + dev_null + " pwd=" + scratch.path +
                  " item=\n"
                  "start 2: args=" + scratch.path + "/menu.mnu color t=" + directory + "/MENU.BAT " + dev_null + " pwd=" +
                  scratch.path + "/sub item=one\n"
                  "found @REM   Temporary file for Vorlix :AJ\n"
                  "start 3: args=" + scratch.path + "/menu.mnu color t=" + directory + "/MENU.BAT " + dev_null + " pwd=" +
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
        std::remove(scratch.File("log").c_str());
        std::remove(scratch.File("log.count").c_str());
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
    EXPECT_EQ(Launch({"1"}, "menu.mnu", "VXEDITION=../x"), 2);
    // No VORLIX, an edition that exists nowhere.
    std::string command = "cd '" + scratch.path + "' && env -u VORLIX PATH=/usr/bin:/bin VXEDITION=vorlix-zz sh '" +
                          Source_Root() + "/launcher/vxrun' menu.mnu 2> errors";
    int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 127);
}

}  // namespace
