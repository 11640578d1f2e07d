// The hand-off batch file: its exact bytes, the exit codes, the lines that
// are written as text, and values typed by the user kept inert for sh.
#include "exec/batch.h"

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cstdio>
#include <string>
#include <vector>

#include "core/messages.h"
#include "core/spine.h"
#include "exec/shell_text.h"
#include "exec/test_exec.h"
#include "platform/device.h"

namespace {

using Batch_Test = Exec_Test;

std::vector<std::string> Names_In(const std::string& directory) {
    std::vector<std::string> names;
    if (DIR* listing = opendir(directory.c_str())) {
        while (dirent* entry = readdir(listing))
            if (entry->d_name[0] != '.') names.push_back(entry->d_name);
        closedir(listing);
    }
    std::sort(names.begin(), names.end());
    return names;
}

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

TEST_F(Batch_Test, HandOffThatCannotBeWrittenIsFatalAndNamesTheFile) {
    Write_File(scratch.File("plain"), "x");
    mkdir(scratch.File("MENU.BAT").c_str(), 0700);
    // A missing directory, a directory at the name, a file where a
    // directory should be.
    const std::string paths[] = {scratch.File("missing/MENU.BAT"), scratch.File("MENU.BAT"),
                                 scratch.File("plain/MENU.BAT")};
    for (const std::string& path : paths) {
        handoff = path;
        Use_Environment({});
        EXPECT_EQ(Run({"echo x"}), exit_stop) << path;
        EXPECT_NE(Machine_Error_Output().find(message[message_unable_to_open_file]), std::string::npos) << path;
        EXPECT_NE(Machine_Error_Output().find(" - " + path), std::string::npos) << Machine_Error_Output();
        EXPECT_EQ(Machine_Error_Output().find(" - 0"), std::string::npos);  // no line number
    }
    // No half-written file was left behind.
    EXPECT_EQ(Names_In(scratch.path), (std::vector<std::string>{"MENU.BAT", "plain"}));
}

// A file system with no room left: the writes of the hand-off fail.
TEST_F(Batch_Test, HandOffOnAFullDiskIsFatal) {
    std::string disk = scratch.File("disk");
    mkdir(disk.c_str(), 0700);
    if (mount("vxtest", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    {
        std::FILE* filler = std::fopen((disk + "/filler").c_str(), "wb");
        ASSERT_NE(filler, nullptr);
        std::string block(4096, 'x');
        while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
        }
        std::fclose(filler);
    }
    handoff = disk + "/MENU.BAT";
    Use_Environment({});
    int code = Run({"echo x", "echo y"});
    std::vector<std::string> names = Names_In(disk);
    umount(disk.c_str());
    EXPECT_EQ(code, exit_stop);
    EXPECT_NE(Machine_Error_Output().find(message[message_unable_to_open_file]), std::string::npos);
    EXPECT_NE(Machine_Error_Output().find(" - " + handoff), std::string::npos);
    EXPECT_EQ(names, std::vector<std::string>{"filler"});
}

// Another user's file at the name in a shared sticky directory cannot be
// replaced: the run ends with the fatal report, and the file is left alone.
TEST_F(Batch_Test, HandOffOverAnotherUsersFileIsFatal) {
    constexpr uid_t owner = 65534;
    constexpr uid_t user = 65533;
    // Under fakeroot the owners are only pretended, and the rename succeeds.
    if (geteuid() != 0 || std::getenv("FAKEROOTKEY"))
        GTEST_SKIP() << "needs root to make files of other users";
    std::string shared = scratch.File("shared");
    mkdir(shared.c_str(), 0777);
    chmod(shared.c_str(), 01777);
    chmod(scratch.path.c_str(), 0755);
    handoff = shared + "/MENU.BAT";
    Write_File(handoff, "theirs\n");
    ASSERT_EQ(chown(handoff.c_str(), owner, owner), 0);
    Use_Environment({});
    pid_t child = fork();
    if (child == 0) {
        if (setgid(user) != 0 || setuid(user) != 0) _exit(99);
        int code = Run({"echo x"});
        bool reported = Machine_Error_Output().find(" - " + handoff) != std::string::npos;
        _exit(reported ? code : 98);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), exit_stop);
    EXPECT_EQ(File_Bytes(handoff), "theirs\n");
    EXPECT_EQ(Names_In(shared), std::vector<std::string>{"MENU.BAT"});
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

// What sh prints for the typed text: CR and LF become blanks.
std::string As_Assigned(const char* value) {
    std::string text = value;
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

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
        {"printf '[%s]\\n' ${UNSET:-%V%}", "[", "]\n"},
        {"printf '[%s]\\n' \"${UNSET:-\"%V%\"}\"", "[", "]\n"},
        {"printf '[%s]\\n' \"$(case x in x) printf '%s' %V% ;; esac)\"", "[", "]\n"},
        // A "$" before the reference is a dollar sign.
        {"printf '[%s]\\n' \"$%V%\"", "[$", "]\n"},
        {"printf '[%s]\\n' $%V%", "[$", "]\n"},
        {"printf '[%s]\\n' \"${UNSET:-$%V%}\"", "[$", "]\n"},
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
            EXPECT_EQ(output, place.before + As_Assigned(value) + place.after + "end\n") << place.line << " | " << value;
        }
    }
}

