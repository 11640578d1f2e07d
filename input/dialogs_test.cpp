// The exit question, the choice list and the entry line on a real screen.
#include "input/dialogs.h"

#include <cstring>
#include <string>

#include "core/messages.h"
#include "input/events.h"
#include "input/test_input.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"

namespace {

// The first window holds the item being run (its line is what the dialog
// items borrow to count as choosable): columns 2 to 9, rows 4 to 10.
class Dialog_Test : public Vorlix_Test {
protected:
    // The borrowed line comes from here: the dialogs take it from the current item, so a test
    // needs an open menu with a selected item before it calls Exit_Query or String_Query.
    Test_Tree tree;
    Menu* main_menu = nullptr;

    void SetUp() override {
        Vorlix_Test::SetUp();
        Get_Video_Info("");
        Set_Up_Mouse();
        Display_Backdrop();
        show_time = 0;  // no clock coming and going between screens compared
        // Opening Main on the empty stack brings win_index to 0, the value the tests expect again
        // once a dialog has closed.
        win_index = empty_stack;
        // The longest text has 4 characters and right - left is 3 more, so the window ends at
        // column 9. Frame, title and separator take rows 4 to 6, the items rows 7 to 9.
        main_menu = tree.Make_Menu("Main", {"Word", "Mail", "Quit"}, 2, 4);
        Open(main_menu);
    }
    // The same three steps with which Do_Query_Window puts up a menu. A failed ASSERT_EQ leaves
    // only this function, not the test that called it.
    void Open(Menu* menu) {
        ASSERT_EQ(Windowfy_Menu(menu), 1);
        Display_Menu(nullptr);
        Select(current_item);
    }
    // Text only, without attributes: two screens that differ just in colour compare as equal.
    static std::string Screen() {
        std::string all;
        for (std::uint8_t row = 0; row < 25; ++row) all += Screen_Row(row) + "\n";
        return all;
    }
    // The cells of a row from a column on.
    static std::string Row_From(std::uint8_t column, std::uint8_t row, std::size_t count) {
        return Screen_Row(row).substr(column, count);
    }
    // The colours of the selected item, packed as the screen holds them: background 1 and text 15
    // give 1 * 16 + 15 = 31.
    static std::uint8_t Bar_Attribute(std::uint8_t palette_number) {
        const Palette& p = palette[palette_number];
        return static_cast<std::uint8_t>(p.bar_background * 16 + p.bar_text_color);
    }
};

// ---------------------------------------------------------------- exit question

using Exit_Query_Test = Dialog_Test;

TEST_F(Exit_Query_Test, OpensCentredWithYesSelected) {
    // Left waiting: the question is on the screen.
    EXPECT_EQ(Exit_Code_Of([] { Exit_Query(); }), fake_input_ended);
    // "Exit Menu?" gives a window 13 wide and 5 high: columns 33 to 46, rows 9 to 14.
    EXPECT_EQ(Screen_Char(33, 9), 0xC9);
    // The title's 10 characters plus 3 lead from column 33 to 46; two items below title and
    // separator put the last frame row at 14.
    EXPECT_EQ(Screen_Char(46, 14), 0xBC);
    EXPECT_EQ(Row_From(34, 10, 12), " Exit Menu? ");
    EXPECT_EQ(Row_From(34, 12, 4), " Yes");
    EXPECT_EQ(Row_From(34, 13, 3), " No");
    // Column 34 is the blank before the title, so column 35 holds the first letter of each answer.
    EXPECT_EQ(Screen_Attribute(35, 12), Bar_Attribute(message_palette));
    EXPECT_NE(Screen_Attribute(35, 13), Bar_Attribute(message_palette));
}

// Enter becomes event_run_item with item 1 selected, the one combination on which Exit_Query calls
// Clean_Up and leaves the program.
TEST_F(Exit_Query_Test, EnterOnYesEndsTheProgramWithCodeOne) {
    Press(key_enter);
    EXPECT_EQ(Exit_Code_Of([] { Exit_Query(); }), exit_stop);
    // The screen was restored for the command interpreter first.
    EXPECT_EQ(Screen_Row(10), std::string(80, ' '));
    // The starting values differ from the expected 0, 0 and true, so a cursor query that stored
    // nothing would fail the checks.
    std::uint8_t column = 9, row = 9;
    bool shown = false;
    Machine_Cursor(&column, &row, &shown);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(shown);
}

// Each case must make Exit_Query return, which Exit_Code_Of reports as -1. Backspace and the left
// arrow both arrive as event_close_top_window, which the question ignores, so those cases need
// further keys to end.
TEST_F(Exit_Query_Test, AnswersThatGoOn) {
    std::string before = Screen();
    struct Case {
        const char* name;
        // A function and not a list of keys, so that the input is queued only when its own case
        // runs.
        void (*input)();
        int type;
    };
    const Case cases[] = {
        {"Escape", [] { Press(key_escape); }, event_close_windows},
        {"right click", [] { Fake_Mouse(60, 20, 2); }, event_close_windows},
        {"No", [] { Press({key_down, key_enter}); }, event_run_item},
        // Backspace closes no question: Down and Enter after it choose No.
        {"Backspace", [] { Press({key_backspace, key_down, key_enter}); }, event_run_item},
        {"Left arrow", [] { Press({key_left, key_down, key_enter}); }, event_run_item},
        {"a click on No", [] { Fake_Mouse(36, 13, 1); }, event_run_item},
    };
    for (const Case& c : cases) {
        // Update_Mouse skips an unchanged mouse state and counts a press only if the button was up
        // before, so state left by one case could swallow the next one's click.
        Park_Pointer();
        c.input();
        EXPECT_EQ(Exit_Code_Of([] { Exit_Query(); }), -1) << c.name;
        EXPECT_EQ(event.type, c.type) << c.name;
        EXPECT_EQ(win_index, 0) << c.name;
        EXPECT_EQ(current_menu, main_menu) << c.name;
        EXPECT_EQ(Screen(), before) << c.name << ": the screen under the question comes back";
    }
}

TEST_F(Exit_Query_Test, QuickSelectShowsOneAndTwo) {
    quick_select = 1;
    EXPECT_EQ(Exit_Code_Of([] { Exit_Query(); }), fake_input_ended);
    EXPECT_NE(Screen().find("1) Yes"), std::string::npos);
    EXPECT_NE(Screen().find("2) No"), std::string::npos);
}

// No Enter is needed: Quick_Select turns "2" into item 2 and raises event_run_item itself. Folding
// with 0x20 leaves digits alone, since they already have that bit set.
TEST_F(Exit_Query_Test, QuickSelectKeysAnswerAtOnce) {
    quick_select = 1;
    Type("2");
    EXPECT_EQ(Exit_Code_Of([] { Exit_Query(); }), -1);
    EXPECT_EQ(event.type, event_run_item);
    Type("1");
    EXPECT_EQ(Exit_Code_Of([] { Exit_Query(); }), exit_stop);
}

// Yes is still selected, so the question's result is 1 here too; only the test for event_run_item
// in Exit_Query keeps the program running. Type and key stay in event for the caller to act on.
TEST_F(Exit_Query_Test, FunctionKeyClosesTheQuestionAndLeavesItsItem) {
    tree.Special(4);
    Press(Function_Key(4));
    EXPECT_EQ(Exit_Code_Of([] { Exit_Query(); }), -1);
    EXPECT_EQ(event.type, event_run_special_item);
    EXPECT_EQ(event.key, 4);
    EXPECT_EQ(win_index, 0);
}

TEST_F(Exit_Query_Test, HoldsTheLongestTitleOfAnyEdition) {
    const char* const* english = message;
    const char* texts[message_count];
    // All texts are copied first, so that every message not replaced below still has a valid
    // pointer.
    for (int n = 0; n < message_count; ++n) texts[n] = english[n];
    texts[10] = "Quitter le menu ?";
    texts[11] = "Non";
    // No stands before Yes in the table, while the window lists Yes first; row 12 below therefore
    // shows this text.
    texts[12] = "Oui";
    message = texts;
    int code = Exit_Code_Of([] { Exit_Query(); });
    // The global must not keep pointing at texts, which ends with this test.
    message = english;
    EXPECT_EQ(code, 124);
    // 17 characters make the window 20 wide: columns 30 to 50.
    EXPECT_EQ(Row_From(31, 10, 19), " Quitter le menu ? ");
    EXPECT_EQ(Row_From(31, 12, 4), " Oui");
}

// ---------------------------------------------------------------- choice list

class Choice_Query_Test : public Dialog_Test {
protected:
    // Room for 139 characters and the NUL, the most Choice_Query writes. The text "keep" shows
    // whether it wrote at all.
    char destination[140] = "keep";

