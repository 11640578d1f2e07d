// The contract with the launcher: finding and rewriting t, first start or
// re-entry, and the windows reopened from the hand-off batch file.
#include "core/handoff.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/spine.h"
#include "exec/test_exec.h"
#include "platform/device.h"

namespace {

// The host environment for one test: the names it sets or clears are put
// back afterwards, and the machine's block is built from it anew.
class Host_Environment {
public:
    ~Host_Environment() {
        for (const Saved& saved : saved_values)
            if (saved.present)
                setenv(saved.name.c_str(), saved.value.c_str(), 1);
            else
                unsetenv(saved.name.c_str());
    }
    void Set(const std::string& name, const std::string& value) {
        Save(name);
        setenv(name.c_str(), value.c_str(), 1);
    }
    void Clear(const std::string& name) {
        Save(name);
        unsetenv(name.c_str());
    }

private:
    struct Saved {
        std::string name;
        bool present;
        std::string value;
    };
    void Save(const std::string& name) {
        for (const Saved& saved : saved_values)
            if (saved.name == name) return;
        const char* value = std::getenv(name.c_str());
        saved_values.push_back({name, value != nullptr, value ? value : ""});
    }
    std::vector<Saved> saved_values;
};

// The value of the entry NAME= in the machine's environment block.
std::string Block_Value(const char* name) {
    std::string prefix = std::string(name) + "=";
    for (const char* entry = Platform_Environment_Block(); *entry; entry += std::strlen(entry) + 1)
        if (std::string(entry).rfind(prefix, 0) == 0) return entry + prefix.size();
    return "<none>";
}

class Enviroment_Test : public Vorlix_Test {
protected:
    Host_Environment host;
    Scratch_Directory scratch;
    std::string write_back;

    void SetUp() override {
        host.Clear("t");
        host.Clear("T");
        write_back = scratch.File("env");
        host.Set("VXENV", write_back);
        Vorlix_Test::SetUp();
        Reset_Handoff();
    }
    void TearDown() override { Reset_Handoff(); }