// Inside double quotes and unquoted here-document bodies a backslash before
// a reference stays a backslash unless it would have escaped the value's
// first character.
TEST_F(Batch_Test, BackslashBeforeAReferenceKeepsItsMeaning) {
    struct Case {
        std::initializer_list<const char*> lines;
        const char* value;
        const char* output;
    };
    const Case cases[] = {
        {{"printf '[%s]\\n' \"\\%V%\""}, "abc", "[\\abc]\n"},
        {{"printf '[%s]\\n' \"\\%V%\""}, "$x", "[$x]\n"},
        {{"printf '[%s]\\n' \"\\%V%\""}, "\"q", "[\"q]\n"},
        {{"printf '[%s]\\n' \\%V%"}, "a b", "[a b]\n"},
        {{"printf '[%s]\\n' \"`printf '%s' \"\\%V%\"`\""}, "abc", "[abc]\n"},
        {{"cat <<END", "[\\%V%]", "END"}, "abc", "[\\abc]\n"},
        {{"cat <<END", "[\\%V%]", "END"}, "$x", "[$x]\n"},
    };
    for (const Case& c : cases) {
        std::remove(handoff.c_str());
        Release_Variables();
        Define_Variable("%V%", c.value, true);
        ASSERT_EQ(Run(c.lines), exit_run_batch);
        EXPECT_EQ(Shell_Output(scratch, Body()), c.output) << *c.lines.begin() << " | " << c.value;
    }
}

TEST_F(Batch_Test, TypedValueInACommentCannotStartALine) {
    Define_Variable("%V%", "x\ntouch HIT", true);
    Define_Variable("%F%", "x; touch HIT", true);
    ASSERT_EQ(Run({"true # note %V% 'it's", "printf '[%s]\\n' %F%"}), exit_run_batch);
    EXPECT_EQ(Shell_Output(scratch, Body()), "[x; touch HIT]\n");
    EXPECT_FALSE(File_Exists(scratch.File("HIT")));
}