    // The #ask line and its choice lines below it, as the item run leaves
    // them: current_text on the #ask line.
    void Choices(std::initializer_list<const char*> lines) {
        Linked_Text* line = tree.Line("#ask v, Pick one");
        current_text = line;
        // Each line is linked behind the one before. Choice_Query numbers the choices in this
        // order and later counts the same number of steps from the #ask line to find the chosen
        // one.
        for (const char* text : lines) line = tree.Line(text, line);
        // This line does not begin with a quotation mark, which is what ends the list of choices.
        tree.Line("echo after", line);
    }
    // The prompt is passed separately; Choice_Query uses the #ask line only as the place where the
    // choices start.
    void Ask(const char* prompt = "Pick one") { Choice_Query(prompt, destination); }
};

// Beta has no equals sign after its title, so its item gets no line and cannot be chosen. Its
// letter therefore finds nothing, and Enter still runs Alpha. Blanks inside a value survive, as "g
// value" shows.
TEST_F(Choice_Query_Test, SelectionPassesOverChoicesWithoutValue) {
    Choices({"\"Alpha\" = a", "\"Beta\"", "\"Gamma\"=g  value"});
    struct Case {
        const char* name;
        std::initializer_list<Test_Key> keys;
        const char* value;
    };
    const Case cases[] = {
        {"Enter", {key_enter}, "a"},
        {"Down over the separator", {key_down, key_enter}, "g  value"},
        {"Up wraps to the bottom", {key_up, key_enter}, "g  value"},
        {"Down wraps to the top", {key_down, key_down, key_enter}, "a"},
        {"End", {key_end, key_enter}, "g  value"},
        {"first letter", {{'g', 0x22}, key_enter}, "g  value"},
        {"the separator's letter", {{'b', 0x30}, key_enter}, "a"},
        {"Escape", {key_escape}, "keep"},
    };
    for (const Case& c : cases) {
        // The previous case left its value here; without the reset, Escape could not be seen to
        // write nothing.
        std::strcpy(destination, "keep");
        Press(c.keys);
        Ask();
        EXPECT_STREQ(destination, c.value) << c.name;
        EXPECT_EQ(win_index, 0) << c.name;
    }
}

TEST_F(Choice_Query_Test, SeparatorCarriesItsText) {
    Choices({"\"Alpha\" = a", "\"Beta\"", "\"Gamma\"=g"});
    EXPECT_EQ(Exit_Code_Of([this] { Ask(); }), fake_input_ended);
    // "Pick one" and three choices: columns 34 to 45, rows 9 to 15; the
    // separator on row 13.
    EXPECT_EQ(Screen_Char(34, 13), 0xC7);
    // A choice without a value is drawn as a separator with its title set into the line.
    EXPECT_NE(Screen_Row(13).find("Beta"), std::string::npos);
    EXPECT_EQ(Screen_Char(35, 13), 0xC4);
    EXPECT_EQ(Screen_Attribute(36, 12), Bar_Attribute(main_menu->palette_number)) << "Alpha selected";
}

// Whether a choice has a value is decided by the text after its closing quotation mark, but the
// value is taken from the whole line. For the first choice it thus begins behind the equals sign
// in "Ratio=1".
TEST_F(Choice_Query_Test, ValueIsWhatFollowsTheFirstEqualsSign) {
    Choices({"\"Ratio=1\" = two", "\"Tail=\""});
    Press(key_enter);
    Ask();
    EXPECT_STREQ(destination, "1\" = two");
    // An equals sign only inside the title makes no value.
    Press({key_down, key_enter});
    Ask();
    // Down finds no other choosable item and wraps back to the first, so Enter gives the same
    // value again.
    EXPECT_STREQ(destination, "1\" = two") << "the second choice is a separator";
}

// The title ends at the first comma; the numbers after it are column 10, row 5 and palette 3.
TEST_F(Choice_Query_Test, PlacementAndPaletteFromThePrompt) {
    Choices({"\"Alpha\"=a"});
    EXPECT_EQ(Exit_Code_Of([this] { Ask("Pick,10,5,3"); }), fake_input_ended);
    EXPECT_EQ(Screen_Char(10, 5), 0xC9);
    // "Alpha" and a blank on either side make the inside 7 wide. "Pick" leaves 3 blanks, two of
    // them on the left, so its first letter is in column 13.
    EXPECT_EQ(Row_From(11, 6, 7), "  Pick ");
    const Palette& p = palette[3];
    EXPECT_EQ(Screen_Attribute(13, 6), p.background * 16 + p.title_color);
}

// With nothing to choose the window is refused, and Do_Query_Window itself sets the close event
// with key 1. Choice_Query then returns before it touches destination.
TEST_F(Choice_Query_Test, ListWithoutValuesIsRefused) {
    Choices({"\"Alpha\"", "\"Beta\""});
    Type("x");  // for the error box
    Ask();
    EXPECT_EQ(event.type, event_close_windows);
    EXPECT_EQ(event.key, 1);
    EXPECT_STREQ(destination, "keep");
    EXPECT_EQ(win_index, 0);
}

TEST_F(Choice_Query_Test, ClickOnAnOlderWindowClosesEverythingAboveIt) {
    Open(tree.Make_Menu("Sub", {"Deep"}, 40, 4));
    Choices({"\"Alpha\"=a"});
    Fake_Mouse(5, 7, 1);  // inside the first window
    Ask();
    EXPECT_EQ(event.type, event_close_windows);
    // Two windows lie above the one clicked, Sub and the choice list, and both are gone on return.
    EXPECT_EQ(event.key, 2);
    EXPECT_EQ(win_index, 0);
    EXPECT_EQ(current_menu, main_menu);
    EXPECT_STREQ(destination, "keep");
}

// ---------------------------------------------------------------- entry line

class String_Query_Test : public Dialog_Test {
protected:
    char destination[140] = "keep";
    // Entry_Column and Entry_Row repeat the sums of String_Query on the global window edges, so
    // they hold only while the entry window is still open.
    static std::uint8_t Entry_Column() { return static_cast<std::uint8_t>(left + 2); }
    static std::uint8_t Entry_Row() { return static_cast<std::uint8_t>(top + 3); }
};

// The row comes from the default max_screen_y / 2 + 4, here 24 / 2 + 4 = 16, and the entry is 3
// rows below the top. Without a palette in the prompt the dialog takes that of the current menu.
TEST_F(String_Query_Test, EntryLineSitsLowAndCentred) {
    Type("ab");
    EXPECT_EQ(Exit_Code_Of([this] { String_Query("Name", destination, 1); }), fake_input_ended);
    // 56 characters make the window 59 wide: columns 10 to 69, rows 16 to 20.
    EXPECT_EQ(Screen_Char(10, 16), 0xC9);
    EXPECT_EQ(Screen_Char(69, 20), 0xBC);
    EXPECT_EQ(Row_From(12, 19, 3), "ab ");
    const Palette& p = palette[main_menu->palette_number];
    EXPECT_EQ(Screen_Attribute(12, 19), p.background * 16 + p.text_color);
    EXPECT_STREQ(destination, "ab");
    std::uint8_t column = 0, row = 0;
    bool shown = false;
    Machine_Cursor(&column, &row, &shown);
    // The entry starts in column 12 and the cursor stands behind its two characters.
    EXPECT_EQ(column, 14);
    EXPECT_EQ(row, 19);
    EXPECT_TRUE(shown);
}

// destination is emptied at the start and updated with every key, not on Enter. That is why Escape
// leaves "half" in it: a caller has to look at event.type to tell the two apart. Left and Delete
// map to the same event as Backspace, so together they take two characters off "abcd".
TEST_F(String_Query_Test, EditingKeys) {
    struct Case {
        const char* name;
        void (*input)();
        const char* text;
    };
    const Case cases[] = {
        {"Enter on an empty entry", [] { Press(key_enter); }, ""},
        {"Backspace on an empty entry", [] { Press(key_backspace); Type("a"); Press(key_enter); }, "a"},
        {"Backspace", [] { Type("abd"); Press(key_backspace); Type("c"); Press(key_enter); }, "abc"},
        {"Left and Delete erase", [] { Type("abcd"); Press({key_left, key_delete, key_enter}); }, "ab"},
        {"blanks, digits and letters as they are", [] { Type("a 1 A"); Press(key_enter); }, "a 1 A"},
        {"code-page bytes", [] { Fake_Key(0x84); Fake_Key(0x94); Press(key_enter); }, "\x84\x94"},
        {"arrows type nothing", [] { Type("a"); Press({key_up, key_home, key_enter}); }, "a"},
        {"control characters type nothing",
         [] {
             Type("a");
             for (std::uint8_t control : {0x01, 0x03, 0x09, 0x1A, 0x1F, 0x7F}) Fake_Key(control);
             Type("b");
             Press(key_enter);
         },
         "ab"},
        {"Escape keeps what was typed", [] { Type("half"); Press(key_escape); }, "half"},
    };
    for (const Case& c : cases) {
        std::strcpy(destination, "keep");
        c.input();
        String_Query("Name", destination, 1);
        EXPECT_STREQ(destination, c.text) << c.name;
        EXPECT_EQ(win_index, 0) << c.name;
    }
}

// Of the 70 characters typed, those beyond the limit are dropped while the dialog stays open, and
// Enter still ends it.
TEST_F(String_Query_Test, LimitsOfVisibleAndMaskedEntries) {
    struct Case {
        std::uint16_t shown;
        std::size_t limit;
    };
    for (const Case& c : {Case{1, 56}, Case{0, 36}}) {
        std::string typed(70, 'k');
        // Changing letters show which characters were kept, not just how many: the 56th is 'd',
        // the 36th 'j'.
        for (std::size_t i = 0; i < typed.size(); ++i) typed[i] = static_cast<char>('a' + i % 26);
        Type(typed);
        Press(key_enter);
        String_Query("Name", destination, c.shown);
        EXPECT_EQ(std::string(destination), typed.substr(0, c.limit)) << "shown " << c.shown;
    }
}

TEST_F(String_Query_Test, MaskedEntryShowsOnlyX) {
    Type("secrets");
    Press(key_backspace);
    EXPECT_EQ(Exit_Code_Of([this] { String_Query(message[message_enter_password], destination, 0); }),
              fake_input_ended);
    EXPECT_STREQ(destination, "secret");
    // Six X for the six characters left, and a blank where Backspace erased the seventh.
    EXPECT_EQ(Row_From(Entry_Column(), Entry_Row(), 8), "XXXXXX  ");
    for (std::uint8_t row = 0; row < 25; ++row)
        EXPECT_EQ(Screen_Row(row).find("ecret"), std::string::npos) << "row " << int(row);
}

TEST_F(String_Query_Test, LongPromptIsCutTo58Characters) {
    // 70 characters in all; Q is the first one past the cut, so finding no Q proves that the rest
    // is gone too.
    std::string prompt = std::string(58, 'p') + "QRSTUVWXYZAB";
    EXPECT_EQ(Exit_Code_Of([&] { String_Query(prompt.c_str(), destination, 1); }), fake_input_ended);
    std::string title = Screen_Row(static_cast<std::uint8_t>(top + 1));
    EXPECT_NE(title.find(std::string(58, 'p')), std::string::npos);
    EXPECT_EQ(title.find('Q'), std::string::npos);
}

TEST_F(String_Query_Test, QuickSelectIsOffWhileOpen) {
    quick_select = 1;
    EXPECT_EQ(Exit_Code_Of([this] { String_Query("Name", destination, 1); }), fake_input_ended);
    // The run stops while the dialog waits, before String_Query puts the saved value back.
    EXPECT_EQ(quick_select, 0);
    EXPECT_EQ(Row_From(Entry_Column(), Entry_Row(), 3), "   ") << "no selection character in the entry";
    EXPECT_EQ(right - left, 59) << "no room for a selection character";
}

TEST_F(String_Query_Test, QuickSelectIsBackOnEveryWayOut) {
    // A hot key is looked up before a character counts as typed, so the q of "abq" ends the entry
    // and is not part of it.
    tree.Special(11, 'q', 0x10);
    struct Case {
        const char* name;
        void (*input)();
        int type;
        const char* text;
    };
    const Case cases[] = {
        {"Enter", [] { Type("ok"); Press(key_enter); }, event_run_item, "ok"},
        {"Escape", [] { Press(key_escape); }, event_close_windows, ""},
        {"a hot key", [] { Type("abq"); }, event_run_special_item, "ab"},
        {"a click on the entry line", [] { Type("hi"); Fake_Mouse(30, 19, 1); }, event_run_item, "hi"},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so that a way out that failed to restore it would not affect the
        // next one.
        quick_select = 1;
        Park_Pointer();
        c.input();
        String_Query("Name", destination, 1);
        EXPECT_EQ(event.type, c.type) << c.name;
        EXPECT_STREQ(destination, c.text) << c.name;
        EXPECT_EQ(quick_select, 1) << c.name;
        EXPECT_EQ(win_index, 0) << c.name;
    }
}

// The entry window needs 59 columns and more, and the screen has 40. The refusal comes before
// destination is emptied, so "keep" stays, and this early return must restore quick_select as
// well.
TEST_F(String_Query_Test, EntryTooWideForTheScreenIsRefused) {
    Start_Fake_Machine(40, 25);
    Get_Video_Info("");
    Display_Backdrop();
    // The stack still counts the window SetUp opened on the wider screen; it starts empty again
    // for the new Main.
    win_index = empty_stack;
    Open(tree.Make_Menu("Main", {"Word"}, 2, 4));
    quick_select = 1;
    Type("x");  // for the error box
    String_Query("Name", destination, 1);
    EXPECT_EQ(event.type, event_close_windows);
    EXPECT_EQ(event.key, 1);
    EXPECT_STREQ(destination, "keep");
    EXPECT_EQ(quick_select, 1);
    EXPECT_EQ(win_index, 0);
}

}  // namespace
