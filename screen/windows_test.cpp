// Menu windows: placement, the two drawing styles, the selection bar, the
// shadow, and the window stack.
#include "screen/windows.h"

#include <cstdlib>

#include "input/events.h"
#include "platform/device.h"
#include "screen/background.h"
#include "screen/boxes.h"
#include "screen/test_screen.h"
#include "screen/video.h"
#include "script/tree.h"
#include "tests/support/fixture.h"

namespace {

// Runs each test against the fake machine's 80 by 25 text screen and the real globals of the
// window code. Tests share those globals with the code under test, so whatever a test depends on
// has to be set in SetUp or in the test itself.
class Windows_Test : public Vorlix_Test {
protected:
    Screen_Tree tree;

    // The base fixture goes first, since Get_Video_Info needs its machine. Tests that call
    // Start_Fake_Machine again repeat the Get_Video_Info call and the win_index reset, because the
    // stack would otherwise still count windows drawn on the earlier screen.
    void SetUp() override {
        Vorlix_Test::SetUp();
        Get_Video_Info("");
        current_minute = 0;  // the clock of the fake machine: waits draw no clock
        win_index = empty_stack;
    }

    // Opens a menu as the program does: the window below goes to the lower
    // style, the new one is drawn on top with its bar.
    bool Open(Menu* menu) {
        // This must come before Windowfy_Menu, which saves the screen under the new window: the
        // saved cells then hold the lower style, and that is what Remove_Window puts back. If the
        // new menu cannot open, the window below stays in the lower style.
        if (win_index != empty_stack) Display_Menu(current_item);
        if (!Windowfy_Menu(menu)) return false;
        Display_Menu(nullptr);
        Select(current_item);
        return true;
    }

    // For tests that want shadows, which need the two switches, a colour and a buffer together.
    // The buffer gets one byte per column and row, 80 + 24 = 104 on the usual screen. It is sized
    // from max_screen_x and max_screen_y, so call this after they are set.
    static void Use_Shadows() {
        draw_shadow = shadow = 1;
        shadow_color = 0x08;
        shad_buf =
            static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(max_screen_x) + max_screen_y, 1));
    }

    // Everything on the screen as text, to find a message in.
    static std::string Screen_Text() {
        // max_screen_y is the number of the last row, not a count, hence the <= in the loop. The
        // newline after each row keeps a search from matching text that runs from one row into the
        // next.
        std::string text;
        for (int row = 0; row <= max_screen_y; ++row)
            text += Screen_Row(static_cast<std::uint8_t>(row)) + "\n";
        return text;
    }

    // A menu whose window is wide by wide and tall items.
    Menu* Sized_Menu(int wide, int items, std::uint8_t x = 255, std::uint8_t y = 255) {
        // The label sets the width: right - left is the longest text plus 3, so wide 20 takes a
        // label of 17. The short titles I1, I2 and so on must not be longer than that label, and
        // wide must be at least 3 or the length wraps to a huge number.
        std::vector<std::string> titles;
        for (int i = 1; i <= items; ++i) titles.push_back("I" + std::to_string(i));
        return tree.Make_Menu(std::string(static_cast<std::size_t>(wide - 3), 'L').c_str(), titles, x, y);
    }
};

