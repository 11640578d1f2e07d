// Checking scripts: a table of small faulty scripts with the diagnostics
// each must give, as text and as JSON; the report's form (line, caret,
// columns of indented and UTF-8 lines); silencing; the error limit; both
// branches; and the loader's own fatal report, which the check leaves as
// it was.
#include "script/check.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "script/loader.h"
#include "script/script_fixture.h"

namespace {

// One small script and what checking it must give. The text in expected serves twice: it is
// compared with the headlines of the text report, and the JSON report is compared with what
// Json_Expected builds from it, so a new case needs no JSON of its own. An empty expected means
// the script must give no diagnostic at all. A note has a line of its own after its warning.
// Source lines and carets are left out here and belong to the tests that compare the whole
// Text_Report.
struct Case {
    // Takes no part in the check; it is printed when an expectation fails, to tell which case of
    // the table it was.
    const char* what;
    const char* script;
    // The diagnostics' first lines (file:line:column: severity: message
    // [code]), one a line.
    const char* expected;
};

// One script a diagnostic at least; each script is menu.mnu.
const Case cases[] = {
    {"clean", "%Main\nRun\n ls\n", ""},
    {"unknown directive", "#badthing\n%Main\nRun\n ls\n",
     "menu.mnu:1:1: error: unknown directive \"#badthing\" [VX101]\n"},
    {"if_group", "#if_group staff\n%Main\nRun\n ls\n",
     "menu.mnu:1:1: error: \"#if_group\" is not a directive; a group is tested with \"#if_member\" "
     "[VX101]\n"},
    {"second word missing", "#footer\n#default place\n%Main\nRun\n ls\n",
     "menu.mnu:1:8: error: \"#footer\" needs a second word: \"color\" or \"highlight\" [VX102]\n"
     "menu.mnu:2:10: error: \"#default\" needs a second word: \"palette\" or \"placement\" [VX102]\n"},
    {"bang without equals", "#if %A% ! b\n#endif\n%Main\nRun\n ls\n",
     "menu.mnu:1:9: error: \"!\" must be followed by \"=\" in a condition [VX103]\n"},
    {"value above 255", "#palette 3=1,2,300\n%Main,10,256\nRun\n ls\n",
     "menu.mnu:1:16: error: the value 300 is above 255 [VX104]\n"
     "menu.mnu:2:10: error: the value 256 is above 255 [VX104]\n"},
    {"function key number", "#f11=Help\n ls\n#f0=Zero\n%Main\nRun\n ls\n",
     "menu.mnu:1:2: error: function key number 11 is not 1 to 10 [VX105]\n"
     "menu.mnu:2:2: error: an item line with no item above it: a menu header must be followed by an item "
     "title "
     "[VX110]\n"
     "menu.mnu:3:2: error: function key number 0 is not 1 to 10 [VX105]\n"},
    {"empty texts", "#saver message=\n#header message =\n%Main\nRun\n ls\n",
     "menu.mnu:1:1: error: \"#saver message\" needs a text after \"=\" [VX106]\n"
     "menu.mnu:2:1: error: \"#header message\" needs a text after \"=\" [VX106]\n"},
    {"include name", "#include\n#include_if_exist=\n%Main\nRun\n ls\n",
     "menu.mnu:1:1: error: \"#include\" needs a file name after \"=\" [VX107]\n"
     "menu.mnu:2:1: error: \"#include_if_exist\" needs a file name after \"=\" [VX107]\n"},
    {"include not opened", "%Main\nRun\n ls\n#include=missing\n#include_if_exist=absent\n",
     "menu.mnu:4:1: error: the included file \"missing\" is not found beside this file nor in the current "
     "directory (also with \".mnu\") [VX108]\n"},
    {"item before the first menu", "Run\n ls\n%Main\nRun\n ls\n",
     "menu.mnu:1:1: error: the item \"Run\" comes before the first menu header [VX109]\n"
     "menu.mnu:2:2: error: an item line with no item above it: a menu header must be followed by an item "
     "title "
     "[VX110]\n"},
    {"item line after a header", "%Main\n  ls\nRun\n ls\n",
     "menu.mnu:2:3: error: an item line with no item above it: a menu header must be followed by an item "
     "title "
     "[VX110]\n"},
    {"twenty hot keys",
     "%Main\nRun\n ls\n#key 1\n#key 2\n#key 3\n#key 4\n#key 5\n#key 6\n#key 7\n#key 8\n#key 9\n#key 10\n#key "
     "11\n#key 12\n#key 13\n#key 14\n#key 15\n#key 16\n#key 17\n#key 18\n#key 19\n#key 20\n",
     "menu.mnu:23:1: error: more than 19 hot keys: the loader stops at the twentieth [VX111]\n"},
    {"no menu", "#shadow\n",
     "menu.mnu: error: the script defines no menu: there is nothing to open [VX113]\n"},
    {"first menu without choices", "%Main\n-- rule --\n",
     "menu.mnu:1:1: error: the first menu \"Main\" has no item with lines: it cannot be opened [VX113]\n"},
    {"comment cuts a command", "%Main\nAsk\n printf \"Enter: \"; read x\n ls ; a comment\n echo \"a;b\"\n",
     "menu.mnu:3:18: warning: \";\" starts a comment: \"read x\" is cut from this line; put \"#nocomments\" "
     "before "
     "the item, or write the \";\" between double quotes [VX201]\n"},
    {"no cut while comments are off", "%Main\n#nocomments\nAsk\n printf \"Enter: \"; read x\n#comments\n",
     ""},
    {"menu never opened", "%Main\nRun\n ls\n%Tools\nDisk\n df\n",
     "menu.mnu:4:1: warning: the menu \"Tools\" is never opened: no item line \"%Tools\" [VX202]\n"},
    {"menu opened only in a branch not loaded",
     "%Main\nRun\n ls\n#if_member vxcheck-no-such-group\nTools\n %Tools\n#endif\n%Tools\nDisk\n df\n", ""},
    {"item without lines", "%Main\nRun\n ls\nPrint\n-- rule --\n\n",
     "menu.mnu:4:1: warning: the item \"Print\" has no lines: it is shown as a separator [VX203]\n"},
    {"label twice", "%Main\nRun\n %main\n%MAIN\nOther\n ls\n",
     "menu.mnu:4:1: warning: the menu label \"MAIN\" is defined twice; \"%MAIN\" opens the first [VX204]\n"
     "menu.mnu:1:1: note: the first definition is here [VX204]\n"},
    {"keys twice", "%Main\nRun\n ls\n#key 0,77\n ls\n#f1=Help\n man vorlix\n#key 0,77\n ls\n#f1=Other\n ls\n",
     "menu.mnu:8:1: warning: the hot key 0,77 is defined twice; the first one is used [VX204]\n"
     "menu.mnu:4:1: note: the first definition is here [VX204]\n"
     "menu.mnu:10:1: warning: the function key F1 is defined twice; this one replaces the first [VX204]\n"
     "menu.mnu:6:1: note: the first definition is here [VX204]\n"},
    {"menu too large",
     "%Main\nA\n ls\nB\n ls\nC\n ls\nD\n ls\nE\n ls\nF\n ls\nG\n ls\nH\n ls\nI\n ls\nJ\n ls\nK\n ls\nL\n "
     "ls\nM\n "
     "ls\nN\n ls\nO\n ls\nP\n ls\nQ\n ls\nR\n ls\nS\n ls\nT\n ls\nU\n ls\nV\n ls\nW\n ls\nX\n ls\n",
     "menu.mnu:1:1: warning: the menu \"Main\" needs a screen of 9 x 32, more than 80 x 25 [VX205]\n"},
    {"include of a skipped branch",
     "#if %VXCHECK_UNSET_NAME%\n#include=nowhere.mnu\n#endif\n%Main\nRun\n ls\n",
     "menu.mnu:2:1: warning: the included file \"nowhere.mnu\" is not found; its branch is not loaded now, "
     "but it "
     "fails where the branch is taken [VX206]\n"},
    {"undefined reference",
     "#header message=Hello %VXCHECK_UNSET_NAME%\n%Main\nRun\n echo %VXCHECK_UNSET_NAME%\n",
     "menu.mnu:1:23: warning: %VXCHECK_UNSET_NAME% is defined nowhere in the script and is not in the "
     "environment "
     "[VX207]\n"
     "menu.mnu:4:7: warning: %VXCHECK_UNSET_NAME% is defined nowhere in the script and is not in the "
     "environment "
     "[VX207]\n"},
    {"references the script defines or tests",
     "%Main\nRun\n #ask NAME,Name\n echo %NAME%\n #if %WHO%\n echo %WHO%\n #endif\n", ""},
    {"condition on a typed value",
     "#if %ANSWER% = yes\n#endif\n%Main\nRun\n #ask ANSWER,Type it\n #if %ANSWER% = yes\n ls\n "
     "#endif\nPick\n #ask "
     "CHOICE,Pick\n \"One\"=1\n #if %CHOICE% = 1\n ls\n #endif\n",
     "menu.mnu:1:5: warning: the condition reads %ANSWER%, which only an item's \"#ask\" or \"#floppy\" "
     "defines: it "
     "does not exist while the script loads; indent the condition into the item [VX208]\n"
     "menu.mnu:6:6: warning: the condition compares %ANSWER%, a value the user types: it holds only for "
     "that text typed to the letter; offer a choice list instead [VX208]\n"},
    {"line too long",
     "%Main\nRun\n echo "
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
     "aaaaaaaaaa"
     "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\n",
     "menu.mnu:3:141: warning: the line is longer than 140 characters; the loader keeps the first 140 "
     "[VX210]\n"},
    {"submenu without a menu", "%Main\nRun\n %Tolls\n",
     "menu.mnu:3:2: warning: no menu is labelled \"Tolls\": the item shows \"Unable to locate menu "
     "labeled:\" "
     "[VX211]\n"},
    {"silenced", "#badthing ;vxcheck disable=VX101\n%Main\nRun\n printf x; read x ;vxcheck disable=VX201\n",
     ""},
    {"silencing names its code", "#badthing ;vxcheck disable=VX1011\n%Main\nRun\n ls\n",
     "menu.mnu:1:1: error: unknown directive \"#badthing\" [VX101]\n"},
    // A menu is measured once the next one begins; quick selection turned
    // on after it widens its choices all the same.
    {"quick selection after the menu",
     "%Main\nTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT\n ls\nSub\n "
     "%Other\n%Other\nX\n ls\n#quickselect\n",
     "menu.mnu:1:1: warning: the menu \"Main\" needs a screen of 83 x 10, more than 80 x 25 [VX205]\n"},
    {"without quick selection",
     "%Main\nTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTTT\n ls\nSub\n "
     "%Other\n%Other\nX\n ls\n",
     ""},
    // Labels are compared with the letters A to Z in either case, and
    // every other byte exactly ("@" and "`" differ by the case bit alone).
    {"labels alike but for one byte",
     "%Main\nA\n %a@\nB\n %LONGER LABEL\n%A@\nX\n ls\n%A`\nY\n ls\n%longer label\nZ\n ls\n",
     "menu.mnu:9:1: warning: the menu \"A`\" is never opened: no item line \"%A`\" [VX202]\n"},
};

// The helpers shared by the tests below. Check runs a script held in a string, Headlines reduces
// the text report to what a table row states, and Json_Of and Json_Expected turn such rows into
// the JSON that Json_Report must give. The text and the JSON of a diagnostic are thus held against
// the same literal and cannot drift apart unnoticed. Tests that care about another file name, a
// file's mode or a check without a fresh write call Check_Script themselves.
class Check_Test : public Script_Test {
protected:
    // Writes the script as menu.mnu, the name that expected texts must use, and checks it.
    // Check_Script appends to the vector it is given, so a new one is made for each call and a
    // test may call this repeatedly without finding earlier diagnostics again.
    std::vector<Diagnostic> Check(const std::string& script, bool all_branches = false) {
        Write("menu.mnu", script);
        std::vector<Diagnostic> found;
        Check_Script("menu.mnu", all_branches, &found);
        return found;
    }

