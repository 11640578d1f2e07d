// Loading scripts into the menu tree: line classes, menus, items, item
// lines, the fatal errors of loading, and bad input.
#include "script/loader.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "core/messages.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "script/check.h"
#include "script/script_fixture.h"

namespace {

// A result of -1 from Load or Exit_Code_Of means that loading ran to its end; every other value is
// the code the program stopped with. The tests therefore assert -1 before they look into the tree,
// which a stopped load leaves half built.
class Loader_Test : public Script_Test {
protected:
    // The invariants of a loaded tree: items numbered 1, 2, 3 ... in list
    // order with links both ways, the count equal to the last number, and
    // only special items with lines left in the table.
    static void Expect_Sound_Tree(const std::string& what) {
        for (Menu* menu = first_menu; menu; menu = menu->next_menu) {
            // The label is measured as a C string here, so a length that counted bytes behind an
            // embedded NUL would show up as a mismatch.
            EXPECT_EQ(std::string(menu->label).size(), static_cast<std::size_t>(menu->label_length)) << what;
            int number = 0;
            Item* previous = nullptr;
            for (Item* item = menu->first_item; item; item = item->next_item) {
                ++number;
                EXPECT_EQ(item->previous_item, previous) << what;
                // Parse_Item copies the held count into the number, so every item from the 255th
                // on carries 255: item 254 has 254, item 300 has 255.
                EXPECT_EQ(item->number, number < 255 ? number : 255) << what;
                previous = item;
            }
            EXPECT_EQ(menu->item_count, number < 255 ? number : 255) << what;
        }
        // Parse empties the slots without lines as its last step, so this holds only after a load
        // that ran to its end, not after a fatal error.
        for (Item* slot : special_item) {
            if (slot) {
                EXPECT_NE(slot->first_line, nullptr) << what;
            }
        }
    }
};

TEST_F(Loader_Test, BuildsMenusItemsAndLinesInScriptOrder) {
    // The line that starts with a tab has to reach Hand_To_Handler with a blank in front: a first
    // character other than a blank, '#' or '%' would make it an item title, and the menu would
    // have four items.
    ASSERT_EQ(Load("; the main menu\n"
                   "%Main,10,5,3\n"
                   "Editor\n"
                   "  cd /src\n"
                   "\tedit %1\n"
                   "\n"
                   "-- Tools --\n"
                   "Tools\n"
                   " %tools\n"
                   "%Tools\n"
                   "Disk\n"
                   " df -h\n"),
              -1);
    Menu* main_menu = Menu_At(0);
    Menu* tools = Menu_At(1);
    ASSERT_NE(main_menu, nullptr);
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(Menu_At(2), nullptr);
    EXPECT_STREQ(main_menu->label, "Main");
    EXPECT_EQ(main_menu->x, 10);
    EXPECT_EQ(main_menu->y, 5);
    EXPECT_EQ(main_menu->palette_number, 3);
    // A separator is an ordinary item to the loader, linked, numbered and counted like the others,
    // so two commands and one rule make 3.
    EXPECT_EQ(main_menu->item_count, 3);
    EXPECT_EQ(Titles_Of(main_menu), "Editor|-- Tools --|Tools");

    Item* editor = Item_At(main_menu, 0);
    Item* rule = Item_At(main_menu, 1);
    Item* last = Item_At(main_menu, 2);
    EXPECT_EQ(editor->title_length, 6);
    EXPECT_EQ(Lines_Of(editor->first_line), "cd /src|edit %1");
    EXPECT_EQ(rule->first_line, nullptr);  // a separator
    EXPECT_EQ(Lines_Of(last->first_line), "%tools");
    EXPECT_EQ(last->previous_item, rule);
    EXPECT_EQ(last->next_item, nullptr);
    EXPECT_STREQ(tools->label, "Tools");
    // The header gives no x and no directive has set a default placement, so Get_Value falls back
    // to default_x, which is 255 here.
    EXPECT_EQ(tools->x, 255);
    EXPECT_EQ(Lines_Of(Item_At(tools, 0)->first_line), "df -h");
    EXPECT_EQ(current_file, nullptr);  // later errors name no file
    // Comment lines and blank lines are counted too, though they put nothing into the tree; error
    // reports need the line's place in the file.
    EXPECT_EQ(line_count, 12);
    Expect_Sound_Tree("ordered script");
}

// A section skipped past the part of the file read at a time (with a line
// longer than it) moves the bytes the reader holds; the directive that
// began the skip, its #else and what follows load as written, also while
// the script is checked.
TEST_F(Loader_Test, SectionsSkippedAcrossTheReadingWindowLeaveTheLinesAround) {
    std::string skipped;
    // Each section comes to roughly 126,000 bytes: 3000 pairs of short lines make about 86,000,
    // and the single long line adds 40,000 more.
    for (int i = 0; i < 3000; ++i) skipped += "Skipped " + std::to_string(i) + "\r\n echo skipped\r\n";
    skipped += "Long\r\n echo " + std::string(40000, 'x') + "\r\n";
    // The variable is unset, so both conditions fail. The first skip ends at an #else whose part
    // is loaded, the second runs to its #endif with no alternative. The last line also checks that
    // a comment behind a command is still cut off after the skips.
    const std::string script = "%Main\r\nFirst\r\n echo 1\r\n#if %VXT_MISSING%\r\n" + skipped +
                               "#else\r\nKept\r\n echo kept\r\n#endif\r\n#if %VXT_MISSING%\r\n" + skipped +
                               "#endif\r\nLast\r\n\t echo last ; done\r\n";
    ASSERT_EQ(Load(script), -1) << Report();
    // A title from a skipped section in this list would mean that a skip ended early; a missing
    // "Kept" or "Last" would mean that it ran too far.
    EXPECT_EQ(Titles_Of(Menu_At(0)), "First|Kept|Last");
    EXPECT_EQ(Lines_Of(Item_At(Menu_At(0), 2)->first_line), "echo last");
    Expect_Sound_Tree("skipped sections");

    // The second pass takes the script_checked branch of Hand_Line_Over, where Check_Line_Loaded
    // is given the directive's line again after its handler has already read on through the
    // section. The line must still be intact then.
    Reset_Tree();
    std::vector<Diagnostic> found;
    Check_Script("menu.mnu", false, &found);
    EXPECT_TRUE(found.empty()) << Text_Report(found);
}

// The label runs up to the first comma with its blanks, so "%Main ,1,2,3" is labelled "Main " with
// the blank kept. Blanks around numbers do no harm: ", 4 , 6" gives 4 and 6. An empty field takes
// its own default without shifting the others, so ",,7" gives x 20 and y 7.
TEST_F(Loader_Test, MenuHeadersTakeTheirFieldsOrTheDefaults) {
    struct Case {
        const char* header;
        bool colour;
        const char* label;
        // These are the values after any fallback. Palette 12 is not taken and quietly becomes the
        // default 2, while an x of 300 is a fatal error, as FatalErrorsNameTheFileAndTheLine
        // shows.
        int x, y, palette_number;
    };
    // The defaults here: placement 20,3 and palette 2 (8 on monochrome).
    const Case cases[] = {
        {"%Main", true, "Main", 20, 3, 2},
        {"%Main,10,5", true, "Main", 10, 5, 2},
        {"%Main ,1,2,3", true, "Main ", 1, 2, 3},
        {"%Main,", true, "Main", 20, 3, 2},
        {"%Main,,7", true, "Main", 20, 7, 2},
        {"%Main,1,2,12", true, "Main", 1, 2, 2},
        {"%Main,1,2,3", false, "Main", 1, 2, 8},
        {"%", true, "", 20, 3, 2},
        {"%Two words, 4 , 6", true, "Two words", 4, 6, 2},
    };
    for (const Case& c : cases) {
        // Parse resets the tree but not default_x, default_y or default_palette, so without a
        // fresh machine the #default lines of one case could reach into the next.
        Start_Fake_Machine();
        // The monochrome case leaves out "#default palette 2", so the 8 set up here stays the
        // default, and it wins even over the 3 written in the header.
        if (!c.colour) Monochrome_Defaults();
        // The defaults must stand before the header, because Parse_Menu reads them at the moment
        // it handles the header line.
        std::string script = std::string("#default placement = 20,3\n") +
                             (c.colour ? "#default palette 2\n" : "") + c.header + "\n";
        ASSERT_EQ(Load(script), -1) << c.header;
        Menu* menu = first_menu;
        ASSERT_NE(menu, nullptr) << c.header;
        EXPECT_STREQ(menu->label, c.label) << c.header;
        EXPECT_EQ(static_cast<std::size_t>(menu->label_length), std::string(c.label).size()) << c.header;
        EXPECT_EQ(menu->x, c.x) << c.header;
        EXPECT_EQ(menu->y, c.y) << c.header;
        EXPECT_EQ(menu->palette_number, c.palette_number) << c.header;
        EXPECT_EQ(menu->item_count, 0) << c.header;
        EXPECT_EQ(menu->first_item, nullptr) << c.header;
    }
}

// A semicolon starts a title only because #nocomments stands before it; the quote and the dash
// need no such directive.
TEST_F(Loader_Test, ItemTitlesAreAnythingButBlankHashAndPercent) {
    ASSERT_EQ(Load("%M\n1st\n x\n\"Quoted\"\n x\n-\n#nocomments\n;semi\n x\n"), -1);
    EXPECT_EQ(Titles_Of(first_menu), "1st|\"Quoted\"|-|;semi");
    EXPECT_EQ(Lines_Of(Item_At(first_menu, 3)->first_line), "x");
}

// Both files exist, so the label tells which one was opened. Open_Suffixed turns to the suffix
// only when the plain name fails.
TEST_F(Loader_Test, NameIsOpenedAsWrittenBeforeTheSuffixIsTried) {
    Write("menu", "%Bare\n");
    Write("menu.mnu", "%Suffixed\n");
    ASSERT_EQ(Exit_Code_Of([] { Parse("menu"); }), -1);
    EXPECT_STREQ(first_menu->label, "Bare");

    Start_Fake_Machine();
    // The unknown directive is there to force a report, which shows the name current_file holds.
    // The item line before it passes, since loading stores commands without judging them.
    Write("other.mnu", "%Other\nItem\n bad line is fine\n#unknown\n");
    EXPECT_EQ(Exit_Code_Of([] { Parse("other"); }), exit_stop);
    // Once found with the suffix, the file is named with it.
    EXPECT_EQ(Report(), Fatal_Report("Syntax Error.", "other.mnu", 4));
}

TEST_F(Loader_Test, FatalErrorsNameTheFileAndTheLine) {
    struct Case {
        const char* script;
        const char* message_text;
        int line;
    };
    const Case cases[] = {
        {"; comment\n\nItem before menu\n", "Unexpected menu structure.", 3},
        {"%Main\n line after a header\n", "Unexpected menu structure.", 2},
        {" line before anything\n", "Unexpected menu structure.", 1},
        {"%Main,300\n", "Illegal or Missing Value.", 1},
        {"%Main\nItem\n cmd\n#unknown directive\n", "Syntax Error.", 4},
        {"%Main\n#nocomments\n; now an item\n#comments\n;comment\n#saver\n", "Syntax Error.", 6},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        EXPECT_EQ(Load(c.script), 1) << c.script;
        EXPECT_EQ(Report(), Fatal_Report(c.message_text, "menu.mnu", c.line)) << c.script;
    }
}

TEST_F(Loader_Test, MissingScriptIsReportedWithoutALine) {
    EXPECT_EQ(Exit_Code_Of([] { Parse("absent"); }), exit_stop);
    EXPECT_EQ(Report(), Fatal_Report("Unable to open file.", "absent", 0));

    Start_Fake_Machine();
    // A null name is refused before Parse sets current_file, so this report names neither file nor
    // line.
    EXPECT_EQ(Exit_Code_Of([] { Parse(nullptr); }), exit_stop);
    EXPECT_EQ(Report(), "Vorlix v1.73\n\nUnable to open file.\n\n");
}

// The limit of 80 includes the 80th character. The file with 81 exists as well, so its failure
// comes from the length test and not from a missing file. The report still shows all 81
// characters, because current_file then points to the caller's string instead of the copy in
// script_name.
TEST_F(Loader_Test, NameOfMoreThan80CharactersIsNotOpened) {
    std::string fits(80, 'n');
    Write(fits, "%Fits\n");
    ASSERT_EQ(Exit_Code_Of([&] { Parse(fits.c_str()); }), -1);
    EXPECT_STREQ(first_menu->label, "Fits");

    Start_Fake_Machine();
    std::string too_long(81, 'n');
    Write(too_long, "%Too long\n");
    EXPECT_EQ(Exit_Code_Of([&] { Parse(too_long.c_str()); }), exit_stop);
    EXPECT_EQ(Report(), Fatal_Report("Unable to open file.", too_long, 0));
}

// The slots can be emptied only once the whole script is read, since the lines of a special item
// follow its directive. Here the timer uses slot 0, the function keys the slot of their number,
// and hot keys are added from 11 on.
TEST_F(Loader_Test, SpecialItemsWithoutLinesDoNotSurviveLoading) {
    ASSERT_EQ(Load("#timer 5\n"
                   "#f1=Help\n"
                   "#f2=Run\n"
                   " run it\n"
                   "#key 27\n"
                   " leave\n"
                   "#key 0,59\n"
                   "%Main\n"
                   "Item\n"
                   " x\n"),
              -1);
    EXPECT_EQ(special_item[0], nullptr);
    EXPECT_EQ(special_item[1], nullptr);
    ASSERT_NE(special_item[2], nullptr);
    EXPECT_EQ(Lines_Of(special_item[2]->first_line), "run it");
    ASSERT_NE(special_item[11], nullptr);
    EXPECT_EQ(Lines_Of(special_item[11]->first_line), "leave");
    EXPECT_EQ(special_item[12], nullptr);
    // Clearing a slot does not give it back: the two hot keys took 11 and 12, so the next free one
    // is 13.
    EXPECT_EQ(hot_keys, 13);  // the hot key without lines still took its slot
    EXPECT_EQ(timer_holder, 6);
}

// Each block takes over the lines that follow it, while menu_tail stays on the last title of the
// menu. "Second" is therefore linked behind "First" and not behind the help item.
TEST_F(Loader_Test, ItemTitleAfterABlockJoinsTheCurrentMenu) {
    ASSERT_EQ(Load("%Main\n"
                   "First\n"
                   " one\n"
                   "#f1=Help\n"
                   " help\n"
                   "Second\n"
                   " two\n"
                   "#display,1,2,3\n"
                   " \"Boxed text\n"
                   "Third\n"
                   " three\n"
                   "%Other\n"
                   "#key 65\n"
                   " hot\n"
                   "Only\n"
                   " only\n"),
              -1);
    EXPECT_EQ(Titles_Of(Menu_At(0)), "First|Second|Third");
    // Here a block comes before the first title. Parse_Menu has cleared menu_tail, so "Only" still
    // becomes the first item of its menu.
    EXPECT_EQ(Titles_Of(Menu_At(1)), "Only");
    EXPECT_EQ(Lines_Of(Item_At(Menu_At(0), 1)->first_line), "two");
    EXPECT_EQ(Lines_Of(Item_At(Menu_At(0), 2)->first_line), "three");
    EXPECT_EQ(Lines_Of(special_item[1]->first_line), "help");
    EXPECT_EQ(Lines_Of(special_item[11]->first_line), "hot");
    // The block keeps its own fields.
    ASSERT_NE(first_text_block, nullptr);
    EXPECT_EQ(first_text_block->next_block, nullptr);
    EXPECT_EQ(first_text_block->x, 1);
    EXPECT_EQ(first_text_block->y, 2);
    EXPECT_EQ(first_text_block->palette_number, 3);
    EXPECT_EQ(Lines_Of(first_text_block->first_line), "\"Boxed text");
    Expect_Sound_Tree("items after blocks");
}

// The count is held in a byte's range; had it wrapped, 300 items would show as 300 - 256 = 44.
TEST_F(Loader_Test, MenuCountStopsAt255Items) {
    std::string script = "%Tall\n";
    for (int i = 1; i <= 300; ++i) script += "Item " + std::to_string(i) + "\n x\n";
    ASSERT_EQ(Load(script), -1);
    EXPECT_EQ(first_menu->item_count, 255);
    // Index 299 is the 300th item. Only the count stops; the list goes on and every item stays
    // reachable.
    EXPECT_EQ(Item_At(first_menu, 299)->number, 255);
    EXPECT_STREQ(Item_At(first_menu, 299)->title, "Item 300");
    Expect_Sound_Tree("tall menu");
}

// Find_Menu passes over leading '#' lines until it meets a '%' line. It gives up at the first
// other line, and at anything that begins with "#if", which includes "#if_member", because the
// target then depends on a condition. The indented directives are stored as item lines, not
// carried out while loading.
TEST_F(Loader_Test, FindMenuFollowsLeadingDirectivesToTheLabel) {
    ASSERT_EQ(Load("%Main\n"
                   "Plain\n"
                   " %TOOLS\n"
                   "After directives\n"
                   " #space c: 10\n"
                   " #ask X\n"
                   " %tools\n"
                   "Behind a conditional\n"
                   " #if_member staff\n"
                   " %tools\n"
                   "Command first\n"
                   " ls\n"
                   " %tools\n"
                   "%Tools\n"
                   "%tools\n"),
              -1);
    Menu* tools = Menu_At(1);
    EXPECT_EQ(Find_Menu(Item_At(first_menu, 0)->first_line), tools);  // the first of two equal labels
    EXPECT_EQ(Find_Menu(Item_At(first_menu, 1)->first_line), tools);
    EXPECT_EQ(Find_Menu(Item_At(first_menu, 2)->first_line), nullptr);
    EXPECT_EQ(Find_Menu(Item_At(first_menu, 3)->first_line), nullptr);
    // An item without lines passes a null first_line, so null must be accepted and give no menu.
    EXPECT_EQ(Find_Menu(nullptr), nullptr);
}

// The item asks for "Spaced" while the menu is labelled "Spaced " with a blank, and the comparison
// covers the whole label, ignoring only case.
TEST_F(Loader_Test, FindMenuShowsTheLabelItCannotLocate) {
    // Blanks before the comma belong to the label.
    ASSERT_EQ(Load("%Main\nItem\n %Spaced\n%Spaced ,1\n"), -1);
    // The error box waits for a key; without one the test ends while it shows.
    EXPECT_EQ(Exit_Code_Of([] { Find_Menu(first_menu->first_item->first_line); }), fake_input_ended);
    // All 25 rows are joined so that the test does not depend on where the box is drawn.
    std::string screen;
    for (std::uint8_t row = 0; row < 25; ++row) screen += Screen_Row(row) + "\n";
    EXPECT_NE(screen.find("Unable to locate menu labeled:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Spaced"), std::string::npos) << screen;
}

TEST_F(Loader_Test, NulBytesEndTheTextOfTheirLine) {
    // The length 21 must be given, since a string built from the literal alone would end at its
    // first NUL. It has to be kept in step with the literal: 9 + 6 + 6 bytes for the three lines.
    ASSERT_EQ(Load(std::string("%Ma\0in,3\nIt\0em\n c\0md\n", 21)), -1);
    EXPECT_STREQ(first_menu->label, "Ma");
    EXPECT_EQ(first_menu->label_length, 2);
    // The ",3" stands behind the NUL and is lost with the rest of the line, so x takes its
    // default.
    EXPECT_EQ(first_menu->x, 255);
    EXPECT_STREQ(first_menu->first_item->title, "It");
    EXPECT_EQ(first_menu->first_item->title_length, 2);
    EXPECT_EQ(Lines_Of(first_menu->first_item->first_line), "c");
}

// The test does not fix which of the two outcomes a script has. It requires only that a finished
// load leaves a sound tree and that a stopped one exits with 1 and a usable report.
TEST_F(Loader_Test, BadInputEndsInATreeOrAReportWithFileAndLine) {
    std::vector<std::pair<std::string, std::string>> scripts;
    scripts.push_back({"lines of 10000 characters", "%" + std::string(10000, 'M') + "\n" +
                                                        std::string(10000, 'I') + "\n " +
                                                        std::string(10000, 'c') + "\n"});
    scripts.push_back({"a number of 40 digits", "%Main," + std::string(39, '0') + "7\n"});
    scripts.push_back({"a fatal number of 40 digits", "%Main\n#timer " + std::string(40, '9') + "\n"});
    // The second part puts a NUL at the start of a line and right behind '%', the blank and '#',
    // so each branch of Hand_To_Handler meets a line cut short. Its length of 12 is counted by
    // hand, as the literal contains NULs.
    scripts.push_back({"NUL bytes", std::string(64, '\0') + std::string("\n%\0\n\0\n \0\n#\0\n", 12)});
    // Random bytes, and random picks of the script's own characters.
    const std::string script_bytes = "#%, \n\t;\"=!0123456789ifkeyfootermessagedisplay_/";
    // The fixed seed and the plain use of the generator's output make the same scripts on every
    // run, so a failing round can be repeated by its number.
    std::mt19937 random(1234);
    for (int round = 0; round < 120; ++round) {
        std::string bytes;
        bool raw = round % 2 == 0;
        for (int i = 0; i < 3000; ++i)
            bytes.push_back(raw ? static_cast<char>(random() & 0xFF)
                                : script_bytes[random() % script_bytes.size()]);
        scripts.push_back({(raw ? "random bytes " : "random script ") + std::to_string(round), bytes});
    }
    for (const auto& [what, script] : scripts) {
        Start_Fake_Machine();
        int code = Load(script);
        if (code == -1) {
            Expect_Sound_Tree(what);
            continue;
        }
        // Any other code fails here, including fake_input_ended, which would mean that loading had
        // stopped to wait for a key.
        ASSERT_EQ(code, 1) << what;
        const std::string report = Report();
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the report begins with the banner.
        EXPECT_EQ(report.rfind("Vorlix v1.73\n\n", 0), 0u) << what;
        EXPECT_NE(report.find("\n  file - "), std::string::npos) << what << "\n" << report;
        // Only an unopened file is named without a line.
        if (report.find("Unable to open file.") == std::string::npos) {
            EXPECT_NE(report.find("\n  line - "), std::string::npos) << what << "\n" << report;
        }
    }
}

// Names in a script are opened as the bytes it holds: UTF-8 in a UTF-8
// script, code-page bytes in a code-page one. A command that lost a
// character keeps the host's text of its line.
TEST_F(Loader_Test, NamesAreOpenedAsTheScriptsBytesAndLostCommandsKeepTheirText) {
    // Both files would show the same name on a screen, but their bytes differ: C3 BC is the UTF-8
    // form of the letter, 81 its code-page form. The label loaded tells which was opened.
    Write("Men\xC3\xBC.mnu", "%Aus UTF-8\nItem\n cmd\n");
    Write("Men\x81.mnu", "%Aus 437\nItem\n cmd\n");
    // The literal is split before the "e" because a hex escape takes in every hex digit that
    // follows, and "\x9Fe" would be one value too large for a byte.
    ASSERT_EQ(Load("%Haupt\nGr\xC3\xB6\xC3\x9F" "e\n echo \xE2\x80\x93 \xC3\xBC\n echo \xC3\xBC\n"
                   "#include=Men\xC3\xBC\n#backdrop file=B\xC3\xBCro.txt\n"),
              -1)
        << Report();
    EXPECT_STREQ(Menu_At(1)->label, "Aus UTF-8");
    EXPECT_STREQ(backdrop_file, "B\xC3\xBCro.txt");
    Item* item = first_menu->first_item;
    // Titles are kept in code-page bytes, one for each character, while the file names above keep
    // the bytes of the script.
    EXPECT_STREQ(item->title, "Gr\x94\xE1" "e");
    Linked_Text* lost = item->first_line;
    // The dash has no place in the code page and becomes '?', which sets host_line_lost;
    // Parse_Item_Text then keeps the original text beside the converted one.
    EXPECT_STREQ(lost->text, "echo ? \x81");
    EXPECT_STREQ(Host_Text_Of(lost), "echo \xE2\x80\x93 \xC3\xBC");
    EXPECT_EQ(Host_Text_Of(lost->next_line), nullptr);  // it converts back as it was
    Start_Fake_Machine();
    // A lone 81 is not valid UTF-8, so this script is read as code-page text and its include opens
    // the other file.
    ASSERT_EQ(Load("%Haupt\nItem\n cmd\n#include=Men\x81\n"), -1) << Report();
    EXPECT_STREQ(Menu_At(1)->label, "Aus 437");
}

// The demo script of the source tree loads whole from wherever it is
// started: its include and its backdrop file are found beside it.
TEST_F(Loader_Test, DemoScriptLoadsFromAnyDirectory) {
    const std::filesystem::path top = VX_SOURCE_DIR;
    const std::string absolute = (top / "examples/demo.mnu").string();
    struct Case {
        std::filesystem::path directory;
        const char* script;
    };
    // The three cases reach the script by a relative path, by a bare name that needs the suffix,
    // and by an absolute path from an unrelated directory. In the first and last the include is
    // not in the current directory, so it is found only because Open_Script_File looks beside the
    // including file first.
    const Case cases[] = {
        {top, "examples/demo.mnu"},
        {top / "examples", "demo"},
        {"/", absolute.c_str()},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        std::filesystem::current_path(c.directory);
        EXPECT_EQ(Exit_Code_Of([&] { Parse(c.script); }), -1) << c.script << "\n" << Report();
        std::string labels;
        // Each label is followed by a blank, the last one too, so the expected text ends with one.
        for (Menu* menu = first_menu; menu; menu = menu->next_menu) labels += std::string(menu->label) + " ";
        EXPECT_EQ(labels, "Main More Tools Disks Info Machine ") << c.script;
        EXPECT_NE(Titles_Of(first_menu).find("More examples"), std::string::npos) << c.script;
        for (int slot : {1, 2, 10, 11, 12})
            EXPECT_NE(special_item[slot], nullptr) << c.script << " slot " << slot;
        EXPECT_EQ(special_item[0], nullptr);  // the timer has no lines: the saver runs
        EXPECT_NE(first_text_block, nullptr);
        ASSERT_NE(backdrop_file, nullptr);
        EXPECT_STREQ(backdrop_file, "demo-backdrop.txt");
        // As the backdrop is drawn: beside the script, then here.
        Dos_File* backdrop = Platform_Open_Beside(backdrop_file, backdrop_beside);
        if (!backdrop) backdrop = Platform_Open_Read(backdrop_file);
        EXPECT_NE(backdrop, nullptr) << c.script;
        Platform_Close(backdrop);
        EXPECT_EQ(allow_comments, 1);
        Expect_Sound_Tree(c.script);
    }
    // The current directory belongs to the whole process, and the last case left it at the root.
    std::filesystem::current_path(top);
}

}  // namespace