// Checks where Windowfy_Menu puts a window on the 80 by 25 screen. Rows 0 to 2 belong to the
// header, row 24 to the footer, and column 79 stays free, so a frame lies within columns 0 to 78
// and rows 3 to 23.
TEST_F(Windows_Test, PlacementCentresAndKeepsHeaderFooterAndLastColumnFree) {
    struct Case {
        std::uint8_t x, y;
        int wide, items;
        int left, top, right, bottom;
    };
    // An x or y of 255 asks for centring: (80 - 20) / 2 gives left 30. A window that would run
    // over is moved, not cut: x 75 + 20 is past 78, so left becomes 78 - 20 = 58, and y 20 + 8 is
    // past 23, so top becomes 23 - 8 = 15.
    const Case cases[] = {
        {255, 255, 20, 5, 30, 8, 50, 16},  // 20 x 8, centred
        {10, 0, 20, 5, 10, 3, 30, 11},     // header rows are kept free
        {10, 1, 20, 5, 10, 3, 30, 11},
        {75, 6, 20, 5, 58, 6, 78, 14},     // ends at 78, the last column stays free
        {0, 20, 20, 5, 0, 15, 20, 23},     // ends above the footer
        {255, 255, 78, 17, 0, 3, 78, 23},  // the largest that fits
    };
    for (const Case& c : cases) {
        // Each case gets a fresh machine and an empty stack, so its window is the first one and
        // lands in slot 0.
        Start_Fake_Machine();
        Get_Video_Info("");
        win_index = empty_stack;
        ASSERT_EQ(Windowfy_Menu(Sized_Menu(c.wide, c.items, c.x, c.y)), 1) << int(c.x) << "," << int(c.y);
        EXPECT_EQ((std::vector<int>{left, top, right, bottom, width, height}),
                  (std::vector<int>{c.left, c.top, c.right, c.bottom, c.wide, c.items + 3}))
            << "menu at " << int(c.x) << "," << int(c.y);
        // The geometry is kept twice, in the current-window globals and in the stack slot, and the
        // two must agree, because the slot is what the globals are reloaded from when a window
        // above closes.
        const Window& slot = Win[win_index];
        EXPECT_EQ((std::vector<int>{slot.left, slot.top, slot.right, slot.bottom}),
                  (std::vector<int>{c.left, c.top, c.right, c.bottom}));
        EXPECT_EQ(slot.saved_area, nullptr) << "the first window saves nothing";
    }
}

// A menu declared at the first window's own place is shifted by its slot number times the step. In
// slot 2 that gives left 10 + 2 * 4 = 18 and top 4 + 2 * 1 = 6. The window in slot 1 is declared
// elsewhere and is not shifted, yet it still counts as a step.
TEST_F(Windows_Test, CascadeStepsFromTheFirstWindow) {
    cascade = 1;
    cascade_x = 4;
    cascade_y = 1;
    ASSERT_TRUE(Open(tree.Menu_Of(3, 10, 4)));
    ASSERT_TRUE(Open(tree.Menu_Of(3, 50, 10)));  // declared elsewhere: keeps its place
    EXPECT_EQ(left, 50);
    EXPECT_EQ(top, 10);
    ASSERT_TRUE(Open(tree.Menu_Of(3, 10, 4)));
    EXPECT_EQ(win_index, 2);
    EXPECT_EQ(left, 18);
    EXPECT_EQ(top, 6);
    // A step that carries the window past the right edge pulls it back
    // there; it never wraps round to the left.
    cascade_x = 40;
    // Slot 3 would start at column 10 + 3 * 40 = 130, so the window is pulled back until its right
    // edge is at 78. The row still fits and takes its normal step, 4 + 3 * 1 = 7.
    ASSERT_TRUE(Open(tree.Menu_Of(3, 10, 4)));
    EXPECT_EQ(right, 78);
    EXPECT_EQ(top, 7);

    cascade = 0;
    ASSERT_TRUE(Open(tree.Menu_Of(3, 10, 4)));
    EXPECT_EQ(left, 10);
    EXPECT_EQ(top, 4);
}