TEST_F(Batch_Test, TypedValuesInHereDocumentsStayText) {
    const char* hostile[] = {"x; touch HIT", "$(touch HIT)", "`touch HIT`", "a\\$b", "x\ntouch HIT", "END",
                             "\tEND"};
    struct Case {
        std::initializer_list<const char*> lines;
        bool quoted;  // the body shows the value reduced to plain characters
    };
    const Case cases[] = {
        {{"cat <<END", "[%V%]", "END", "printf 'end\\n'"}, false},
        {{"cat << 'END'", "[%V%]", "END", "printf 'end\\n'"}, true},
        {{"cat <<\"E\"ND", "[%V%]", "END", "printf 'end\\n'"}, true},
        {{"cat <<-END", "\t[%V%]", "\tEND", "printf 'end\\n'"}, false},
        {{"cat <<-\\END", "\t[%V%]", "\tEND", "printf 'end\\n'"}, true},
        // Two documents on one line: the second is quoted.
        {{"cat <<A - <<'B'", "A", "[%V%]", "B", "printf 'end\\n'"}, true},
        {{"cat <<A; cat <<'B'", "A", "[%V%]", "B", "printf 'end\\n'"}, true},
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
            std::string shown = As_Assigned(value);
            if (c.quoted)
                for (char& ch : shown)
                    if (!std::isalnum(static_cast<unsigned char>(ch)) && !std::strchr("_.,/+=:@%-", ch)) ch = '_';
            EXPECT_EQ(output, "[" + shown + "]\nend\n") << *c.lines.begin() << " | " << value;
        }
    }
    // The value alone on a line of a quoted body cannot end it.
    Release_Variables();
    Define_Variable("%V%", "END", true);
    ASSERT_EQ(Run({"cat <<'END'", "%V%", "END", "printf 'end\\n'"}), exit_run_batch);
    EXPECT_EQ(Shell_Output(scratch, Body()), "END \nend\n");
}