    // The machine started again with these variables in its environment.
    void Start_With(std::initializer_list<std::pair<const char*, std::string>> variables) {
        for (const auto& [name, value] : variables) host.Set(name, value);
        Start_Fake_Machine();
        Reset_Handoff();
    }
};

TEST_F(Enviroment_Test, FirstStartRewritesTheExtensionInPlace) {
    struct Case {
        const char* name;
        std::string value;
        std::string rewritten;
        bool beside;  // t names a file in the directory of the write-back file
    };
    const std::string here = scratch.path + "/";
    const std::string longest(79 - here.size() - 4, 'p');
    const Case cases[] = {
        {"t", "C:\\TEMP\\MENU.TMP", "C:\\TEMP\\MENU.BAT", false},
        {"t", here + "menu.bat", here + "menu.BAT", true},
        {"T", here + "MENU.tmp", here + "MENU.BAT", true},
        {"T", "/tmp/x/MENU.tmp", "/tmp/x/MENU.BAT", false},
        {"t", here + ".TMP", here + ".BAT", true},
        {"t", here + longest + ".TMP", here + longest + ".BAT", true},  // 79 characters
    };
    for (const Case& c : cases) {
        host.Clear("t");
        host.Clear("T");
        std::remove(write_back.c_str());
        Start_With({{c.name, c.value}, {"TMP", "/tmp/a.TMP"}, {"TEMP", "/tmp/b.TMP"}});
        EXPECT_EQ(Exit_Code_Of([] { Set_Up_Enviroment(); }), -1) << c.value;
        EXPECT_EQ(first_run, 1);
        EXPECT_EQ(env_start, Platform_Environment_Block());
        EXPECT_EQ(Block_Value(c.name), c.rewritten);
        EXPECT_EQ(Block_Value("TMP"), "/tmp/a.TMP");
        EXPECT_EQ(Block_Value("TEMP"), "/tmp/b.TMP");
        // The write-back file is only ever written inside the directory of t.
        if (c.beside)
            EXPECT_EQ(File_Bytes(write_back), std::string(c.name) + "=" + c.rewritten + "\n");
        else
            EXPECT_FALSE(File_Exists(write_back)) << c.value;
    }
}

TEST_F(Enviroment_Test, ValueEndingInUpperCaseTIsAReEntry) {
    const char* values[] = {"/tmp/x/MENU.BAT", "/tmp/x/MENU.TXT"};
    for (const char* value : values) {
        std::remove(write_back.c_str());
        Start_With({{"t", value}});
        first_run = 1;
        EXPECT_EQ(Exit_Code_Of([] { Set_Up_Enviroment(); }), -1) << value;
        EXPECT_EQ(first_run, 0) << value;
        EXPECT_EQ(Block_Value("t"), value);
        EXPECT_FALSE(File_Exists(write_back));
    }
}

TEST_F(Enviroment_Test, MissingOrImproperTIsFatal) {
    struct Case {
        const char* name;
        std::string value;
    };
    const Case cases[] = {
        {"TMP", "/tmp/a.TMP"},   // only look-alikes
        {"TEMP", "/tmp/b.TMP"},
        {"t", "MENU"},           // no extension
        {"t", "BAT"},
        {"t", "MENU.TM"},
        {"t", ""},
        // The restore reads at most 79 characters: a longer path would name
        // another file.
        {"t", std::string(76, 'p') + ".TMP"},
        {"t", std::string(200, 'p') + ".BAT"},
    };
    for (const Case& c : cases) {
        host.Clear("t");
        Start_With({{c.name, c.value}});
        EXPECT_EQ(Exit_Code_Of([] { Set_Up_Enviroment(); }), exit_stop) << c.name << "=" << c.value;
        EXPECT_NE(Machine_Error_Output().find(message[message_bad_t_variable]), std::string::npos);
        EXPECT_FALSE(File_Exists(write_back));
        host.Clear(c.name);
    }
}

// The re-entry: menus Main, Tools and Net, the items of F3 and F4, and
// window 0 of Main open as Set_Up_Screen leaves it before the restore.
class Restore_Test : public Exec_Test {
protected:
    Menu* tools = nullptr;
    Menu* net = nullptr;
    void SetUp() override {
        Exec_Test::SetUp();
        Build_Tree();
    }
    void Build_Tree() {
        tools = tree.Make_Menu("Tools", {"-Line", "Edit", "Net"});
        net = tree.Make_Menu("Net", {"Ping", "Mail"});
        main_menu->next_menu = tools;
        tools->next_menu = net;
        Test_Tree::Item_Number(main_menu, 2)->first_line = Lines({"#logout", "%Tools"});
        Test_Tree::Item_Number(tools, 3)->first_line = Lines({"%net"});
        tree.Special(3)->first_line = Lines({"echo f3"});
        tree.Special(4)->first_line = Lines({"%Tools"});
        first_run = 0;
    }
    // A hand-off batch file with this window path, ending right after it
    // unless more follows.
    void Write_Path(const std::string& path, const std::string& rest = "") {
        Write_File(handoff, "@REM   Temporary file for Vorlix :" + path + rest);
    }
    static std::string Stack() {
        std::string stack;
        for (int slot = 0; win_index != 255 && slot <= win_index; ++slot)
            stack += std::string(Win[slot].menu->label) + ":" + std::to_string(Win[slot].item->number) + "/" +
                     std::to_string(Win[slot].chosen_via) + " ";
        return stack;
    }
};

TEST_F(Restore_Test, ReopensTheRecordedWindowsAndDeletesTheFile) {
    struct Case {
        const char* path;
        const char* rest;
        const char* stack;
    };
    const Case cases[] = {
        // As written after F3 in the third window.
        {"BJCJAN", "\r\necho f3\r\n", "Main:2/10 Tools:3/10 Net:1/14 "},
        {"BJCJ", "", "Main:2/10 Tools:3/10 Net:1/0 "},
        {"AJ", "\r\necho run\r\n", "Main:1/10 "},
        {"AN", "", "Main:1/14 "},             // F3 run from the first window
        {"AO", "", "Main:1/15 Tools:2/0 "},   // F4 opened a submenu
        {"ZJ", "", "Main:1/10 "},             // no item 26: the first choosable one
        {"@J", "", "Main:1/10 "},             // item 0: likewise
        {"BJA", "", "Main:2/10 Tools:2/0 "},  // a separator ends the restore
        {"B@", "", "Main:2/0 "},              // codes outside 10 to 40
        {"Bi", "", "Main:2/0 "},
        {"Bh", "", "Main:2/40 "},             // a hot key without an item
        {"", "", "Main:1/0 "},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        Prepare();
        Build_Tree();
        Write_Path(c.path, c.rest);
        Restore_Windows();
        EXPECT_EQ(Stack(), c.stack) << c.path;
        EXPECT_EQ(current_menu, Win[win_index].menu) << c.path;
        EXPECT_FALSE(File_Exists(handoff)) << c.path;
    }
}

TEST_F(Restore_Test, MenuThatNoLongerExistsEndsTheRestoreThere) {
    tools->next_menu = nullptr;  // Net is gone from the script
    Write_Path("BJCJ", "\r\necho x\r\n");
    Fake_Key(' ');
    Restore_Windows();
    EXPECT_EQ(Stack(), "Main:2/10 Tools:3/10 ");
    EXPECT_FALSE(File_Exists(handoff));
    // The key went to the error box that named the missing menu.
    EXPECT_EQ(Exit_Code_Of([] { Pause_Until_Serious_Action(); }), fake_input_ended);
}

TEST_F(Restore_Test, NoreturnOpensNothingButStillDeletesTheFile) {
    do_return = 0;
    Write_Path("BJCJ");
    Restore_Windows();
    EXPECT_EQ(Stack(), "Main:1/0 ");
    EXPECT_FALSE(File_Exists(handoff));
}

TEST_F(Restore_Test, AnyFileNamedByTIsReadAndDeleted) {
    // A value ending in .TXT counts as a re-entry: its file is a path.
    handoff = scratch.File("NOTES.TXT");
    Use_Environment({});
    Write_Path("BJ");
    Restore_Windows();
    EXPECT_EQ(Stack(), "Main:2/10 Tools:2/0 ");
    EXPECT_FALSE(File_Exists(handoff));
}

TEST_F(Restore_Test, MissingFileOrMissingTRestoresNothing) {
    Restore_Windows();
    EXPECT_EQ(Stack(), "Main:1/0 ");
    Use_Block({"PATH=/bin"});
    Write_Path("BJ");
    Restore_Windows();
    EXPECT_EQ(Stack(), "Main:1/0 ");
    EXPECT_TRUE(File_Exists(handoff));
}

}  // namespace