// Tries each size limit from both sides, with one window already open. A refused menu must leave
// the stack, the geometry globals, the current item and every screen cell as they were once the
// message box is answered.
TEST_F(Windows_Test, MenusThatCannotBeShownLeaveTheStackAsItWas) {
    struct Case {
        const char* what;
        std::vector<std::string> titles;
        // Length of the menu's own label, which counts towards the width just as the item titles
        // do.
        int label;
        std::uint16_t quick;
        const char* error;  // null: the window opens
    };
    // The widest text is 75, since 75 + 3 = 78 is the last usable column. Quick select puts three
    // characters such as "1) " before a title, so 72 fits and 73 does not. For the height, 17
    // items + 3 = 20 fills rows 3 to 23.
    const std::string wide_title(72, 't');
    const Case cases[] = {
        {"17 items", std::vector<std::string>(17, "x"), 4, 0, nullptr},
        {"18 items", std::vector<std::string>(18, "x"), 4, 0, "The menu is too large."},
        {"label of 75", {"x"}, 75, 0, nullptr},
        {"label of 76", {"x"}, 76, 0, "The menu is too large."},
        {"quick select, title of 72", {wide_title}, 4, 1, nullptr},
        {"quick select, title of 73", {wide_title + "t"}, 4, 1, "The menu is too large."},
        // A separator needs no selection character.
        {"quick select, separator of 75", {"x", "-" + std::string(75, 's')}, 4, 1, nullptr},
        {"only separators", {"-one", "-two"}, 4, 0, "The menu has no choosable options."},
        {"no items", {}, 4, 0, "The menu has no choosable options."},
    };
    for (const Case& c : cases) {
        // A refused menu runs twice: first with no key, to look at the message box while it waits,
        // then with a key queued, to see what is left after the box has closed.
        for (bool answer : {false, true}) {
            Start_Fake_Machine();
            Get_Video_Info("");
            current_minute = 0;
            win_index = empty_stack;
            // The window underneath is opened with quick select off, so it is the same in every
            // case; the case's own setting is applied only after the snapshot.
            quick_select = 0;
            ASSERT_TRUE(Open(tree.Menu_Of(3, 2, 4)));
            // Puts the first window in the lower style before the snapshot, the state in which
            // Open calls Windowfy_Menu.
            Display_Menu(current_item);
            const std::vector<std::uint16_t> before = Snapshot();
            Item* top_item = current_item;
            quick_select = c.quick;
            Menu* menu =
                tree.Make_Menu(std::string(static_cast<std::size_t>(c.label), 'L').c_str(), c.titles);
            if (answer) Fake_Key(0x0D);
            // Exit_Code_Of gives -1 when the call simply returns, and another code when the
            // program ends inside it, as it does when it waits for a key and the fake input has
            // run out.
            int code = Exit_Code_Of([&] { Windowfy_Menu(menu); });
            if (!c.error) {
                EXPECT_EQ(code, -1) << c.what;
                EXPECT_EQ(win_index, 1) << c.what;
                // A menu that opens shows no message box, so a second run with a key would add
                // nothing.
                break;
            }
            if (!answer) {
                // Still waiting for the key: the error box is on the screen.
                EXPECT_EQ(code, 124) << c.what;
                EXPECT_NE(Screen_Text().find("Unable to display menu."), std::string::npos) << c.what;
                EXPECT_NE(Screen_Text().find(c.error), std::string::npos) << c.what;
                continue;
            }
            EXPECT_EQ(code, -1) << c.what;
            EXPECT_EQ(win_index, 0) << c.what;
            // Measuring and placing the refused menu, or showing the message box, may have used
            // the geometry globals; they must again describe slot 0.
            EXPECT_EQ((std::vector<int>{left, top, right, bottom}),
                      (std::vector<int>{Win[0].left, Win[0].top, Win[0].right, Win[0].bottom}))
                << c.what;
            EXPECT_EQ(current_item, top_item) << c.what;
            EXPECT_EQ(First_Difference(before, Snapshot()), "") << c.what;
        }
    }
}

// Ten menus fill slots 0 to 9 of the 11 in Win. The test covers both ways to be turned down at
// that point: no menu at all, which is silent, and one menu too many, which brings up a message.
TEST_F(Windows_Test, TenWindowsAtMostAndNoMenuKeepsTheTopItem) {
    for (int n = 0; n < 10; ++n) ASSERT_TRUE(Open(tree.Menu_Of(3, static_cast<std::uint8_t>(2 + 3 * n), 4)));
    ASSERT_EQ(win_index, 9);
    // Moves off the home item, so that the check below can tell the remembered item from the first
    // one of the menu.
    Select(Screen_Tree::Item_Number(current_menu, 2));
    Display_Menu(current_item);
    Item* top_item = current_item;
    // Clears the global so that only the top slot can supply the item again. No key is queued and
    // the call is not wrapped in Exit_Code_Of, because a null menu must return without a message
    // box to answer.
    current_item = nullptr;
    EXPECT_EQ(Windowfy_Menu(nullptr), 0);
    EXPECT_EQ(current_item, top_item);

    EXPECT_EQ(Exit_Code_Of([&] { Windowfy_Menu(tree.Menu_Of(3)); }), fake_input_ended);
    EXPECT_NE(Screen_Text().find("Only 10 windows can be open at a time."), std::string::npos);

    // The run above ended with its message still on the screen, so the ten windows are built again
    // on a new machine before the answered case.
    Start_Fake_Machine();
    Get_Video_Info("");
    current_minute = 0;
    win_index = empty_stack;
    for (int n = 0; n < 10; ++n) ASSERT_TRUE(Open(tree.Menu_Of(3, static_cast<std::uint8_t>(2 + 3 * n), 4)));
    Display_Menu(current_item);
    const std::vector<std::uint16_t> before = Snapshot();
    top_item = current_item;
    Fake_Key(0x1B);
    EXPECT_EQ(Windowfy_Menu(tree.Menu_Of(3)), 0);
    EXPECT_EQ(win_index, 9);
    EXPECT_EQ(current_item, top_item);
    EXPECT_EQ(First_Difference(before, Snapshot()), "");
}