// The exact bytes for each place a reference can stand.
TEST_F(Batch_Test, TypedValuesAreWrittenAsExpansionsFitForTheirPlace) {
    struct Case {
        std::initializer_list<const char*> lines;
        const char* body;  // after the assignments
    };
    const Case cases[] = {
        {{"lpr %F%"}, "lpr \"${VXASK_1}\"\r\n"},
        {{"echo \"to %F%.\""}, "echo \"to ${VXASK_1}.\"\r\n"},
        {{"echo 'to %F%.'"}, "echo 'to '\"${VXASK_1}\"'.'\r\n"},
        {{"cat <<EOF", "Dear %F%,", "EOF"}, "cat <<EOF\r\nDear ${VXASK_1},\r\nEOF\r\n"},
        {{"cat <<'EOF'", "Dear %F%,", "EOF"}, "cat <<'EOF'\r\nDear it_s_a_b_,\r\nEOF\r\n"},
        {{"echo $((%N% * 2)) $((%F% * 2))"}, "echo $((-12 * 2)) $((0 * 2))\r\n"},
        {{"echo \"printing $((%N% * 1)) copies\""}, "echo \"printing $((-12 * 1)) copies\"\r\n"},
        {{"cp %F% %G%"}, "cp \"${VXASK_1}\" \"${VXASK_3}\"\r\n"},
        {{"run %OPT% %F%"}, "run -s; ls \"${VXASK_1}\"\r\n"},
        {{"true # %F%"}, "true # ${VXASK_1}\r\n"},
        {{"printf $'%F%\\'%G%\\n'"}, "printf $''\"${VXASK_1}\"$'\\''\"${VXASK_3}\"$'\\n'\r\n"},
        {{"echo \"${u:-\"%F%\"}\" ${u:-%F%}"}, "echo \"${u:-\"${VXASK_1}\"}\" ${u:-\"${VXASK_1}\"}\r\n"},
        {{"echo \"$(case x in x) echo %F% ;; esac)\""},
         "echo \"$(case x in x) echo \"${VXASK_1}\" ;; esac)\"\r\n"},
        // The other places where a shell reads a number.
        {{"[ %N% -eq 1 ] && [ 1 -lt \"%F%\" ]"}, "[ -12 -eq 1 ] && [ 1 -lt \"0\" ]\r\n"},
        {{"[ \"%F%\" = -eq ]"}, "[ \"${VXASK_1}\" = -eq ]\r\n"},
        {{"[ 1 \"-lt\" %F% ] || test %N%x '-gt' 2"}, "[ 1 \"-lt\" 0 ] || test -12x '-gt' 2\r\n"},
        {{"let x=%N%+1; echo %F%"}, "let x=-12+1; echo \"${VXASK_1}\"\r\n"},
        {{"((n = %F%)); echo ${s:%N%:%N%} ${a[%F%]} $[%N%]"},
         "((n = 0)); echo ${s: -12:-12} ${a[0]} $[-12]\r\n"},
        {{"a[%F%]=%F% shift %N%"}, "a[0]=\"${VXASK_1}\" shift \"${VXASK_2}\"\r\n"},
        {{"shift %N%; ulimit -t %F%; typeset -i n=%F%"}, "shift -12; ulimit -t 0; typeset -i n=0\r\n"},
        // A variable with the integer attribute evaluates what it gets.
        {{"typeset -i n m", "n=%F% m+=%N% x=%F%", "echo n=%F%"},
         "typeset -i n m\r\nn=0 m+=-12 x=\"${VXASK_1}\"\r\necho n=\"${VXASK_1}\"\r\n"},
        {{"echo \"$(( $(echo %F%) ))\""}, "echo \"$(( $(echo 0) ))\"\r\n"},
        // A prefix that leaves the command word to come, and "((" right after
        // a reserved word.
        {{"builtin let x=%F%; command let y=%N%; builtin declare -i n=%F%; command -p typeset -i m=%N%"},
         "builtin let x=0; command let y=-12; builtin declare -i n=0; command -p typeset -i m=-12\r\n"},
        {{"if((%N% >= 0)); then((x=%F%)); elif((%F%)); then :; else((%N%)); fi"},
         "if((-12 >= 0)); then((x=0)); elif((0)); then :; else((-12)); fi\r\n"},
        {{"for((i=0;i<%F%;i++)); do((%N%)); done; while((%F%)); do break; done; :;((%N%));(((%F%)))"},
         "for((i=0;i<0;i++)); do((-12)); done; while((0)); do break; done; :;((-12));(((0)))\r\n"},
        // The subscripts of a compound assignment; its values are strings.
        {{"a=([%F%]=x [%N%]=%F%) b+=([%F%]=y); declare -a c=([%N%]=z) d=(%F%)"},
         "a=([0]=x [-12]=\"${VXASK_1}\") b+=([0]=y); declare -a c=([-12]=z) d=(\"${VXASK_1}\")\r\n"},
        // The elements of an array with the integer attribute are evaluated.
        {{"declare -ia a=(%F% [1]=%N%); typeset -i b; b+=(1 %F%) c=(%F%); b=(%N%)"},
         "declare -ia a=(0 [1]=-12); typeset -i b; b+=(1 0) c=(\"${VXASK_1}\"); b=(-12)\r\n"},
        // A command word after a case pattern, after "function name", after
        // "coproc", and one written with quoting, which is still the command.
        {{"case x in (x) let x=%F%;; y) let y=%N%;; esac; function f { let x=%F%; }; coproc let x=%F%"},
         "case x in (x) let x=0;; y) let y=-12;; esac; function f { let x=0; }; coproc let x=0\r\n"},
        {{"case x in", "x) typeset -i n=%F%;;", "esac", "\\let x=%F%; 'let' y=%N%; l\"et\" z=%F%"},
         "case x in\r\nx) typeset -i n=0;;\r\nesac\r\n\\let x=0; 'let' y=-12; l\"et\" z=0\r\n"},
        // Where no assignment stands "name[" may be a pattern or what unset
        // evaluates: a number either way; "<<" there opens a document.
        {{"unset x[%F%]; cat <<E >y[1]", "%F%", "E"}, "unset x[0]; cat <<E >y[1]\r\n${VXASK_1}\r\nE\r\n"},
        // unset and the declarations evaluate a quoted subscript too; a quoted
        // "name[" of any other command is a string.
        {{"unset 'x[%F%]' \"y[%N%]\"; declare 'a[%F%]=1'; echo 'x[%F%]' \"y[%N%]\""},
         "unset 'x[0]' \"y[-12]\"; declare 'a[0]=1'; echo 'x['\"${VXASK_1}\"']' \"y[${VXASK_2}]\"\r\n"},
        // The numbers of read's options; its prompt is a string.
        {{"read -t %F% x; read -rt%N% y; read -u %F% -p %F% z"},
         "read -t 0 x; read -rt-12 y; read -u 0 -p \"${VXASK_1}\" z\r\n"},
        // The shells' own integer variables.
        {{"RANDOM=%F% SECONDS=%N% OPTIND+=%F% LINENO=%F%; TMOUT=%F% LINES=%F% COLUMNS=%F% x=%F%",
          "export RANDOM=%F%; local SHLVL=%N%"},
         "RANDOM=0 SECONDS=-12 OPTIND+=0 LINENO=0; TMOUT=0 LINES=0 COLUMNS=0 x=\"${VXASK_1}\"\r\n"
         "export RANDOM=0; local SHLVL=-12\r\n"},
        // A comparison on the line that a backslash continues.
        {{"[ %F% \\", "-eq 0 ] && [[ %N% \\", "-lt 1 ]] && echo %F% \\", "x"},
         "[ 0 \\\r\n-eq 0 ] && [[ -12 \\\r\n-lt 1 ]] && echo \"${VXASK_1}\" \\\r\nx\r\n"},
        // "<<" in a subscript is a shift: the next line is no document.
        {{"a[1<<2]=x", "echo %F%"}, "a[1<<2]=x\r\necho \"${VXASK_1}\"\r\n"},
        // A "$" right before a reference is a dollar sign of the text; "$$"
        // stays the shell's process number.
        {{"echo \"Price: $%F%\" $%F% '$%F%' $$%G% $((1+$%N%))"},
         "echo \"Price: ${VXASK_1+$}${VXASK_1}\" \"${VXASK_1+$}${VXASK_1}\" '$'\"${VXASK_1}\"'' "
         "$$\"${VXASK_3}\" "
         "$((1+-12))\r\n"},
        {{"cat <<EOF", "Cost $%G% $", "EOF"}, "cat <<EOF\r\nCost ${VXASK_3+$}${VXASK_3} $\r\nEOF\r\n"},
        // A pattern takes the value quoted, also inside double quotes.
        {{"echo \"${X#%F%}\" \"${X%%%G%}\" \"${X/%F%/-}\" ${X##*%G%}"},
         "echo \"${X#\"${VXASK_1}\"}\" \"${X%%\"${VXASK_3}\"}\" \"${X/\"${VXASK_1}\"/-}\" "
         "${X##*\"${VXASK_3}\"}\r\n"},
        {{"echo \"${X:-%F%}\" \"${#X}%G%\""}, "echo \"${X:-${VXASK_1}}\" \"${#X}${VXASK_3}\"\r\n"},
        // Inside a parameter expansion in double quotes, or where
        // backslashes in backquotes hide the place, no quotes are added.
        {{"echo `echo \\\\x` %F%"}, "echo `echo \\\\x` ${VXASK_1}\r\n"},
    };
    for (const Case& c : cases) {
        std::remove(handoff.c_str());
        Release_Variables();
        Define_Variable("%F%", "it's a\nb\r", true);
        Define_Variable("%N%", "-12", true);
        Define_Variable("%G%", "g", true);
        Define_Variable("%OPT%", "-s; ls", false);
        ASSERT_EQ(Run(c.lines), exit_run_batch) << *c.lines.begin();
        EXPECT_EQ(Body(), std::string("VXASK_1='it'\\''s a b '\r\nVXASK_2='-12'\r\nVXASK_3='g'\r\n") + c.body)
            << *c.lines.begin();
    }
}