    // The first line of every diagnostic of the text report.
    static std::string Headlines(const std::vector<Diagnostic>& found) {
        // The text report gives a headline and, where there is a line to show, the source line and
        // the caret line. Those two begin with a blank, as in "    4 | %B", while a headline
        // begins with the file name, so the first character of a line decides whether it is kept.
        std::string report = Text_Report(found);
        std::string headlines;
        for (std::size_t at = 0; at < report.size();) {
            // The walk relies on a newline after each line, the last included. Without one, find
            // would give npos, and npos + 1 wraps to 0, so the walk would start again at the
            // beginning and not end.
            std::size_t end = report.find('\n', at);
            if (report[at] != ' ') headlines += report.substr(at, end - at + 1);
            at = end + 1;
        }
        return headlines;
    }

    // The JSON a headline stands for.
    static std::string Json_Of(const std::string& headline) {
        // The place ends at the first colon followed by a blank; the colons inside it are followed
        // by digits. "menu.mnu:1:8: error: ..." gives the place "menu.mnu:1:8", and "menu.mnu:
        // error: ..." gives "menu.mnu" alone. A file name containing ": " would be cut too early.
        std::size_t colon = headline.find(": ");
        std::string place = headline.substr(0, colon);
        std::string rest = headline.substr(colon + 2);
        std::string severity = rest.substr(0, rest.find(':'));
        std::string message = rest.substr(severity.size() + 2);
        // The code is taken from the last bracket, and the message is cut at the last " [", so a
        // bracket inside the message itself would do no harm. From "... [VX102]" this leaves
        // "VX102]", and the next step drops the closing bracket.
        std::string code = message.substr(message.rfind('[') + 1);
        code = code.substr(0, code.find(']'));
        message = message.substr(0, message.rfind(" ["));
        std::string line = "0", column = "0";
        std::size_t first = place.find(':');
        std::string file = place.substr(0, first);
        if (first != std::string::npos) {
            // With "menu.mnu:1:8" the colons are at 8 and 10: the line is the one character from
            // 9, "1", and the column is what follows 10, "8". A place that has a line is taken to
            // have a column too.
            std::size_t second = place.find(':', first + 1);
            line = place.substr(first + 1, second - first - 1);
            column = place.substr(second + 1);
        }
        std::string escaped;
        // Quotes and backslashes are the characters escaped here, which is enough for the plain
        // messages of the table. A case whose message held a control character would need more,
        // since JSON does not allow one bare in a string.
        for (char c : message) {
            if (c == '"' || c == '\\') escaped += '\\';
            escaped += c;
        }
        // The reports are compared as strings, so the order of the fields and each blank count.
        // Line and column are numbers without quotes, and the source line is not part of the
        // object.
        return "{\"file\": \"" + file + "\", \"line\": " + line + ", \"column\": " + column +
               ", \"severity\": \"" + severity + "\", \"code\": \"" + code + "\", \"message\": \"" + escaped +
               "\"}";
    }