TEST_F(Windows_Test, MenuIsDrawnInBothStyles) {
    Menu* menu = tree.Make_Menu("Main Menu", {"Alpha", "-Tools", "Beta Test"}, 10, 5);
    // Calls Windowfy_Menu directly, not Open, so no selection bar is drawn and Alpha shows its
    // plain text colour in the probes.
    ASSERT_EQ(Windowfy_Menu(menu), 1);
    // The longest text has 9 characters, so right is 10 + 9 + 3 = 22; three items give bottom 5 +
    // 3 + 3 = 11.
    ASSERT_EQ((std::vector<int>{left, top, right, bottom}), (std::vector<int>{10, 5, 22, 11}));
    // A value other than 0, so that the reset by Display_Menu can be seen.
    last_x = 33;
    // cells_stored keeps counting, so the difference is what this one call wrote: 13 columns by 7
    // rows, 91 cells. A larger number would mean that some cell was written twice.
    std::uint32_t before = cells_stored;
    Display_Menu(nullptr);
    EXPECT_EQ(cells_stored - before, 13u * 7u) << "every cell of the window once";
    EXPECT_EQ(last_x, 0) << "the pointer is looked at again";
    // Each row is 13 cells wide. The separator "-Tools" loses its hyphen and stands centred in the
    // line, three line cells on each side of its five letters, while ordinary titles are padded on
    // the right.
    const std::string rows[] = {
        "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
        "\xBA Main Menu \xBA",
        "\xCC\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xB9",
        "\xBA Alpha     \xBA",
        "\xC7\xC4\xC4\xC4Tools\xC4\xC4\xC4\xB6",
        "\xBA Beta Test \xBA",
        "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
    };
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Row_Text(static_cast<std::uint8_t>(5 + k), 10, 22), rows[k]) << "row " << 5 + k;

    // Palette 0: background 1, text 15, title 15, lower frame 15, frame 14.
    struct Probe {
        std::uint8_t column, row;
        std::uint8_t top_style, lower_style;
    };
    // An attribute holds the background in the high four bits and the text colour in the low four,
    // so 0x1E is colour 14 on background 1. Going to the lower style swaps the roles: the frame
    // takes 15 and the chosen item takes 14.
    const Probe probes[] = {
        {10, 5, 0x1E, 0x1F},   // frame
        {15, 6, 0x1F, 0x1F},   // title
        {22, 8, 0x1E, 0x1F},   // side frame of an item row
        {12, 8, 0x1F, 0x1F},   // Alpha
        {15, 9, 0x1E, 0x1F},   // a separator is frame throughout
        {12, 10, 0x1F, 0x1E},  // Beta Test, the chosen item below the top
    };
    for (const Probe& p : probes)
        EXPECT_EQ(Screen_Attribute(p.column, p.row), p.top_style) << int(p.column) << "," << int(p.row);
    Display_Menu(Screen_Tree::Item_Number(menu, 3));
    for (const Probe& p : probes)
        EXPECT_EQ(Screen_Attribute(p.column, p.row), p.lower_style) << int(p.column) << "," << int(p.row);
}

