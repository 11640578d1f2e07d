// What the tests of item execution share: a scratch directory for the
// hand-off batch file, an environment block of the test's own, items built
// from lines, and a first window to run them from.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "core/handoff.h"
#include "exec/interpreter.h"
#include "exec/variables.h"
#include "input/events.h"
#include "input/test_input.h"
#include "platform/platform.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/tree.h"

// A directory of the test's own, removed with its files at the end; in
// /tmp when TMPDIR is too long for the paths of at most 79 characters
// that the program takes.
class Scratch_Directory {
public:
    Scratch_Directory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vxtest.XXXXXX";
        if (pattern.size() > longest_pattern) pattern = "/tmp/vxtest.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (mkdtemp(name.data())) path = name.data();
    }
    ~Scratch_Directory() { Remove_Tree(path); }
    Scratch_Directory(const Scratch_Directory&) = delete;
    Scratch_Directory& operator=(const Scratch_Directory&) = delete;

    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string path;

private:
    // The longest pattern taken from TMPDIR: the tests' paths beneath it
    // stay within the 79 characters.
    static constexpr std::size_t longest_pattern = 40;

    static void Remove_Tree(const std::string& directory) {
        if (directory.empty()) return;
        if (DIR* listing = opendir(directory.c_str())) {
            while (dirent* entry = readdir(listing)) {
                std::string name = entry->d_name;
                if (name == "." || name == "..") continue;
                std::string full = directory + "/" + name;
                struct stat info {};
                if (lstat(full.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
                    Remove_Tree(full);
                else
                    unlink(full.c_str());
            }
            closedir(listing);
        }
        rmdir(directory.c_str());
    }
};

inline bool File_Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

inline std::string File_Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void Write_File(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file << bytes;
}

// Every row of the screen, one line each.
inline std::string Screen_Text() {
    std::string all;
    for (std::uint8_t row = 0; row <= max_screen_y; ++row) all += Screen_Row(row) + "\n";
    return all;
}

inline bool On_Screen(const std::string& text) { return Screen_Text().find(text) != std::string::npos; }

// The hand-off batch file's first line for a window path.
inline std::string First_Line(const std::string& path) {
    return std::string("@REM   Temporary file for Vorlix :") + path + "\r\n";
}

// A machine with a first window "Main" open (item 1 "Run" selected), an
// environment whose t names a file in a scratch directory, and the helpers
// to run an item of given lines and read what it left.
class Exec_Test : public Vorlix_Test {
protected:
    Test_Tree tree;
    Scratch_Directory scratch;
    Menu* main_menu = nullptr;
    std::string handoff;

    void SetUp() override {
        Vorlix_Test::SetUp();
        Prepare();
    }
    // Everything after the start of the machine, for a test that starts
    // one of another size.
    void Prepare() {
        Reset_Handoff();
        Get_Video_Info("");
        Set_Up_Mouse();
        show_time = 0;
        handoff = scratch.File("MENU.BAT");
        Use_Environment({});
        main_menu = tree.Make_Menu("Main", {"Run", "Other", "Third"}, 2, 4);
        first_menu = main_menu;
        win_index = empty_stack;
        ASSERT_EQ(Windowfy_Menu(main_menu), 1);
        Display_Menu(nullptr);
        Select(current_item);
    }
    void TearDown() override {
        Release_Variables();
        Reset_Handoff();
    }

    // t and the given entries.
    void Use_Environment(std::initializer_list<std::string> entries) {
        std::vector<std::string> all{"t=" + handoff};
        all.insert(all.end(), entries.begin(), entries.end());
        Use_Block(all);
    }
    void Use_Block(const std::vector<std::string>& entries) {
        block.clear();
        for (const std::string& entry : entries) {
            block.insert(block.end(), entry.begin(), entry.end());
            block.push_back(0);
        }
        block.push_back(0);
        block.push_back(0);
        env_start = block.data();
    }

    // A chain of lines, in order.
    Linked_Text* Lines(std::initializer_list<const char*> texts) {
        Linked_Text* first = nullptr;
        Linked_Text* last = nullptr;
        for (const char* text : texts) {
            last = tree.Line(text, last);
            if (!first) first = last;
        }
        return first;
    }

    // Runs the selected item of the top window with these lines, as the
    // main loop does for Enter; the exit code, or -1 when it returned.
    int Run(std::initializer_list<const char*> texts) {
        current_item->first_line = Lines(texts);
        Win[win_index].item = current_item;
        Win[win_index].chosen_via = chosen_via_own_item;
        return Exit_Code_Of([] { Execute_Item(); });
    }

    // The hand-off batch file after its first line ("<absent>" when none).
    std::string Body() const {
        if (!File_Exists(handoff)) return "<absent>";
        std::string bytes = File_Bytes(handoff);
        std::size_t end = bytes.find("\r\n");
        return end == std::string::npos ? bytes : bytes.substr(end + 2);
    }

private:
    std::vector<char> block;
};