// In a pattern a typed value matches only itself: no "*", "[...]", "?"
// or "\\" of it is a pattern, and a "#" or "%" at its start anchors nothing.
TEST_F(Batch_Test, TypedValueInAPatternMatchesOnlyItself) {
    struct Case {
        const char* value;
        const char* output;  // "${X#v}" "${X%%v}" "${X##*v}" ${X%v}, X being a*bc
    };
    const Case cases[] = {
        {"*", "[a*bc][a*bc][bc][a*bc]\n"},    {"[a-z]*?", "[a*bc][a*bc][a*bc][a*bc]\n"},
        {"\\", "[a*bc][a*bc][a*bc][a*bc]\n"}, {"#a", "[a*bc][a*bc][a*bc][a*bc]\n"},
        {"%c", "[a*bc][a*bc][a*bc][a*bc]\n"}, {"?", "[a*bc][a*bc][a*bc][a*bc]\n"},
        {"a*", "[bc][a*bc][bc][a*bc]\n"},     {"c", "[a*bc][a*b][][a*b]\n"},
    };
    for (const Case& c : cases) {
        std::remove(handoff.c_str());
        Release_Variables();
        Define_Variable("%V%", c.value, true);
        ASSERT_EQ(
            Run({"X='a*bc'", "printf '[%s]' \"${X#%V%}\" \"${X%%%V%}\" \"${X##*%V%}\" ${X%%V%}", "echo"}),
            exit_run_batch);
        EXPECT_EQ(Shell_Output(scratch, Body()), c.output) << c.value;
    }
}