// Items 1 to 9 are labelled with digits and the tenth goes on with A, so item 12 gets C. A
// separator gets no label. Item n stands on row top + 2 + n, below the frame, the title and the
// rule.
TEST_F(Windows_Test, QuickSelectLabelsCountOnInLetters) {
    quick_select = 1;
    std::vector<std::string> titles;
    for (int i = 1; i <= 12; ++i) titles.push_back("Item " + std::to_string(i));
    titles.push_back("-rule");
    ASSERT_TRUE(Open(tree.Make_Menu("Q", titles, 5, 3)));
    struct Case {
        int number;
        std::string text;
    };
    for (const Case& c :
         {Case{1, "\xBA 1) Item 1  \xBA"}, Case{9, "\xBA 9) Item 9  \xBA"}, Case{10, "\xBA A) Item 10 \xBA"},
          Case{12, "\xBA C) Item 12 \xBA"}, Case{13, "\xC7\xC4\xC4\xC4\xC4rule\xC4\xC4\xC4\xC4\xB6"}})
        EXPECT_EQ(Row_Text(static_cast<std::uint8_t>(top + 2 + c.number), left, right), c.text)
            << "item " << c.number;
}

// Items 1 and 4 of a menu at row 6 stand on rows 9 and 12. Select must recolour the old row and
// the new one between the side frames, and record the item both in the stack slot and in
// current_item, which have to stay in step.
TEST_F(Windows_Test, SelectMovesTheBarAndRecordsTheItem) {
    Menu* menu = tree.Make_Menu("Main", {"One", "Two", "-", "Four"}, 20, 6);
    ASSERT_TRUE(Open(menu));
    // The text is taken before the move, to show that the bar changes attributes and leaves
    // characters alone.
    const std::string rows_before = Screen_Row(9) + Screen_Row(12);
    Select(Screen_Tree::Item_Number(menu, 4));
    EXPECT_EQ(Win[win_index].item, Screen_Tree::Item_Number(menu, 4));
    EXPECT_EQ(current_item, Screen_Tree::Item_Number(menu, 4));
    for (int column = left + 1; column < right; ++column) {
        EXPECT_EQ(Screen_Attribute(static_cast<std::uint8_t>(column), 9), 0x1F)
            << "old bar row, column " << column;
        EXPECT_EQ(Screen_Attribute(static_cast<std::uint8_t>(column), 12), 0x71)
            << "bar row, column " << column;
    }
    EXPECT_EQ(Screen_Attribute(left, 12), 0x1E) << "the frame keeps its colour";
    EXPECT_EQ(Screen_Row(9) + Screen_Row(12), rows_before) << "only attributes change";
}

// Builds the slot by hand, so the cell has to come from the Win entry: column left + 1 = 6 and row
// top + 2 + number = 2 + 2 + 3 = 7. A row counts only while it is above bottom.
TEST_F(Windows_Test, TheItemCellIsTheFirstCellOfTheBar) {
    Menu menu{};
    Item item{};
    item.number = 3;
    std::uint8_t column = 0, row = 0;
    Hand_Item_Cell();
    EXPECT_FALSE(Machine_Item_Cell(&column, &row)) << "no window open";
    win_index = 1;
    // The numbers follow the order of the fields in Window: left, right, width, top, bottom,
    // height, chosen_via. Reordering the struct would silently change what this means.
    Win[1] = Window{&menu, &item, nullptr, 5, 25, 20, 2, 10, 8, 10};
    Hand_Item_Cell();
    ASSERT_TRUE(Machine_Item_Cell(&column, &row));
    EXPECT_EQ(column, 6);
    EXPECT_EQ(row, 7);
    Win[1].item = nullptr;  // a text box: no item
    Hand_Item_Cell();
    EXPECT_FALSE(Machine_Item_Cell(&column, &row));
    Win[1].item = &item;
    Win[1].bottom = 7;  // the row would be the frame
    Hand_Item_Cell();
    EXPECT_FALSE(Machine_Item_Cell(&column, &row));
}