// The hand-off names the item that was run in the write-back file, after
// the entries handed back before it: the launcher names the item's shell
// after it.
class Item_Title_Test : public Exec_Test {
protected:
    Host_Environment host;
    std::string write_back = scratch.File("env");
    void SetUp() override {
        // The write-back file is written only inside the directory of t.
        host.Set("t", scratch.File("MENU.TMP"));
        host.Set("VXENV", write_back);
        Exec_Test::SetUp();
    }
};

TEST_F(Item_Title_Test, HandOffWritesTheTitleOfTheItemRun) {
    const std::string t_entry = "t=" + scratch.File("MENU.BAT");
    Platform_Environment_Write_Back(t_entry.c_str());
    EXPECT_EQ(Run({"echo x"}), 0);
    EXPECT_EQ(File_Bytes(write_back), t_entry + "\nVXITEM=Run\nVXPATH=Run\n");
    std::remove(write_back.c_str());
    Start_Fake_Machine();
    Prepare();
    host.Set("VXENV", write_back);
    EXPECT_EQ(Run({"echo x", "#exit"}), 2);
    EXPECT_EQ(File_Bytes(write_back), "VXITEM=Run\nVXPATH=Run\n");
}

TEST_F(Item_Title_Test, FunctionKeyItemIsNamedAfterAPrompt) {
    // A prompt's window leaves the menu's selected item current; the item
    // run is the F3 item all the same.
    Item* mail = tree.Function_Key(3, "Mail");
    mail->first_line = Lines({"#ask X,Who", "echo %X%"});
    current_item = mail;
    Win[win_index].chosen_via = chosen_via_special_item + 3;
    Type("a");
    Press(key_enter);
    EXPECT_EQ(Exit_Code_Of([] { Execute_Item(); }), 0);
    EXPECT_EQ(File_Bytes(write_back), "VXITEM=Mail\nVXPATH=Mail\n");
}
