// Conditionals in item lines, decided while the item runs and while its
// lines are written to the hand-off batch file.
#include "exec/conditionals.h"

#include <string>

#include "core/messages.h"
#include "exec/test_exec.h"
#include "platform/device.h"

namespace {

class Conditional_Test : public Exec_Test {
protected:
    // The branch a conditional line picks, seen in the hand-off file.
    std::string Branch(const char* condition) {
        std::remove(handoff.c_str());
        Release_Variables();
        int code = Run({condition, "echo true", "#else", "echo false", "#endif"});
        if (code != exit_run_batch) return "exit " + std::to_string(code);
        return Body();
    }
};

TEST_F(Conditional_Test, IfComparesTextsWithoutRegardToLetterCase) {
    Use_Environment({"OS=dos", "EMPTY=", "PAIR=x=x", "SPLIT=a=b"});
    struct Case {
        const char* condition;
        bool holds;
    };
    const Case cases[] = {
        {"#if %OS% == DOS", true},
        {"#if %OS%=dos", true},
        {"#if %os% = Dos", true},
        {"#if %OS% != DOS", false},
        {"#if %OS% != unix", true},
        {"#if %X% != yes", true},  // an undefined reference stays as text
        {"#if %X% == %X%", true},
        {"#if %X%", false},
        {"#if %EMPTY%", false},
        {"#if %OS%", true},
        {"#if", false},
        {"#if   word", true},
        {"#if %PAIR%", true},  // a substituted sign splits the comparison
        {"#if %SPLIT%", false},
        {"#if a  =  a", true},
        {"#if a== a", true},
        {"#if [ = [", true},
        {"#if [ = {", false},  // only letters ignore case
        {"#if ab = abc", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Branch(c.condition), c.holds ? "echo true\r\n" : "echo false\r\n") << c.condition;
}

// A typed value is an operand as a whole: a sign in it never becomes the
// comparison, and the sign the script wrote still compares. A sign from an
// environment variable still splits (above).
TEST_F(Conditional_Test, TypedSignsAreTextOfTheirOperand) {
    Use_Environment({"EMPTY="});
    struct Case {
        const char* typed;
        const char* condition;
        bool holds;
    };
    const Case cases[] = {
        {"x != y", "#if %X% == yes", false},
        {"hi!", "#if %X% == yes", false},
        {"yes", "#if %X% == yes", true},
        {"YES", "#if %X%==yes", true},
        {"a=a", "#if %X%", true},  // one text: it holds, whatever it holds
        {"a!", "#if %X%= a!", true},
        {"=a", "#if a=%X%", false},  // the second "=" is typed: right is "=a"
        {"=a", "#if %X% = =a", true},
        {"b", "#if a != %X%", true},
        {"x == x", "#if %X% != x", true},
        {"= yes", "#if %X%%EMPTY% == = yes", true},
    };
    for (const Case& c : cases) {
        Type(c.typed);
        Press(key_enter);
        std::remove(handoff.c_str());
        Release_Variables();
        int code = Run({"#ask X,Name", c.condition, "echo true", "#else", "echo false", "#endif"});
        EXPECT_EQ(code, exit_run_batch) << c.typed << " | " << c.condition;
        std::string branch = c.holds ? "echo true\r\n" : "echo false\r\n";
        EXPECT_EQ(Body(), std::string("VXASK_1='") + c.typed + "'\r\n" + branch)
            << c.typed << " | " << c.condition;
    }
    // Written after the first command line, the same decision is taken
    // while the file is written.
    Type("x != y");
    Press(key_enter);
    std::remove(handoff.c_str());
    Release_Variables();
    EXPECT_EQ(Run({"#ask X", "echo first", "#if %X% == yes", "echo true", "#else", "echo false", "#endif"}),
              exit_run_batch);
    EXPECT_EQ(Body(), "VXASK_1='x != y'\r\necho first\r\necho false\r\n");
    // A "!" the script wrote needs an "=" the script wrote.
    Type("=a");
    Press(key_enter);
    Release_Variables();
    EXPECT_EQ(Run({"#ask X", "#if a!%X%", "echo true"}), 1);
}

TEST_F(Conditional_Test, ExclamationMarkWithoutEqualsIsFatal) {
    EXPECT_EQ(Branch("#if %OS% ! dos"), "exit 1");
    EXPECT_NE(Machine_Error_Output().find(message[message_syntax_error]), std::string::npos);
}

TEST_F(Conditional_Test, SkipsOverNestedConditionals) {
    struct Case {
        std::initializer_list<const char*> lines;
        const char* body;
    };
    const Case cases[] = {
        {{"#if a == b", "#if c == c", "echo inner", "#else", "echo inner-else", "#endif", "echo outer-true", "#else",
          "echo outer-false", "#endif", "echo after"},
         "echo outer-false\r\necho after\r\n"},
        {{"#if a == b", "#if_username nobody", "echo x", "#endif", "#else", "echo else", "#endif"}, "echo else\r\n"},
        {{"#if a == b", "#if_member G", "#if_group G", "#endif", "#endif", "echo skipped", "#endif", "echo after"},
         "echo after\r\n"},
        // A running branch ends at the first "#else" of its level.
        {{"#if a == a", "echo 1", "#else", "echo 2", "#else", "echo 3", "#endif"}, "echo 1\r\necho 3\r\n"},
        {{"#IF A == B", "echo no", "#ELSE", "echo yes"}, "echo yes\r\n"},
        // Decided while the file is written: the false branch stays out.
        {{"echo a", "#if x == y", "echo b", "\"b2", "#endif", "echo c"}, "echo a\r\necho c\r\n"},
        {{"echo a", "#if x == x", "echo b", "#else", "echo c", "#endif", "#endif", "echo d"},
         "echo a\r\necho b\r\necho d\r\n"},
    };
    for (const Case& c : cases) {
        std::remove(handoff.c_str());
        EXPECT_EQ(Run(c.lines), exit_run_batch) << *c.lines.begin();
        EXPECT_EQ(Body(), c.body) << *c.lines.begin();
    }
}

TEST_F(Conditional_Test, NestingPastTheDepthCounterIsASyntaxError) {
    // A false branch holding `inner` nested conditionals and then a command
    // of its own; the skip must pass all of it.
    auto run_nested = [this](int inner) {
        std::remove(handoff.c_str());
        Linked_Text* first = tree.Line("#if a == b");
        Linked_Text* last = first;
        for (int i = 0; i < inner; ++i) last = tree.Line("#if x == x", last);
        for (int i = 0; i < inner; ++i) last = tree.Line("#endif", last);
        last = tree.Line("echo skipped", last);
        last = tree.Line("#endif", last);
        tree.Line("echo after", last);
        current_item->first_line = first;
        Win[win_index].item = current_item;
        Win[win_index].chosen_via = chosen_via_own_item;
        return Exit_Code_Of([] { Execute_Item(); });
    };
    EXPECT_EQ(run_nested(255), 0);
    EXPECT_EQ(Body(), "echo after\r\n");
    EXPECT_EQ(run_nested(256), 1);
    EXPECT_EQ(Machine_Error_Output(),
              std::string(message[message_banner]) + "\n\n" + message[message_syntax_error] + "\n\n");
    EXPECT_FALSE(File_Exists(handoff));
}

TEST_F(Conditional_Test, SkipToTheEndOfTheItemEndsTheRun) {
    EXPECT_EQ(Run({"#if a == b", "echo x", "\"y"}), -1);
    EXPECT_EQ(current_text, nullptr);
    EXPECT_FALSE(File_Exists(handoff));
    EXPECT_EQ(Run({"echo a", "#else", "echo b"}), exit_run_batch);
    EXPECT_EQ(Body(), "echo a\r\n");
}

TEST_F(Conditional_Test, NetworkTestsAndTheirNegation) {
    machine_connections = {{"SRV", "alice", {"STAFF"}}, {"OTHER", "bob", {"ADMIN"}}};
    struct Case {
        const char* condition;
        bool holds;
    };
    const Case cases[] = {
        {"#if_member STAFF", true},       {"#if_member !STAFF", false},     {"#if_member ADMIN", false},
        {"#if_member !ADMIN", true},      {"#if_member other/ADMIN", true}, {"#if_username ALICE", true},
        {"#if_username !alice", false},   {"#if_username bob", false},      {"#if_username !bob", true},
        {"#if_username other/Bob", true}, {"#if_member", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Branch(c.condition), c.holds ? "echo true\r\n" : "echo false\r\n") << c.condition;

    // Without a network every plain test fails and every negated one holds.
    machine_connections.clear();
    EXPECT_EQ(Branch("#if_member STAFF"), "echo false\r\n");
    EXPECT_EQ(Branch("#if_member !STAFF"), "echo true\r\n");
    EXPECT_EQ(Branch("#if_username !alice"), "echo true\r\n");
}

TEST_F(Conditional_Test, ConditionBeforeTheFirstCommandDecidesInTheProgram) {
    // The answer decides at once; the conditional lines are not written.
    Type("yes");
    Press(key_enter);
    EXPECT_EQ(Run({"#ask A", "#if %A% == yes", "echo chosen", "#endif"}), exit_run_batch);
    EXPECT_EQ(Body(), "VXASK_1='yes'\r\necho chosen\r\n");
}

}  // namespace