    // Builds the whole array: the objects stand one a line, each after a newline and a blank, with
    // the comma at the end of the line before. No diagnostics give "[]" on one line, not an opened
    // and closed array on two.
    static std::string Json_Expected(const std::string& headlines) {
        if (headlines.empty()) return "[]\n";
        std::string json = "[";
        bool first = true;
        for (std::size_t at = 0; at < headlines.size();) {
            std::size_t end = headlines.find('\n', at);
            json += first ? "\n " : ",\n ";
            // The newline is left off here, where Headlines keeps it, because Json_Of takes a
            // single headline. As there, the text must end with a newline for the walk to finish.
            json += Json_Of(headlines.substr(at, end - at));
            first = false;
            at = end + 1;
        }
        return json + "\n]\n";
    }
};

TEST_F(Check_Test, EveryFaultyScriptGivesExactlyItsDiagnosticsAsTextAndJson) {
    for (const Case& c : cases) {
        // Check_Script expects a machine already started, and each case gets a start of its own
        // before its script is checked.
        Start_Fake_Machine();
        std::vector<Diagnostic> found = Check(c.script);
        // EXPECT rather than ASSERT, so that one failing case does not hide the results of the
        // cases after it.
        EXPECT_EQ(Headlines(found), c.expected) << c.what;
        EXPECT_EQ(Json_Report(found), Json_Expected(c.expected)) << c.what;
    }
}

TEST_F(Check_Test, AReferenceIsFoundWhereverItStandsOnTheLine) {
    // Lines of every length from seven to twenty-three, the reference at
    // each place of the eight bytes that are looked at together.
    for (int before = 1; before <= 9; ++before)
        for (int after : {0, 3, 8}) {
            // The leading blank makes this an item line, loaded under the item "Run". The letters
            // around the reference only move it along the line and change the line's length; they
            // must hold no "%", or a second reference could appear.
            std::string line = " " + std::string(static_cast<std::size_t>(before), 'a') + "%VXCU%" +
                               std::string(static_cast<std::size_t>(after), 'b');
            std::vector<Diagnostic> found = Check("%Main\nRun\n" + line + "\n");
            // This has to stop the test when it fails, because found[0] is read next and an empty
            // vector has no such element.
            ASSERT_EQ(found.size(), 1u) << line;
            EXPECT_EQ(found[0].code, 207) << line;
            // The blank is column 1 and the letters fill the next columns, so the "%" stands at
            // before + 2: with one letter, " a%VXCU%", it is column 3.
            EXPECT_EQ(found[0].column, static_cast<std::uint32_t>(before + 2)) << line;
        }
}

TEST_F(Check_Test, ManyMenusAreToldApartByLabelWithoutRegardToCase) {
    // Each menu opens the next, written in lower case; one label comes
    // twice, one submenu line names no menu, and the last menu is opened
    // by nothing.
    constexpr int menus = 300;
    std::string script;
    for (int i = 0; i < menus; ++i)
        script += "%Menu " + std::to_string(i) + "\nGo\n %menu " + std::to_string(i + 1) + "\n";
    script += "%MENU 150\nAgain\n ls\n%Menu 300\nLast\n %Menu 999\n%Unopened\nEnd\n ls\n";
    std::vector<Diagnostic> found = Check(script);
    EXPECT_EQ(
        Headlines(found),
        "menu.mnu:901:1: warning: the menu label \"MENU 150\" is defined twice; \"%MENU 150\" opens the "
        "first [VX204]\n"
        "menu.mnu:451:1: note: the first definition is here [VX204]\n"
        "menu.mnu:906:2: warning: no menu is labelled \"Menu 999\": the item shows \"Unable to locate "
        "menu labeled:\" [VX211]\n"
        "menu.mnu:907:1: warning: the menu \"Unopened\" is never opened: no item line \"%Unopened\" "
        "[VX202]\n");
}

TEST_F(Check_Test, EachCheckShowsItsOwnHeaderLines) {
    // The room of the headers kept by one check serves the next one.
    std::vector<Diagnostic> found = Check("%Main\nRun\n ls\n%Alpha,1,2\nX\n ls\n");
    EXPECT_EQ(Text_Report(found),
              "menu.mnu:4:1: warning: the menu \"Alpha\" is never opened: no item line \"%Alpha\" [VX202]\n"
              "    4 | %Alpha,1,2\n"
              "      | ^\n");
    // This header is shorter than the one before and one line further down. Text left over from
    // the first check would show as a wrong source line or as a tail behind "%B".
    found = Check("%Main\nRun\n ls\n\n%B\nY\n ls\n");
    EXPECT_EQ(Text_Report(found),
              "menu.mnu:5:1: warning: the menu \"B\" is never opened: no item line \"%B\" [VX202]\n"
              "    5 | %B\n"
              "      | ^\n");
    // A header in the code page's bytes is shown as host text, as its
    // label is in the message.
    found = Check("%Main\nRun\n ls\n%Caf\x82\nX\n ls\n");
    ASSERT_EQ(found.size(), 1u);
    const std::string& message = found[0].message;
    // The label is the text between the first pair of quotes in the message. Comparing it with the
    // source line proves that both went through the same conversion, without fixing here which
    // host character the byte 0x82 becomes.
    std::size_t label = message.find('"') + 1;
    EXPECT_EQ(found[0].source, "%" + message.substr(label, message.find('"', label) - label));
}

TEST_F(Check_Test, TheReportShowsTheLineAndACaretUnderTheColumn) {
    // An indented line counts its own blanks and tabs; a tab stands under a tab.
    std::vector<Diagnostic> found = Check("%Main\nRun\n\t  echo %VXCHECK_UNSET_NAME%\n");
    EXPECT_EQ(
        Text_Report(found),
        "menu.mnu:3:9: warning: %VXCHECK_UNSET_NAME% is defined nowhere in the script and is not in the "
        "environment [VX207]\n"
        "    3 | \t  echo %VXCHECK_UNSET_NAME%\n"
        "      | \t       ^\n");
    // A UTF-8 script shows the host's own characters, one column each.
    found = Check(
        "%Men\xC3\xBC\nGr\xC3\xB6\xC3\x9F"
        "e\n printf \"\xC3\xA4\"; read x\n");
    // The umlaut takes two bytes but one column: the ";" is the twelfth character and the
    // thirteenth byte, and the report must say 12.
    EXPECT_EQ(Text_Report(found),
              "menu.mnu:3:12: warning: \";\" starts a comment: \"read x\" is cut from this line; put "
              "\"#nocomments\" "
              "before the item, or write the \";\" between double quotes [VX201]\n"
              "    3 |  printf \"\xC3\xA4\"; read x\n"
              "      |            ^\n");
}

TEST_F(Check_Test, APlainPasswordWarnsOnlyWhereOthersMayReadTheFile) {
    const std::string script =
        "%Main\nPay\n #password secret\n ls\nHashed\n #password "
        "$6$saltsalt$TVLlQcbpFVof5W3Yz4DTP6gRstiNuHwwTt6GLc1E5n0U0aDehy0S5knV8wiOQSpT0Y77vwPZN.Pq."
        "H91p5hVO1\n ls\n";
    Write("menu.mnu", script);
    // The file is written once and checked twice with only its mode changed, so the mode alone
    // accounts for the different results. With 0644 everyone may read it; with 0640 the group
    // still may, and that does not bring the warning.
    chmod("menu.mnu", 0644);
    std::vector<Diagnostic> found;
    Check_Script("menu.mnu", false, &found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].code, 209);
    EXPECT_EQ(found[0].line, 3u);
    EXPECT_EQ(found[0].column, 12u);
    chmod("menu.mnu", 0640);
    // Check_Script appends, so the warning of the first check has to be removed before the second
    // result can be seen to be empty.
    found.clear();
    Check_Script("menu.mnu", false, &found);
    EXPECT_TRUE(found.empty());
}