TEST_F(Windows_Test, TheItemCellFollowsTheSelectionAndTheStack) {
    Menu* main = tree.Make_Menu("Main", {"One", "Two"}, 20, 6);
    Menu* sub = tree.Make_Menu("Sub", {"Alpha", "Beta"}, 40, 10);
    std::uint8_t column = 0, row = 0;
    ASSERT_TRUE(Open(main));
    // Kept aside because left and top describe the submenu once it is open.
    const std::uint8_t main_left = left, main_top = top;
    ASSERT_TRUE(Machine_Item_Cell(&column, &row));
    EXPECT_EQ(column, main_left + 1);
    EXPECT_EQ(row, main_top + 3);
    Select(Screen_Tree::Item_Number(main, 2));
    ASSERT_TRUE(Machine_Item_Cell(&column, &row));
    EXPECT_EQ(row, main_top + 4);
    ASSERT_TRUE(Open(sub));
    ASSERT_TRUE(Machine_Item_Cell(&column, &row));
    EXPECT_EQ(column, left + 1) << "the submenu's first item";
    EXPECT_EQ(row, top + 3);
    const char* lines[] = {"Note", nullptr};
    // A text box takes a stack slot too, but one without a menu or item, so the cell is withdrawn
    // while the box is on top.
    ASSERT_NE(Display_Text_Box(lines, 30, 8, 0), 0);
    EXPECT_FALSE(Machine_Item_Cell(&column, &row)) << "a box on top";
    // Pops the box from the stack without repairing the screen, which is enough here since only
    // the item cell is checked.
    Last_Window_Globals();
    ASSERT_TRUE(Machine_Item_Cell(&column, &row));
    EXPECT_EQ(row, top + 3) << "the submenu again";
    // With this event type, Remove_Window reads key as the number of windows to close.
    event.type = event_close_windows;
    event.key = 1;
    Remove_Window();
    ASSERT_TRUE(Machine_Item_Cell(&column, &row));
    EXPECT_EQ(column, main_left + 1) << "back on the parent's selected item";
    EXPECT_EQ(row, main_top + 4);
}

// Opens a submenu over the menu, the footer and a highlighted footer entry, then closes it and
// compares the whole screen. Window, shadow and highlight must each put back what they covered, in
// an order that does not restore a stale colour.
TEST_F(Windows_Test, ClosingASubmenuGivesEveryCellBackItsAttribute) {
    Use_Shadows();
    Display_Backdrop();
    Display_Header();
    tree.Function_Key(1, "Help");
    Display_Footer();
    ASSERT_TRUE(Open(tree.Menu_Of(4)));
    // Taken before the footer entry is highlighted, so the final comparison also proves that the
    // highlight has gone.
    const std::vector<std::uint16_t> before = Snapshot();

    // The submenu reaches the row above the footer, so its shadow lies on
    // the footer, where an entry is highlighted.
    Select_Fn(3);
    ASSERT_EQ(selected_fn, 1);
    // Four items make the window 7 tall; from row 20 it would end at 27, so it moves up to end at
    // 23, just above the footer on row 24.
    ASSERT_TRUE(Open(tree.Menu_Of(4, 2, 20)));
    ASSERT_EQ(bottom, 23);
    EXPECT_EQ(selected_fn, 0) << "the highlight is taken back before the shadow";
    const std::vector<std::uint16_t> under = before;
    // The shadow lies one cell right and one row down: below it covers columns left + 1 to right +
    // 1, beside it rows top + 1 to bottom.
    for (int column = left + 1; column <= right + 1; ++column) {
        EXPECT_EQ(Screen_Attribute(static_cast<std::uint8_t>(column), 24), 0x08)
            << "shadow below, column " << column;
        EXPECT_EQ(Screen_Char(static_cast<std::uint8_t>(column), 24),
                  under[24u * 80u + static_cast<unsigned>(column)] & 0xFF)
            << "characters show through";
    }
    for (int row = top + 1; row <= bottom; ++row)
        EXPECT_EQ(Screen_Attribute(static_cast<std::uint8_t>(right + 1), static_cast<std::uint8_t>(row)),
                  0x08)
            << "shadow beside, row " << row;
    // In a snapshot the low byte of a cell is the character and the high byte its attribute, and
    // the index is row * 80 + column. The two cells checked here lie just outside the ends of the
    // shadow.
    EXPECT_EQ(Screen_Attribute(left, 24), 0x1F) << "the shadow starts one column in";
    EXPECT_EQ(Screen_Attribute(static_cast<std::uint8_t>(right + 1), top),
              before[top * 80u + right + 1u] >> 8)
        << "nor does it cover the corner beside the top frame";

    // Without a close count in the event, Remove_Window closes a single window. It brings the
    // parent back in the lower style, as it was when saved, so the parent must be drawn as the
    // active window and its bar set again before the screens can match.
    event.type = event_none;
    Remove_Window();
    Display_Menu(nullptr);
    Select(current_item);
    EXPECT_EQ(First_Difference(before, Snapshot()), "");
}

