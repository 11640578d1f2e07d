// The item interpreter: line codes, the walk over an item's lines, the
// submenu lines, "#exit", the variable limit and the event left behind.
#include "exec/interpreter.h"

#include <string>

#include "core/messages.h"
#include "exec/test_exec.h"
#include "platform/device.h"

namespace {

// The codes stand as numbers: this table pins the line codes themselves,
// so a constant given another value fails it.
TEST(What_To_Do, FirstMatchingKeywordGivesTheLineCode) {
    struct Case {
        const char* line;
        std::uint16_t code;
    };
    const Case cases[] = {
        {"%Tools", 1},          {"%", 1},
        {"#display", 2},        {"#DISPLAY ,3,4", 2},   {"#displayed", 2},
        {"#space C: 10", 3},    {"#space", 3},          {"#spaces", 0},
        {"#floppy A", 4},       {"#ask", 5},            {"#ask X,Name", 5},     {"#asked", 0},
        {"#password pw", 6},    {"#logout", 7},         {"#reboot", 9},         {"#exit", 8},
        {"#Exit now", 8},       {"#if a=b", 10},        {"#if", 10},            {"#endif", 14},
        {"#if_member G", 12},   {"#if_username U", 11}, {"#else", 13},          {"#elsewhere", 13},
        {"#ifx", 0},            {"copy a b", 0},        {"", 0},                {"\"text", 0},
        {"#unknown", 0},        {" %Tools", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(What_To_Do(c.line), c.code) << '"' << c.line << '"';
}

class Interpreter_Test : public Exec_Test {
protected:
    Menu* tools = nullptr;
    void SetUp() override {
        Exec_Test::SetUp();
        tools = tree.Make_Menu("Tools", {"Edit", "Net"});
        main_menu->next_menu = tools;
    }
};

TEST_F(Interpreter_Test, SubmenuLineOpensTheMenuAndEndsTheRun) {
    EXPECT_EQ(Run({"%tools", "echo never"}), -1);
    EXPECT_EQ(win_index, 1);
    EXPECT_EQ(Win[1].menu, tools);
    EXPECT_EQ(current_item, Test_Tree::Item_Number(tools, 1));
    EXPECT_EQ(event.type, event_close_windows);
    EXPECT_FALSE(File_Exists(handoff));
}

TEST_F(Interpreter_Test, UnknownSubmenuShowsTheLabelAndEndsTheRun) {
    // A command beginning with an undefined reference is a submenu line.
    Fake_Key(' ');
    EXPECT_EQ(Run({"%UNDEFINED% /x", "echo never"}), -1);
    EXPECT_EQ(event.type, event_close_windows);
    EXPECT_EQ(win_index, 0);
    EXPECT_FALSE(File_Exists(handoff));

    EXPECT_EQ(Run({"%UNDEFINED% /x", "echo never"}), fake_input_ended);  // the error box waits
    EXPECT_TRUE(On_Screen(message[message_unable_to_locate_menu]));
    EXPECT_TRUE(On_Screen("UNDEFINED% /x"));
}

TEST_F(Interpreter_Test, ExitBeforeAnyCommandWritesNoFile) {
    EXPECT_EQ(Run({"#logout", "#exit", "echo never"}), exit_stop);
    EXPECT_FALSE(File_Exists(handoff));
    EXPECT_TRUE(Machine_Error_Output().empty());
    EXPECT_EQ(Screen_Row(4), std::string(max_screen_x, ' '));  // the screen is cleaned up
}

TEST_F(Interpreter_Test, ContinuationLinesAreNeverRunOnTheirOwn) {
    // After a line that does not use them they are passed over; standing
    // first in the item they start the hand-off.
    EXPECT_EQ(Run({"#logout", "\"not a command", "\"nor this", "echo after"}), exit_run_batch);
    EXPECT_TRUE(machine_logged_out);
    EXPECT_EQ(Body(), "echo after\r\n");

    EXPECT_EQ(Run({"\"first", "echo after"}), exit_run_batch);
    EXPECT_EQ(Body(), "\"first\r\necho after\r\n");
}

// What the user typed never selects one of the program's own commands:
// a line whose first word holds typed text, wherever it stands in the word,
// is a command line. A choice value, written by the supervisor, still
// selects.
TEST_F(Interpreter_Test, LineWhoseFirstWordHoldsTypedTextIsACommandLine) {
    Use_Environment({"EMPTY=", "HASH=#"});
    struct Case {
        const char* line;
        const char* typed;
        const char* written;  // the line as the hand-off holds it
    };
    const Case cases[] = {
        {"%X% now", "#reboot", "\"${VXASK_1}\" now"},
        {"%X% now", "#exit", "\"${VXASK_1}\" now"},
        {"%X% now", "#logout", "\"${VXASK_1}\" now"},
        {"%X% now", "%Main", "\"${VXASK_1}\" now"},
        {"%X% now", "#ask Y", "\"${VXASK_1}\" now"},
        {"%X% now", "#if a==a", "\"${VXASK_1}\" now"},
        // An empty environment variable first, or the "#" written before it.
        {"%EMPTY%%X%", "#reboot", "%EMPTY%\"${VXASK_1}\""},
        {"%EMPTY%%X%", "#exit", "%EMPTY%\"${VXASK_1}\""},
        {"#%X%", "exit", "#${VXASK_1}"},
        {"#%X%", "reboot", "#${VXASK_1}"},
        {"%HASH%%X%", "exit", "%HASH%\"${VXASK_1}\""},
        // The blank that ends the keyword typed: sh takes it for a comment.
        {"#if%X%", " a == a", "#if${VXASK_1}"},
    };
    for (const Case& c : cases) {
        Release_Variables();
        std::remove(handoff.c_str());
        Type(c.typed);
        Press(key_enter);
        EXPECT_EQ(Run({"#ask X", c.line}), exit_run_batch) << c.line << " | " << c.typed;
        EXPECT_EQ(Body(), "VXASK_1='" + std::string(c.typed) + "'\r\n" + c.written + "\r\n")
            << c.line << " | " << c.typed;
    }
    // Typed text after the first word leaves the command the script's.
    Release_Variables();
    std::remove(handoff.c_str());
    Type("a = b");
    Press(key_enter);
    EXPECT_EQ(Run({"#ask X", "#if %X%", "echo held", "#endif"}), exit_run_batch);
    EXPECT_EQ(Body(), "VXASK_1='a = b'\r\necho held\r\n");
    // "#exit" needs no blank after it: what follows is no part of it.
    Release_Variables();
    std::remove(handoff.c_str());
    Type(" now");
    Press(key_enter);
    EXPECT_EQ(Run({"#ask X", "#exit%X%"}), exit_stop);
    EXPECT_FALSE(File_Exists(handoff));
    Release_Variables();
    std::remove(handoff.c_str());
    Press(key_enter);
    EXPECT_EQ(Run({"#ask X,Pick", "\"Leave\"=#exit", "%X%"}), exit_stop);
    EXPECT_FALSE(File_Exists(handoff));
}

TEST_F(Interpreter_Test, NineVariablesAreAllowedAndTheTenthIsFatal) {
    for (int i = 0; i < 9; ++i) {
        Type("v");
        Press(key_enter);
    }
    EXPECT_EQ(Run({"#ask A", "#ask B", "#ask C", "#ask D", "#ask E", "#ask F", "#ask G", "#ask H", "#ask I",
                   "echo %I%"}),
              0);
    std::string assignments;
    for (int slot = 1; slot <= 9; ++slot) assignments += "VXASK_" + std::to_string(slot) + "='v'\r\n";
    EXPECT_EQ(Body(), assignments + "echo \"${VXASK_9}\"\r\n");

    for (int i = 0; i < 10; ++i) {
        Type("v");
        Press(key_enter);
    }
    EXPECT_EQ(Run({"#ask A", "#ask B", "#ask C", "#ask D", "#ask E", "#ask F", "#ask G", "#ask H", "#ask I",
                   "#ask J", "echo never"}),
              1);
    EXPECT_NE(Machine_Error_Output().find(message[message_memory_allocation_error]), std::string::npos);
}

TEST_F(Interpreter_Test, FirstDefinitionWinsUnlessItIsEmpty) {
    Use_Environment({"X=from-env"});
    struct Case {
        const char* first;
        const char* second;
        const char* body;
    };
    const Case cases[] = {
        {"one", "two", "VXASK_1='one'\r\nVXASK_2='two'\r\necho \"${VXASK_1}\"\r\n"},
        {"", "two", "VXASK_2='two'\r\necho \"${VXASK_2}\"\r\n"},
        // Both empty: the file keeps the reference for sh.
        {"", "", "echo %X%\r\n"},
    };
    for (const Case& c : cases) {
        Release_Variables();  // the process that ran the last case ended
        Type(c.first);
        Press(key_enter);
        Type(c.second);
        Press(key_enter);
        EXPECT_EQ(Run({"#ask X", "#ask x", "echo %X%"}), exit_run_batch) << c.first;
        EXPECT_EQ(Body(), c.body) << c.first << "/" << c.second;
    }
    // Inside the program an empty answer falls through to the environment.
    Release_Variables();
    Press(key_enter);
    EXPECT_EQ(Run({"#ask X", "#if %X% == FROM-ENV", "echo seen", "#endif"}), exit_run_batch);
    EXPECT_EQ(Body(), "echo seen\r\n");
}

TEST_F(Interpreter_Test, VariablesLiveForOneRun) {
    Type("kept");
    Press(key_enter);
    Press(key_escape);
    EXPECT_EQ(Run({"#ask X", "#ask Y", "echo never"}), -1);
    EXPECT_EQ(event.type, event_close_windows);
    EXPECT_EQ(var_number, 0);
    EXPECT_EQ(Run({"echo %X%"}), exit_run_batch);
    EXPECT_EQ(Body(), "echo %X%\r\n");
}

TEST_F(Interpreter_Test, ConfirmedDialogLeavesTypeTenForTheRunStep) {
    Type("a");
    Press(key_enter);
    EXPECT_EQ(Run({"#ask X", "#if %X% == b", "echo never"}), -1);
    EXPECT_EQ(event.type, event_run_item);
    EXPECT_EQ(var_number, 0);
}

TEST_F(Interpreter_Test, MissingSpecialItemShowsTheScreenSaver) {
    current_item = nullptr;
    timer_holder = 2;
    Fake_Key(' ');
    EXPECT_EQ(Exit_Code_Of([] { Execute_Item(); }), -1);
    EXPECT_EQ(Screen_Char(70, 12), backdrop_char);  // the screen was rebuilt
    EXPECT_EQ(event.type, event_none);
    EXPECT_FALSE(File_Exists(handoff));
}

}  // namespace