TEST_F(Check_Test, ErrorsStopAtFiftyWithANote) {
    std::string script = "%Main\nRun\n ls\n";
    for (int i = 0; i < 60; ++i) script += "#bad" + std::to_string(i) + "\n";
    std::vector<Diagnostic> found = Check(script);
    ASSERT_EQ(found.size(), 51u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(found[static_cast<std::size_t>(i)].severity, SEVERITY_ERROR);
    EXPECT_EQ(found[50].severity, SEVERITY_NOTE);
    EXPECT_EQ(found[50].line, 54u);
}

TEST_F(Check_Test, AllBranchesLoadsEitherSideAndKnowsTheyExcludeEachOther) {
    const std::string script =
        "%Main\nRun\n ls\n#if_member vxcheck-no-such-group\n#key 0,77\n ls\n#badthing\n#else\n#key 0,77\n "
        "ls\n#endif\n#key 0,77\n ls\n";
    std::vector<Diagnostic> found = Check(script);
    EXPECT_EQ(Headlines(found),
              "menu.mnu:12:1: warning: the hot key 0,77 is defined twice; the first one is used [VX204]\n"
              "menu.mnu:9:1: note: the first definition is here [VX204]\n");
    found = Check(script, true);
    EXPECT_EQ(Headlines(found),
              "menu.mnu:7:1: error: unknown directive \"#badthing\" [VX101]\n"
              "menu.mnu:12:1: warning: the hot key 0,77 is defined twice; the first one is used [VX204]\n"
              "menu.mnu:5:1: note: the first definition is here [VX204]\n");
}

TEST_F(Check_Test, AnIncludedFileIsNamedWithItsOwnLinesAndLoadingGoesOnAfterIt) {
    Write("part.mnu", "Extra\n ls\n#oops\n");
    std::vector<Diagnostic> found = Check("%Main\nRun\n ls\n#include=part\n#wrong\n");
    EXPECT_EQ(Headlines(found),
              "menu.mnu:5:1: error: unknown directive \"#wrong\" [VX101]\n"
              "part.mnu:3:1: error: unknown directive \"#oops\" [VX101]\n");
    // A file that includes itself is refused at its include, once.
    found = Check("%Main\nRun\n ls\n#include=menu.mnu\n");
    EXPECT_EQ(
        Headlines(found),
        "menu.mnu:4:1: error: the included file \"menu.mnu\" is being read already: a file cannot include "
        "itself [VX108]\n");
}

TEST_F(Check_Test, AScriptThatDoesNotOpenIsAnErrorOfTheFile) {
    std::vector<Diagnostic> found;
    // Called directly because Check would first create the script, under its own name.
    Check_Script("absent.mnu", false, &found);
    // With no line to point to, the report is the headline alone, without numbers, source line or
    // caret.
    EXPECT_EQ(Text_Report(found),
              "absent.mnu: error: cannot open the file (nor with \".mnu\" added) [VX108]\n");
}

TEST_F(Check_Test, TheLoadersOwnReportStaysAsItWas) {
    std::vector<Diagnostic> found = Check("%Main\nRun\n ls\n#badthing\n");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(Load("%Main\nRun\n ls\n#badthing\n"), 1);
    EXPECT_EQ(Report(), Fatal_Report("Syntax Error.", "menu.mnu", 4));
}

}  // namespace