// Nesting deeper than the writer follows: every reference becomes a
// number, plain text in any place.
TEST_F(Batch_Test, ReferencesBeyondTheDeepestLevelFollowedAreNumbers) {
    std::vector<std::string> texts = {"x=$("};
    for (int level = 0; level < shell_levels_most + 10; ++level) texts.push_back("$(echo ");
    texts.push_back("%F% %N%");
    for (int level = 0; level < shell_levels_most + 10; ++level) texts.push_back(")");
    texts.push_back(")");
    texts.push_back("printf '%s' %F%");  // followed again once the levels close
    Linked_Text* first = nullptr;
    Linked_Text* last = nullptr;
    for (const std::string& text : texts) {
        last = tree.Line(text.c_str(), last);
        if (!first) first = last;
    }
    Define_Variable("%F%", "a[$(touch HIT)]", true);
    Define_Variable("%N%", "7", true);
    current_item->first_line = first;
    Win[win_index].item = current_item;
    ASSERT_EQ(Exit_Code_Of([] { Execute_Item(); }), exit_run_batch);
    EXPECT_NE(Body().find("\r\n0 7\r\n"), std::string::npos);
    EXPECT_NE(Body().find("\r\nprintf '%s' \"${VXASK_1}\"\r\n"), std::string::npos);
}

// Every typed value is assigned, in slot order, whether or not it is used;
// choice values, drive letters and empty answers are not.
TEST_F(Batch_Test, AssignmentsFollowTheFirstLine) {
    Define_Variable("%A%", "one", true);
    Define_Variable("%DRIVE%", "A:", false);
    Define_Variable("%B%", "", true);
    Define_Variable("%a%", "shadowed", true);
    Define_Variable("%C%", "it's", true);
    ASSERT_EQ(Run({"copy %A% %DRIVE% %B% %C%"}), exit_run_batch);
    EXPECT_EQ(File_Bytes(handoff), First_Line("AJ") +
                                       "VXASK_1='one'\r\nVXASK_4='shadowed'\r\nVXASK_5='it'\\''s'\r\n"
                                       "copy \"${VXASK_1}\" A: %B% \"${VXASK_5}\"\r\n");
}

}  // namespace