// The result is the top slot number minus the slot that holds the cell, with the search favouring
// the newest window. With slot 4 on top, a cell in slot 3 gives 1 and a cell found only in slot 0
// gives 4. Frame cells, corners included, count as inside.
TEST_F(Windows_Test, OldWindowCountsTheWindowsToClose) {
    ASSERT_TRUE(Open(tree.Menu_Of(12, 2, 3)));   // slot 0: columns 2-12, rows 3-18
    ASSERT_TRUE(Open(tree.Menu_Of(3, 30, 3)));   // slot 1
    ASSERT_TRUE(Open(tree.Menu_Of(3, 50, 3)));   // slot 2
    ASSERT_TRUE(Open(tree.Menu_Of(3, 8, 12)));   // slot 3: columns 8-17, rows 12-18
    ASSERT_TRUE(Open(tree.Menu_Of(3, 60, 14)));  // slot 4, the top
    struct Case {
        std::uint8_t column, row;
        int count;
    };
    const Case cases[] = {
        {10, 14, 1},  // in slot 3 (and slot 0 beneath it): the newest counts
        {17, 18, 1},  // its bottom-right corner is inside
        {4, 5, 4},    // in the first window only
        {30, 3, 3},   // corner of slot 1
        {65, 16, 0},  // the top window itself
        {40, 20, 0},  // the backdrop
    };
    for (const Case& c : cases)
        EXPECT_EQ(Old_Window(c.column, c.row), c.count) << int(c.column) << "," << int(c.row);
}

TEST_F(Windows_Test, RemoveWindowClosesAsManyAsTheEventSays) {
    Display_Backdrop();
    ASSERT_TRUE(Open(tree.Menu_Of(5, 2, 3)));
    ASSERT_TRUE(Open(tree.Menu_Of(5, 10, 5)));
    // Opening the third window would switch the second to the lower style anyway, so the snapshot
    // is taken in that style to match what closing brings back.
    Display_Menu(current_item);
    const std::vector<std::uint16_t> with_two = Snapshot();
    const Window second = Win[1];
    ASSERT_TRUE(Open(tree.Menu_Of(5, 18, 7)));
    ASSERT_TRUE(Open(tree.Menu_Of(5, 26, 9)));
    ASSERT_TRUE(Open(tree.Menu_Of(5, 34, 11)));

    // Closing 3 windows from slot 4 leaves slot 1 on top. The saved areas have to be put back from
    // the newest down, since each one holds the screen as it was with the older windows still
    // showing.
    event = {event_close_windows, 3};
    Remove_Window();
    EXPECT_EQ(win_index, 1);
    EXPECT_EQ((std::vector<int>{left, top, right, bottom, width, height}),
              (std::vector<int>{second.left, second.top, second.right, second.bottom, second.width,
                                second.height}));
    EXPECT_EQ(current_menu, second.menu);
    EXPECT_EQ(current_item, second.item);
    EXPECT_EQ(First_Difference(with_two, Snapshot()), "");
    // The closed slots must let go of their saved areas, so that no pointer to a used one stays
    // behind in the stack.
    for (int slot = 2; slot <= 4; ++slot) EXPECT_EQ(Win[slot].saved_area, nullptr) << "slot " << slot;

    // A count beyond the stack stops at its bottom.
    event = {event_close_windows, 20};
    Remove_Window();
    EXPECT_EQ(win_index, 255);
    // Popping an empty stack must leave win_index at 255 and not count down to 254, which would
    // pass for an open window.
    Last_Window_Globals();
    EXPECT_EQ(win_index, 255);
}

