// Every example script loads: each examples/*.mnu found when the test runs,
// and the system menu, is started under the replay device, from its own
// folder as a supervisor would start it, and must reach its first screen
// and wait for the user there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/e2e/harness.h"

namespace {

namespace fs = std::filesystem;

const fs::path examples_folder = VX_SOURCE_DIR "/examples";

// The file names that "#include" and "#include_if_exist" lines of the
// scripts name: such files are parts of another script, loaded through it.
std::set<std::string> Included_Names(const std::vector<fs::path>& scripts) {
    std::set<std::string> names;
    for (const fs::path& script : scripts) {
        std::ifstream in(script);
        std::string line;
        while (std::getline(in, line)) {
            std::string word = line.substr(0, 8);
            std::transform(word.begin(), word.end(), word.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            std::string::size_type equals = line.find('=');
            if (word != "#include" || equals == std::string::npos) continue;
            std::string name = line.substr(equals + 1);
            name.erase(0, name.find_first_not_of(" \t"));
            name.erase(name.find_last_not_of(" \t\r;") + 1);
            if (!name.empty()) names.insert(fs::path(name).filename().string());
        }
    }
    return names;
}

struct Replay_Run {
    int exit_code;
    std::string replay_output, errors;
};

// The English edition on the script, under a replay that holds only a
// dump, with nothing of the test's own environment but PATH and HOME.
Replay_Run Run_Under_Replay(const fs::path& script, const Temp_Dir& dir) {
    std::string replay = dir.Write("only-dump.replay", "dump\n");
    std::string output = dir.Path() + "/replay-output.txt", errors = dir.Path() + "/errors.txt";
    std::vector<std::string> environment = {"LANG=C.UTF-8", "USER=tester", "t=" + dir.Path() + "/MENU.TMP",
                                            "VX_REPLAY=" + replay, "VX_REPLAY_OUT=" + output};
    for (const char* name : {"PATH", "HOME"})
        if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
    pid_t child = fork();
    if (child == 0) {
        int error_file = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (error_file < 0 || dup2(error_file, 2) < 0 || chdir(script.parent_path().c_str()) != 0) _exit(126);
        std::vector<char*> envp;
        for (std::string& entry : environment) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = Program_Path(), name = script.filename().string();
        char* argv[] = {program.data(), name.data(), nullptr};
        execve(argv[0], argv, envp.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return {Exit_Code(status), Read_File(output), Read_File(errors)};
}

TEST(Examples, EveryExampleScriptLoadsAndWaitsOnItsFirstScreen) {
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::directory_iterator(examples_folder))
        if (entry.path().extension() == ".mnu") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    ASSERT_FALSE(scripts.empty()) << "no scripts in " << examples_folder;
    scripts.push_back(VX_SOURCE_DIR "/launcher/menu.mnu");
    const std::set<std::string> included = Included_Names(scripts);

    for (const fs::path& script : scripts) {
        if (included.count(script.filename().string())) continue;
        SCOPED_TRACE(script.filename().string());
        Temp_Dir dir;
        Replay_Run run = Run_Under_Replay(script, dir);
        // 124: the replay ran out while the menu waited for the user.
        EXPECT_EQ(run.exit_code, 124) << run.errors;
        std::istringstream dump(run.replay_output);
        std::string heading, header_top;
        std::getline(dump, heading);
        std::getline(dump, header_top);
        EXPECT_EQ(heading.rfind("--- screen 80x25 ", 0), 0u) << run.replay_output;
        EXPECT_EQ(header_top.rfind("┌─", 0), 0u) << "the header's frame on the first row: " << header_top;
        EXPECT_TRUE(header_top.size() >= 3 && header_top.compare(header_top.size() - 3, 3, "┐") == 0)
            << header_top;
        EXPECT_FALSE(File_Exists(dir.Path() + "/MENU.BAT")) << "nothing was handed off";
    }
}

}  // namespace
