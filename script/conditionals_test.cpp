// Conditionals decided while loading, the skip scan, and includes.
#include "script/conditionals.h"

#include <cstdlib>
#include <string>

#include "platform/device.h"
#include "script/script_fixture.h"

namespace {

// Loads small scripts through the fixture and compares the exit code, the titles of the loaded
// menus and the text of the report. A load that runs to its end gives -1, and a fatal error gives
// 1 with a report naming a file and a line. Tests that load several scripts call
// Start_Fake_Machine between loads. The environment variables set around each test feed the
// substitution in the conditions, and Branch_Taken turns one directive into the titles it lets
// through.
class Conditionals_Test : public Script_Test {
protected:
    // VXT_PAIR carries an "=" so that expansion itself can bring an operator into a condition. The
    // cases also rely on VXT_MISSING being absent from the environment.
    void SetUp() override {
        setenv("VXT_OS", "dos", 1);
        setenv("VXT_EMPTY", "", 1);
        setenv("VXT_PAIR", "a=b", 1);
        Script_Test::SetUp();
    }
    void TearDown() override {
        Script_Test::TearDown();
        unsetenv("VXT_OS");
        unsetenv("VXT_EMPTY");
        unsetenv("VXT_PAIR");
    }

    // Loads a menu whose item is "Yes" when the directive's condition holds
    // and "No" when it does not; the titles of the menu.
    std::string Branch_Taken(const std::string& directive) {
        Start_Fake_Machine();
        // When the condition holds, "Yes" loads and the "#else" then skips to "#endif"; when it
        // does not, the skip stops at "#else" and "No" loads. "After" shows that loading resumes
        // past the "#endif" either way.
        int code = Load("%Main\n" + directive + "\nYes\n y\n#else\nNo\n n\n#endif\nAfter\n a\n");
        // A load that ended early yields text no expected title list matches, so the failed
        // comparison shows the report itself.
        if (code != -1) return "exit " + std::to_string(code) + ": " + Report();
        return Titles_Of(first_menu);
    }
};

TEST_F(Conditionals_Test, TextConditionsCompareExpandedTexts) {
    struct Case {
        const char* directive;
        bool holds;
    };
    // The operator is searched for after expansion: "%VXT_OS% == DOS" is tested as "dos == DOS",
    // ignoring case. Blanks around the operator are dropped from both sides.
    const Case cases[] = {
        {"#if %VXT_OS% == DOS", true},
        {"#if %vxt_os%=DOS", true},
        {"#IF %VXT_OS%   =   dos", true},
        {"#if %VXT_OS% != DOS", false},
        {"#if %VXT_OS%!=unix", true},
        {"#if %VXT_OS%", true},              // the variable exists
        {"#if %VXT_MISSING%", false},        // it stays in the text, "%" first
        {"#if %VXT_MISSING% != yes", true},  // the reference itself differs
        {"#if %VXT_EMPTY%", false},          // nothing left to test
        {"#if", false},
        {"#if %VXT_PAIR%", false},  // the value's "=" splits it: "a" against "b"
        {"#if plain words", true},
        {"#if a=b", false},
        {"#if dos=%VXT_OS%", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Branch_Taken(c.directive), c.holds ? "Yes|After" : "No|After") << c.directive;
}

TEST_F(Conditionals_Test, ExclamationWithoutEqualsIsASyntaxError) {
    EXPECT_EQ(Load("%Main\n\n#if %VXT_OS% ! dos\n"), 1);
    EXPECT_EQ(Report(), Fatal_Report("Syntax Error.", "menu.mnu", 3));
}

TEST_F(Conditionals_Test, IdentityConditionsAskTheNetwork) {
    struct Case {
        const char* directive;
        bool with_client;
        bool holds;
    };
    // A section is skipped when the lookup result equals the "!" flag. With no client the lookup
    // finds nothing, so the plain forms fail and the reversed ones hold.
    const Case cases[] = {
        {"#if_member staff", true, true},
        {"#if_member !staff", true, false},
        {"#if_member ops", true, false},
        {"#if_member host/%VXT_OS%", true, true},  // the argument is expanded
        {"#if_username ALICE", true, true},
        {"#if_username !bob", true, true},
        {"#if_username other/alice", true, false},
        {"#if_member staff", false, false},
        {"#if_member !staff", false, true},
        {"#if_username alice", false, false},
        {"#if_username !alice", false, true},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        // The group "dos" is there for "host/%VXT_OS%", which expands to "host/dos".
        if (c.with_client) machine_connections = {{"HOST", "alice", {"staff", "dos"}}};
        int code = Load(std::string("%Main\n") + c.directive + "\nYes\n y\n#else\nNo\n n\n#endif\n");
        ASSERT_EQ(code, -1) << c.directive << Report();
        EXPECT_EQ(Titles_Of(first_menu), c.holds ? "Yes" : "No")
            << c.directive << (c.with_client ? "" : " (no client)");
    }
}

TEST_F(Conditionals_Test, SkippedSectionPassesOverNestedConditionals) {
    // The skip starts at depth 0. "#if_member" raises it to 1, so the "#else" below it is passed
    // over; "#if_username" and the "#if" inside it reach 2 and come back to 0. The "#include" is
    // passed over unopened, and the next "#else", met at depth 0, ends the skip. The closing
    // "#bad" forces a report, which exposes the line count.
    ASSERT_EQ(Load("%Main\n"
                   "#if %VXT_OS% == unix\n"
                   "Skipped 1\n"
                   " #endif\n"  // indented: an item's own conditional
                   "#if_member staff\n"
                   "Skipped 2\n"
                   "#else\n"
                   "Skipped 3\n"
                   "#endif\n"
                   "#if_username bob\n"
                   "#if %VXT_OS%\n"
                   "#endif\n"
                   "#endif\n"
                   "#if_group staff\n"
                   "#endif\n"
                   "#include=absent.mnu\n"
                   "#else\n"
                   "Taken\n"
                   " t\n"
                   "#endif\n"
                   "Last\n"
                   " l\n"
                   "#bad\n"),
              1);
    EXPECT_EQ(Titles_Of(first_menu), "Taken|Last");
    // Skipped lines are counted.
    EXPECT_EQ(Report(), Fatal_Report("Syntax Error.", "menu.mnu", 23));
}

TEST_F(Conditionals_Test, ElseEndsTheBranchThatWasTaken) {
    struct Case {
        const char* what;
        const char* body;
        const char* titles;
    };
    // Loading keeps no record of open conditionals: an "#else" that is reached starts a skip, and
    // a stray "#endif" does nothing. In the second case the first "#else" skips B, the second one
    // ends that skip, and C loads.
    const Case cases[] = {
        {"true branch, then else", "#if %VXT_OS%\nA\n#else\nB\n#endif\nC\n", "A|C"},
        {"a second else of the same level", "#if %VXT_OS%\nA\n#else\nB\n#else\nC\n#endif\nD\n", "A|C|D"},
        {"else without a conditional", "A\n#else\nB\n#endif\nC\n", "A|C"},
        {"endif without a conditional", "A\n#endif\nB\n", "A|B"},
        {"nested else inside a skipped branch", "#if a=b\n#if x\nA\n#else\nB\n#endif\n#else\nC\n#endif\n",
         "C"},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        ASSERT_EQ(Load(std::string("%Main\n") + c.body), -1) << c.what << Report();
        EXPECT_EQ(Titles_Of(first_menu), c.titles) << c.what;
    }
}

TEST_F(Conditionals_Test, DeepNestingIsSkippedUpTo255Levels) {
    // The outer "#if a=b" fails, so the inner levels are only counted by the skip and their own
    // conditions are never evaluated.
    auto nested = [](int levels) {
        std::string script = "%Main\n#if a=b\n";
        for (int i = 0; i < levels; ++i) script += "#if x\nInner\n";
        for (int i = 0; i < levels; ++i) script += "#endif\n";
        return script + "#endif\nAfter\n a\n";
    };
    ASSERT_EQ(Load(nested(255)), -1);
    EXPECT_EQ(Titles_Of(first_menu), "After");

    // One level more than the depth can count ends on the line that opens it.
    Start_Fake_Machine();
    EXPECT_EQ(Load(nested(256)), 1);
    EXPECT_EQ(Report(), Fatal_Report("Syntax Error.", "menu.mnu", 2 + 2 * 255 + 1));

    // Conditionals that hold keep no count at all.
    Start_Fake_Machine();
    std::string held = "%Main\n";
    for (int i = 0; i < 1000; ++i) held += "#if x\n";
    ASSERT_EQ(Load(held + "Deep\n d\n"), -1);
    EXPECT_EQ(Titles_Of(first_menu), "Deep");
}

TEST_F(Conditionals_Test, MissingEndifSkipsOnlyTheRestOfItsFile) {
    Write("part.mnu", "Included\n i\n#if a=b\nHidden\n h\n");
    // The skip begun in part.mnu ends with that file, so "Outer" still loads. The second unclosed
    // "#if" drops the rest of menu.mnu without an error.
    ASSERT_EQ(Load("%Main\n#include=part.mnu\nOuter\n o\n#if a=b\nNever\n n\n"), -1);
    EXPECT_EQ(Titles_Of(first_menu), "Included|Outer");
}

TEST_F(Conditionals_Test, IncludedFilesLoadInPlaceAndShareTheAnchors) {
    Write("items.mnu", "Second\n s1\n");
    Write("half.mnu", "Third\n t1\n");
    Write("tail",
          "%Tail\nT\n x\n\xff"
          "ignored\n");
    ASSERT_EQ(Load("%Main\n"
                   "First\n"
                   " f1\n"
                   "#include = items.mnu\n"
                   " s2\n"  // the included file ended inside its item
                   "#include_if_exist=half\n"
                   "#include_if_exist=absent\n"
                   " t2\n"
                   "#include=tail\n"
                   "#include=%VXT_OS%\n"),
              1);
    EXPECT_EQ(Titles_Of(Menu_At(0)), "First|Second|Third");
    EXPECT_EQ(Lines_Of(Item_At(Menu_At(0), 1)->first_line), "s1|s2");
    EXPECT_EQ(Lines_Of(Item_At(Menu_At(0), 2)->first_line), "t1|t2");
    // The name and a line count of 0 are set before the file is opened, hence the 0 in the report
    // below.
    EXPECT_EQ(Titles_Of(Menu_At(1)), "T");  // reading stopped at the 0xFF
    // The name is taken as written: no substitution.
    EXPECT_EQ(Report(), Fatal_Report("Unable to open file.", "%VXT_OS%", 0));
}

TEST_F(Conditionals_Test, ReportsNameTheFileBeingRead) {
    struct Case {
        const char* what;
        const char* script;
        const char* file;
        int line;
        const char* message_text;
    };
    Write("inner.mnu", "; inner\nItem\n#bogus\n");
    Write("good.mnu", "Item\n x\n");
    // A missing name is caught before the switch to the included file, so the outer file and the
    // directive's line are reported. After an include returns, the outer name and count are
    // restored. "inner" is reported with its extension because ".mnu" is added in the buffer that
    // the current file name points to.
    const Case cases[] = {
        {"inside the included file", "%Main\n\n#include=inner\n", "inner.mnu", 3, "Syntax Error."},
        {"after it, the outer file", "%Main\n#include=good.mnu\n\n#bogus\n", "menu.mnu", 4, "Syntax Error."},
        {"after a missing optional one", "%Main\n#include_if_exist=none\n#bogus\n", "menu.mnu", 3,
         "Syntax Error."},
        {"an include that cannot be opened", "%Main\n#include=none.mnu\n", "none.mnu", 0,
         "Unable to open file."},
        {"an include without a name", "%Main\n#include\n", "menu.mnu", 2, "Illegal or Missing Value."},
        {"an include with nothing after =", "%Main\n\n#include_if_exist =\n", "menu.mnu", 3,
         "Illegal or Missing Value."},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        EXPECT_EQ(Load(c.script), 1) << c.what;
        EXPECT_EQ(Report(), Fatal_Report(c.message_text, c.file, c.line)) << c.what;
    }
}

// The limit applies to the name as written; the buffer's 84 bytes leave room for ".mnu" and the
// NUL after 79 characters.
TEST_F(Conditionals_Test, IncludeNameHoldsAt79Characters) {
    std::string fits(79, 'i');
    Write(fits, "Item\n x\n");
    ASSERT_EQ(Load("%Main\n#include=" + fits + "\n"), -1);
    EXPECT_EQ(Titles_Of(first_menu), "Item");

    Start_Fake_Machine();
    EXPECT_EQ(Load("%Main\n\n#include=" + std::string(80, 'i') + "\n"), 1);
    EXPECT_EQ(Report(), Fatal_Report("Illegal or Missing Value.", "menu.mnu", 3));
}

TEST_F(Conditionals_Test, ScriptThatIncludesItselfEndsWithAReport) {
    struct Case {
        const char* what;
        const char* script;
        const char* file;
    };
    Write("a.mnu", "Item A\n a\n#include=b.mnu\n");
    Write("b.mnu", "Item B\n b\n#include=./a.mnu\n");
    // A file still being read cannot be opened again, even under another path, and the optional
    // form of the directive does not excuse it.
    const Case cases[] = {
        {"directly", "%Main\n#include=menu.mnu\n", "menu.mnu"},
        {"by another path", "%Main\n#include_if_exist=./menu\n", "./menu.mnu"},
        {"through other files", "%Main\n#include=a.mnu\n", "./a.mnu"},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        EXPECT_EQ(Load(c.script), 1) << c.what;
        EXPECT_EQ(Report(), Fatal_Report("Unable to open file.", c.file, 0)) << c.what;
    }
}

TEST_F(Conditionals_Test, IncludesNestUpTo64OpenFiles) {
    // menu.mnu includes f1.mnu, which includes f2.mnu, and so on up to the last.
    auto chain = [this](int last) {
        for (int k = 1; k <= last; ++k)
            Write("f" + std::to_string(k) + ".mnu",
                  k < last ? "#include=f" + std::to_string(k + 1) + ".mnu\n" : std::string("Deepest\n x\n"));
        return Load("%Main\n#include=f1.mnu\n");
    };
    // menu.mnu counts as one of the 64, so 63 included files fit and f64.mnu would be the 65th.
    ASSERT_EQ(chain(63), -1);
    EXPECT_EQ(Titles_Of(first_menu), "Deepest");

    Start_Fake_Machine();
    EXPECT_EQ(chain(64), 1);
    EXPECT_EQ(Report(), Fatal_Report("Unable to open file.", "f64.mnu", 0));
}

TEST_F(Conditionals_Test, TheSameFileMayBeIncludedTwiceInARow) {
    Write("item.mnu", "Item\n x\n");
    // The first inclusion has finished before the second begins, unlike a file that includes
    // itself. Equal titles are both kept.
    ASSERT_EQ(Load("%Main\n#include=item.mnu\n#include=item.mnu\n"), -1);
    EXPECT_EQ(Titles_Of(first_menu), "Item|Item");
}

}  // namespace