// Screens from one cell to 255 x 255, and geometries smaller than the
// machine's screen: every drawing operation stays inside the program's
// cells, and none of them hangs or fails.
TEST_F(Windows_Test, EveryScreenSizeStaysInsideItsCells) {
    // Goes through the drawing operations with positions and texts chosen to overrun. It reads the
    // screen size when it runs, so the same steps serve every geometry. Anything that may fail to
    // open on a tiny screen is only closed again if it did open.
    auto exercise = [this] {
        // No real minute is 61, so the clock always looks out of date and gets drawn, the opposite
        // of the 0 set in SetUp.
        current_minute = 61;
        // Enough keys for the message boxes on the way; if they ran out, the wait would end the
        // run with a code other than -1.
        for (int n = 0; n < 12; ++n) Fake_Key(0x0D);
        Use_Shadows();
        tree.Function_Key(1, "Help");
        tree.Function_Key(10, "Quit the menu system");
        std::string wide(max_screen_x, 'S');
        header_message = tree.Text(std::string(300, 'H').substr(0, 255));
        Display_Backdrop();
        Display_Header();
        Display_Footer();
        // Steps over the whole range of a column number, so columns to the right of the screen are
        // tried as well.
        for (int column = 0; column < 256; column += 7) Select_Fn(static_cast<std::uint8_t>(column));
        tree.Block({"\"a back box\"", "\"of two lines\""}, 255, 255);
        tree.Block({"\"at the corner\""}, 250, 250);
        Display_Back_Boxes();
        win_index = empty_stack;
        if (Open(tree.Menu_Of(3))) {
            Open(tree.Menu_Of(2, 254, 254));
            const char* lines[] = {"one line", nullptr};
            if (Display_Text_Box(lines, 255, 255, 3)) Remove_Window();
            const char* corner[] = {"at the last column", nullptr};
            if (Display_Text_Box(corner, 200, 0, 3)) Remove_Window();
            Old_Window(1, 1);
        }
        Error_Box("first line", "second line");
        timer = 0;
        timer_holder = 1;
        screen_saver_message = tree.Text(wide);
        // Clock places from the first cell to the largest 16-bit value, far outside any screen.
        // The minute is set again before each call so that each one has a change to draw.
        for (std::uint16_t place : {0, 1, 77, 65535}) {
            clock_place = place;
            current_minute = 61;
            Update_Time();
        }
        screen_saver_message = nullptr;
        current_minute = 61;
        Update_Time();
    };

    for (auto [columns, rows] : {std::pair{1, 1}, std::pair{2, 40}, std::pair{40, 2}, std::pair{255, 255}}) {
        Start_Fake_Machine(static_cast<std::uint8_t>(columns), static_cast<std::uint8_t>(rows));
        Get_Video_Info("");
        EXPECT_EQ(Exit_Code_Of(exercise), -1) << columns << "x" << rows;
    }

    // The program's geometry inside a larger machine screen: nothing may
    // change outside it.
    struct Geometry {
        std::uint8_t columns, last_row;
    };
    for (Geometry g : {Geometry{1, 0}, Geometry{2, 1}, Geometry{3, 3}, Geometry{40, 2}, Geometry{12, 9},
                       Geometry{36, 7}, Geometry{254, 253}}) {
        Start_Fake_Machine(255, 255);
        Get_Video_Info("");
        // Fills the whole machine screen with one known value, so that a stray write outside the
        // smaller geometry shows up as a changed cell.
        for (int row = 0; row < 255; ++row)
            for (int column = 0; column < 255; ++column)
                Platform_Write_Cell(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                                    0x5A5A);
        // Set after Get_Video_Info, which would otherwise replace the smaller size with that of
        // the machine.
        max_screen_x = g.columns;
        max_screen_y = g.last_row;
        EXPECT_EQ(Exit_Code_Of(exercise), -1) << int(g.columns) << " columns, last row " << int(g.last_row);
        for (int row = 0; row < 255; ++row)
            for (int column = 0; column < 255; ++column)
                if (column >= g.columns || row > g.last_row) {
                    // ASSERT stops at the first changed cell; with 255 * 255 = 65025 cells to
                    // check, reporting each one would bury the message.
                    ASSERT_EQ(
                        Platform_Read_Cell(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)),
                        0x5A5A)
                        << "cell " << column << "," << row << " outside " << int(g.columns)
                        << " columns, last row " << int(g.last_row);
                }
    }
}

}  // namespace
