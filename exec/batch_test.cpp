// The hand-off batch file: its exact bytes, the exit codes, the lines that
// are written as text, and values typed by the user kept inert for sh.
#include "exec/batch.h"

#include <cstdio>
#include <string>

#include "core/messages.h"
#include "core/spine.h"
#include "exec/test_exec.h"
#include "platform/device.h"

namespace {

using Batch_Test = Exec_Test;

TEST_F(Batch_Test, WritesTheFirstLineAndTheCommandLines) {
    struct Case {
        std::initializer_list<const char*> lines;
        int exit_code;
        const char* body;
    };
    const Case cases[] = {
        {{"copy a b"}, exit_run_batch, "copy a b\r\n"},
        {{"cd /tmp", "#exit", "echo never"}, exit_run_batch_and_stop, "cd /tmp\r\nset t="},
        // A false conditional keeps its branch out; conditional lines are
        // never written.
        {{"echo 1", "#if a == b", "echo 2", "#else", "echo 3", "#endif", "echo 4"},
         exit_run_batch,
         "echo 1\r\necho 3\r\necho 4\r\n"},
        // After the first command every line is text, except a password.
        {{"echo go", "#display ,1,1", "\"shown?", "#ask X", "%Main", "#password s3cret", "#logout", "#space C: 9",
          "", "#reboot"},
         exit_run_batch,
         "echo go\r\n#display ,1,1\r\n\"shown?\r\n#ask X\r\n%Main\r\n#logout\r\n#space C: 9\r\n\r\n#reboot\r\n"},
        // References to anything but program variables are left for sh.
        {{"echo %PATH% 100%% %nowhere"}, exit_run_batch, "echo %PATH% 100%% %nowhere\r\n"},
    };
    for (const Case& c : cases) {
        std::remove(handoff.c_str());
        EXPECT_EQ(Run(c.lines), c.exit_code) << *c.lines.begin();
        EXPECT_EQ(File_Bytes(handoff), First_Line("AJ") + c.body) << *c.lines.begin();
        EXPECT_EQ(File_Bytes(handoff).find("s3cret"), std::string::npos);
    }
}

TEST_F(Batch_Test, ScreenIsRestoredBeforeTheProcessEnds) {
    Display_Backdrop();
    EXPECT_EQ(Run({"ls"}), exit_run_batch);
    for (std::uint8_t row = 0; row <= max_screen_y; ++row)
        EXPECT_EQ(Screen_Row(row), std::string(max_screen_x, ' ')) << "row " << int(row);
    std::uint8_t column, row;
    bool shown;
    Machine_Cursor(&column, &row, &shown);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(shown);
}

TEST_F(Batch_Test, ProgramVariablesAreSubstitutedAsTheyAreWhenTrusted) {
    Define_Variable("%DRIVE%", "A:", false);
    Define_Variable("%%", "V", false);
    Define_Variable("%EMPTY%", "", false);
    EXPECT_EQ(Run({"copy x %drive%\\%DRIVE%%DRIVE% 100%% %EMPTY%"}), exit_run_batch);
    // An empty name stands for two percent signs; an empty value is no value.
    EXPECT_EQ(Body(), "copy x A:\\A:A: 100V %EMPTY%\r\n");
}

TEST_F(Batch_Test, FileThatCannotBeCreatedIsFatal) {
    handoff = scratch.File("missing/MENU.BAT");
    Use_Environment({});
    EXPECT_EQ(Run({"echo x"}), exit_stop);
    EXPECT_NE(Machine_Error_Output().find(message[message_unable_to_open_file]), std::string::npos);
    EXPECT_EQ(Machine_Error_Output().find(" - "), std::string::npos);  // no file or line
    EXPECT_FALSE(File_Exists(handoff));
}

TEST_F(Batch_Test, MissingTIsFatalAndWritesNothing) {
    Use_Block({"PATH=/bin"});
    EXPECT_EQ(Run({"echo x"}), exit_stop);
    EXPECT_NE(Machine_Error_Output().find(message[message_unable_to_open_file]), std::string::npos);
}

TEST_F(Batch_Test, WindowPathRecordsEveryWindowFromTheFirst) {
    Menu* tools = tree.Make_Menu("Tools", {"-Line", "Edit", "Net"});
    Menu* net = tree.Make_Menu("Net", {"Ping", "Mail"});
    main_menu->next_menu = tools;
    tools->next_menu = net;
    Test_Tree::Item_Number(main_menu, 2)->first_line = Lines({"%Tools"});
    Test_Tree::Item_Number(tools, 3)->first_line = Lines({"%net"});
    tree.Special(3)->first_line = Lines({"echo f3"});

    // Enter on "Other", then on "Net", then F3 in the third window.
    Select(Test_Tree::Item_Number(main_menu, 2));
    event = {event_run_item, 0};
    EXPECT_EQ(Exit_Code_Of([] { Dispatch_Event(); }), -1);
    Select(Test_Tree::Item_Number(tools, 3));
    event = {event_run_item, 0};
    EXPECT_EQ(Exit_Code_Of([] { Dispatch_Event(); }), -1);
    ASSERT_EQ(win_index, 2);
    event = {event_run_special_item, 3};
    EXPECT_EQ(Exit_Code_Of([] { Dispatch_Event(); }), exit_run_batch);
    EXPECT_EQ(File_Bytes(handoff), First_Line("BJCJAN") + "echo f3\r\n");
}

// What sh prints for the body of the hand-off batch file, run as the
// launcher runs it (without its CRs) in the scratch directory.
std::string Shell_Output(const Scratch_Directory& scratch, const std::string& body) {
    std::string script;
    for (char c : body)
        if (c != '\r') script.push_back(c);
    Write_File(scratch.File("run.sh"), script);
    std::string command = "cd '" + scratch.path + "' && sh run.sh 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "<no shell>";
    std::string output;
    char buffer[256];
    while (std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, count);
    pclose(pipe);
    return output;
}

bool Special_In_Double_Quotes(char c) { return c == '$' || c == '`' || c == '"' || c == '\\'; }

TEST_F(Batch_Test, TypedValuesStayInertWhereverTheirReferenceStands) {
    const char* hostile[] = {"x; touch HIT",       "$(touch HIT)", "`touch HIT`", "a'b\"c\\d$e*",
                             "'; touch HIT; : '", "\"; touch HIT; : \"", "x\ntouch HIT", "\\", "-n"};
    struct Place {
        const char* line;
        const char* before;  // what sh prints around the value; null: words split
        const char* after;
    };
    const Place places[] = {
        {"printf '[%s]\\n' %V%", "[", "]\n"},
        {"printf '[%s]\\n' a%V%b", "[a", "b]\n"},
        {"printf '[%s]\\n' \"a %V% b\"", "[a ", " b]\n"},
        {"printf '[%s]\\n' 'a %V% b'", "[a ", " b]\n"},
        {"printf '[%s]\\n' \"$(printf '%s' %V%)\"", "[", "]\n"},
        {"printf '[%s]\\n' \"`printf '%s' %V%`\"", "[", "]\n"},
        {"printf '[%s]\\n' \"`printf '%s' \"%V%\"`\"", "[", "]\n"},
        {"printf '[%s]\\n' $(printf '%s' \"%V%\")", nullptr, nullptr},
        {"printf '[%s]\\n' `printf '%s' %V%`", nullptr, nullptr},
        {"printf '[%s]\\n' \"$(printf '%s' \"`printf '%s' %V%`\")\"", "[", "]\n"},
        {"printf '[%s]\\n' \\%V%", "[", "]\n"},
        {"printf '[%s]\\n' \"\\%V%\"", "[\\", "]\n"},
        {"printf '[%s]\\n' ${UNSET:-%V%}", "[", "]\n"},
    };
    for (const char* value : hostile) {
        for (const Place& place : places) {
            std::remove(handoff.c_str());
            Release_Variables();
            Define_Variable("%V%", value, true);
            ASSERT_EQ(Run({place.line, "printf 'end\\n'"}), exit_run_batch);
            std::string output = Shell_Output(scratch, Body());
            EXPECT_FALSE(File_Exists(scratch.File("HIT"))) << place.line << " | " << value;
            std::remove(scratch.File("HIT").c_str());
            if (!place.before) continue;
            std::string before = place.before;
            // A backslash before the reference inside double quotes escapes
            // the value's first character when that one is special there.
            if (before == "[\\" && Special_In_Double_Quotes(value[0])) before = "[";
            EXPECT_EQ(output, before + value + place.after + "end\n") << place.line << " | " << value;
        }
    }
}

// Inside backquotes sh takes backslashes away before it reads the command,
// so after one of them a typed value keeps only plain characters.
TEST_F(Batch_Test, TypedValuesAfterBackslashesInBackquotesKeepOnlyPlainCharacters) {
    const char* hostile[] = {"$(touch HIT)", "`touch HIT`", "x; touch HIT", "'; touch HIT; : '",
                             "\"; touch HIT; : \"", "x\ntouch HIT"};
    const char* places[] = {
        "printf '[%s]\\n' \"`printf '%s' \\\"%V%\\\"`\"",
        "printf '[%s]\\n' `printf '%s' \\`printf %s %V%\\``",
        "printf '[%s]\\n' `printf '%s' \"a\\`b\"` %V%",
        "printf '[%s]\\n' `printf '%s' \"x\\\\\"` '%V%'",
    };
    for (const char* value : hostile) {
        for (const char* place : places) {
            std::remove(handoff.c_str());
            Release_Variables();
            Define_Variable("%V%", value, true);
            ASSERT_EQ(Run({place, "printf 'end\\n'"}), exit_run_batch);
            std::string output = Shell_Output(scratch, Body());
            EXPECT_FALSE(File_Exists(scratch.File("HIT"))) << place << " | " << value;
            std::remove(scratch.File("HIT").c_str());
        }
    }
    // Before any such character the value is written whole.
    Release_Variables();
    Define_Variable("%V%", "a b", true);
    ASSERT_EQ(Run({"printf '[%s]\\n' %V% `printf '%s' \\\\x` %V%"}), exit_run_batch);
    EXPECT_EQ(Shell_Output(scratch, Body()), "[a b]\n[x]\n[a_b]\n");
}

TEST_F(Batch_Test, TypedValueInACommentCannotStartALine) {
    Define_Variable("%V%", "x\ntouch HIT", true);
    Define_Variable("%F%", "x; touch HIT", true);
    ASSERT_EQ(Run({"true # note %V% 'it's", "printf '[%s]\\n' %F%"}), exit_run_batch);
    EXPECT_EQ(Shell_Output(scratch, Body()), "[x; touch HIT]\n");
    EXPECT_FALSE(File_Exists(scratch.File("HIT")));
}

TEST_F(Batch_Test, TypedValuesInHereDocumentsStayText) {
    const char* hostile[] = {"x; touch HIT", "$(touch HIT)", "`touch HIT`", "a\\$b", "x\ntouch HIT", "END"};
    struct Case {
        std::initializer_list<const char*> lines;
        const char* before;
        const char* after;
    };
    const Case cases[] = {
        {{"cat <<END", "[%V%]", "END", "printf 'end\\n'"}, "[", "]\nend\n"},
        {{"cat << 'END'", "[%V%]", "END", "printf 'end\\n'"}, "[", "]\nend\n"},
        {{"cat <<\"E\"ND", "[%V%]", "END", "printf 'end\\n'"}, "[", "]\nend\n"},
        {{"cat <<-END", "\t[%V%]", "\tEND", "printf 'end\\n'"}, "[", "]\nend\n"},
        // The value alone on a line cannot end the body.
        {{"cat <<END", "%V%", "END", "printf 'end\\n'"}, "", "\nend\n"},
        // A shift in arithmetic begins no here-document.
        {{"printf '%s\\n' $((1<<2)) %V%", "printf 'end\\n'"}, "4\n", "\nend\n"},
    };
    for (const char* value : hostile) {
        for (const Case& c : cases) {
            std::remove(handoff.c_str());
            Release_Variables();
            Define_Variable("%V%", value, true);
            ASSERT_EQ(Run(c.lines), exit_run_batch);
            std::string output = Shell_Output(scratch, Body());
            EXPECT_FALSE(File_Exists(scratch.File("HIT"))) << *c.lines.begin() << " | " << value;
            std::remove(scratch.File("HIT").c_str());
            std::string shown = value;
            bool in_body = std::string(*c.lines.begin()).find("<<") != std::string::npos &&
                           std::string(*c.lines.begin()).find("$((") == std::string::npos;
            if (in_body)
                for (char& ch : shown)
                    if (ch == '\n') ch = ' ';
            if (in_body && shown == "END" && std::string(c.before).empty()) shown = "END ";
            EXPECT_EQ(output, c.before + shown + c.after) << *c.lines.begin() << " | " << value;
        }
    }
}

TEST_F(Batch_Test, TypedValuesAreQuotedForTheirPlace) {
    Define_Variable("%F%", "x; sh", true);
    Define_Variable("%Q%", "it's", true);
    Define_Variable("%D%", "a\"$b`c\\", true);
    EXPECT_EQ(Run({"lpr %F%", "echo '%Q%' \"%Q%\" %Q%", "echo \"%D%\""}), exit_run_batch);
    EXPECT_EQ(Body(),
              "lpr 'x; sh'\r\n"
              "echo 'it'\\''s' \"it's\" 'it'\\''s'\r\n"
              "echo \"a\\\"\\$b\\`c\\\\\"\r\n");
}

}  // namespace
