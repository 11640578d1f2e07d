// Text boxes, the error box and the display blocks drawn on the background.
#include "screen/boxes.h"

#include <cstdlib>

#include "exec/variables.h"
#include "input/events.h"
#include "screen/background.h"
#include "screen/test_screen.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/tree.h"
#include "tests/support/fixture.h"

namespace {

// Each test draws on a fake screen, then checks the frame globals, the window slots and the cells
// themselves. Code that may wait for a key runs inside Exit_Code_Of: -1 means it came back by
// itself, fake_input_ended that it asked for a key when none was queued.
class Boxes_Test : public Vorlix_Test {
protected:
    Screen_Tree tree;

    void SetUp() override {
        Vorlix_Test::SetUp();
        Start_Screen(80, 25);
    }

    // Tests call this again to get another screen size or a clean start. With the stack empty
    // win_index is 255, so the first box pushed wraps it to slot 0. The fill character 0xB0 in
    // attribute 0x13 marks cells that no box has touched.
    static void Start_Screen(std::uint8_t columns, std::uint8_t rows) {
        Start_Fake_Machine(columns, rows);
        Get_Video_Info("");
        current_minute = 0;  // waits draw no clock
        win_index = empty_stack;
        Fill_Screen(0xB0, 0x13);
    }

    // The pointers lead into the strings of texts, so the caller must keep that vector alive and
    // unchanged while the lines are in use. Display_Text_Box counts lines up to the null pointer,
    // so it has to be there even for an empty list.
    static std::vector<const char*> Lines_Of(const std::vector<std::string>& texts) {
        std::vector<const char*> lines;
        for (const std::string& text : texts) lines.push_back(text.c_str());
        lines.push_back(nullptr);
        return lines;
    }
};

// No key is queued at first, so the wait ends the run while the box is still open, and its cells
// and globals can be examined.
TEST_F(Boxes_Test, ErrorBoxIsFramedAndCentred) {
    EXPECT_EQ(Exit_Code_Of([] { Error_Box("Unable to display menu.", "The menu is too large."); }),
              fake_input_ended)
        << "waits for the user";
    // The longest line has 29 characters, so width is 29 + 3 = 32 and left is (80 - 32) / 2 = 24.
    // Six lines give height 7, and top is (24 - 7) / 2 = 8, since max_screen_y is 24 on 25 rows.
    EXPECT_EQ((std::vector<int>{left, top, right, bottom, width, height}),
              (std::vector<int>{24, 8, 56, 15, 32, 7}));
    const std::string rows[] = {
        "\xDA" + std::string(31, '\xC4') + "\xBF", "\xB3 Error - Error - Error - Error \xB3",
        "\xB3" + std::string(31, ' ') + "\xB3",    "\xB3    Unable to display menu.    \xB3",
        "\xB3    The menu is too large.     \xB3", "\xB3" + std::string(31, ' ') + "\xB3",
        "\xB3  Press any key to continue.   \xB3", "\xC0" + std::string(31, '\xC4') + "\xD9",
    };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(Row_Text(static_cast<std::uint8_t>(8 + k), 24, 56), rows[k]) << "row " << 8 + k;
    // The error palette gives frame and text the same attribute, so one value holds for the whole
    // rectangle, edges included.
    for (int row = 8; row <= 15; ++row)
        for (int column = 24; column <= 56; ++column)
            ASSERT_EQ(Screen_Attribute(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)),
                      0x4E)
                << column << "," << row;
    EXPECT_EQ(Screen_Attribute(23, 8), 0x13);
    EXPECT_EQ(Screen_Attribute(57, 15), 0x13);

    // A key takes it away again.
    Start_Screen(80, 25);
    // The screen was started afresh because the first box was never removed and still held its
    // slot.
    const std::vector<std::uint16_t> before = Snapshot();
    Fake_Key('x');
    EXPECT_EQ(Exit_Code_Of([] { Error_Box("one", "two"); }), -1);
    EXPECT_EQ(win_index, 255);
    EXPECT_EQ(First_Difference(before, Snapshot()), "");
}

TEST_F(Boxes_Test, BoxesArePlacedInsideTheScreen) {
    struct Case {
        const char* what;
        int lines, longest;
        std::uint8_t column, row;
        int left, top, right, bottom;  // left -1: the box does not fit
    };
    // A box spans width + 1 columns and height + 1 rows, where width is longest + 3 and height is
    // lines + 1. Position 255 means centred, so 254 is the highest row that is taken literally:
    // 254 + 3 wraps to 1, which leaves bottom above row. With 23 lines the height is 24, and
    // moving the box up gives 23 - 24, which wraps to 255 and is refused.
    const Case cases[] = {
        {"empty list", 0, 0, 10, 5, 10, 5, 13, 6},
        {"moved left to the last column", 1, 17, 70, 5, 59, 5, 79, 7},
        {"moved up above the footer", 5, 4, 3, 20, 3, 17, 10, 23},
        {"22 lines fit", 22, 10, 255, 255, 33, 0, 46, 23},
        {"23 lines do not", 23, 10, 255, 255, -1, 0, 0, 0},
        {"as wide as the screen", 1, 76, 255, 255, 0, 11, 79, 13},
        {"one wider", 1, 77, 255, 255, -1, 0, 0, 0},
        {"a row that wraps past 255", 2, 4, 3, 254, -1, 0, 0, 0},
        {"a column that wraps past 255", 2, 4, 250, 3, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Start_Screen(80, 25);
        std::vector<std::string> texts(static_cast<std::size_t>(c.lines),
                                       std::string(static_cast<std::size_t>(c.longest), 'x'));
        std::vector<const char*> lines = Lines_Of(texts);
        const std::vector<std::uint16_t> before = Snapshot();
        // Only a box that does not fit uses this key, through its error box; a box that fits
        // returns without waiting.
        Fake_Key(0x0D);
        // Display_Text_Box returns 0 or 1, so a 2 left here would show that the call never
        // finished.
        std::uint16_t shown = 2;
        ASSERT_EQ(Exit_Code_Of([&] { shown = Display_Text_Box(lines.data(), c.column, c.row, 3); }), -1)
            << c.what;
        // A refused box must give back its slot, and the error box must restore what it covered,
        // so the screen ends as it began.
        if (c.left < 0) {
            EXPECT_EQ(shown, 0) << c.what;
            EXPECT_EQ(win_index, 255) << c.what;
            EXPECT_TRUE(Input_Used_Up()) << c.what << ": the error box took the key";
            EXPECT_EQ(First_Difference(before, Snapshot()), "") << c.what;
            continue;
        }
        EXPECT_EQ(shown, 1) << c.what;
        EXPECT_EQ(win_index, 0) << c.what;
        EXPECT_EQ((std::vector<int>{left, top, right, bottom}),
                  (std::vector<int>{c.left, c.top, c.right, c.bottom}))
            << c.what;
        const Window& slot = Win[0];
        EXPECT_EQ((std::vector<int>{slot.left, slot.top, slot.right, slot.bottom, slot.width, slot.height}),
                  (std::vector<int>{c.left, c.top, c.right, c.bottom, c.longest + 3, c.lines + 1}))
            << c.what;
        EXPECT_EQ(Screen_Char(static_cast<std::uint8_t>(c.left), static_cast<std::uint8_t>(c.top)), 0xDA)
            << c.what;
        EXPECT_EQ(Screen_Char(static_cast<std::uint8_t>(c.right), static_cast<std::uint8_t>(c.bottom)), 0xD9)
            << c.what;
        Remove_Window();
        EXPECT_EQ(First_Difference(before, Snapshot()), "") << c.what;
    }
}

// The left padding is (width - length - 1) / 2 rounded down, so an odd spare cell goes to the
// right: with width 7, "abc" gets one blank before it and two after.
TEST_F(Boxes_Test, EachLineIsCentredOnItsOwn) {
    const char* lines[] = {"abcd", "abc", "", "  ", "ab", nullptr};
    std::uint32_t before = cells_stored;
    ASSERT_EQ(Display_Text_Box(lines, 10, 4, 3), 1);
    // Width 7 and height 6 make 8 columns by 7 rows, 56 cells. Drawing a cell twice, such as
    // blanking a line before writing its text, would raise the count.
    EXPECT_EQ(cells_stored - before, 8u * 7u) << "every cell of the box once";
    const std::string rows[] = {"\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
                                "\xB3 abcd \xB3",
                                "\xB3 abc  \xB3",
                                "\xB3      \xB3",
                                "\xB3      \xB3",
                                "\xB3  ab  \xB3",
                                "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xD9"};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(Row_Text(static_cast<std::uint8_t>(4 + k), 10, 17), rows[k]) << "row " << 4 + k;
    // Palette 3: background 7, text 5, frame 15.
    EXPECT_EQ(Screen_Attribute(10, 4), 0x7F);
    EXPECT_EQ(Screen_Attribute(17, 6), 0x7F);
    // Both cells checked here are padding, which takes the text attribute and not that of the
    // frame.
    EXPECT_EQ(Screen_Attribute(11, 6), 0x75);
    EXPECT_EQ(Screen_Attribute(16, 9), 0x75);
    EXPECT_EQ(last_x, 0);
}

// The refused box calls Error_Box, whose own box is refused in turn; the flag reporting_too_large
// then stops the recursion. Each refused box has taken its slot back by then.
TEST_F(Boxes_Test, AnErrorBoxThatCannotBeShownEndsTheChain) {
    // 20 columns hold neither the error box nor the "too large" box.
    for (auto [columns, rows] : {std::pair{20, 25}, std::pair{80, 6}, std::pair{2, 40}}) {
        Start_Screen(static_cast<std::uint8_t>(columns), static_cast<std::uint8_t>(rows));
        const std::vector<std::uint16_t> before = Snapshot();
        // No key is queued, so -1 proves that Error_Box skips its wait when its box could not be
        // shown.
        EXPECT_EQ(Exit_Code_Of([] { Error_Box("Unable to display menu.", "The menu is too large."); }), -1)
            << columns << "x" << rows << ": nothing waits for a box that is not there";
        // Too wide for the narrow screens, too tall for the low one.
        std::vector<std::string> texts(6, "a line wider than a narrow screen");
        std::vector<const char*> lines = Lines_Of(texts);
        std::uint16_t shown = 2;
        EXPECT_EQ(Exit_Code_Of([&] { shown = Display_Text_Box(lines.data(), 255, 255, 3); }), -1)
            << columns << "x" << rows;
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(win_index, 255);
        EXPECT_EQ(First_Difference(before, Snapshot()), "") << columns << "x" << rows;
    }
    // A box too large for a screen that still holds the "too large" box.
    Start_Screen(40, 25);
    const std::string long_line(60, 'w');
    const char* lines[] = {long_line.c_str(), nullptr};
    // The 60 characters need width 63, but the error box fits in 40 columns and waits. Its top is
    // row 8, which puts its second message on row 12.
    EXPECT_EQ(Exit_Code_Of([&] { Display_Text_Box(lines, 255, 255, 3); }), fake_input_ended);
    EXPECT_NE(Screen_Row(12).find("The box is too large."), std::string::npos);
}

TEST_F(Boxes_Test, ShadowOfABoxIsCutAtTheScreenEdge) {
    draw_shadow = shadow = 1;
    shadow_color = 0x08;
    shad_buf =
        static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(max_screen_x) + max_screen_y, 1));
    // Column 0 gets an attribute of its own because the cell after column 79 in screen memory is
    // column 0 of the next row, where an uncut shadow would land.
    for (int row = 0; row <= max_screen_y; ++row) Draw(0, static_cast<std::uint8_t>(row), 'e', 0x2A);
    const std::vector<std::uint16_t> before = Snapshot();
    const char* lines[] = {"against the right edge", nullptr};
    // The text has 22 characters, so width is 25: 70 + 25 passes the edge, and the box moves left
    // to columns 54 to 79.
    ASSERT_EQ(Display_Text_Box(lines, 70, 4, 3), 1);
    ASSERT_EQ(right, 79);
    ASSERT_EQ(left, 54);
    for (int column = 55; column <= 79; ++column)
        EXPECT_EQ(Screen_Attribute(static_cast<std::uint8_t>(column), 7), 0x08) << "below, column " << column;
    EXPECT_EQ(Screen_Attribute(54, 7), 0x13);
    for (int row = 0; row <= max_screen_y; ++row)
        EXPECT_EQ(Screen_Attribute(0, static_cast<std::uint8_t>(row)), 0x2A)
            << "nothing wraps to the next row, row " << row;
    event.type = event_none;
    Remove_Window();
    // The snapshot was taken after column 0 was marked and before the box was drawn, so this
    // covers the shadowed cells as well as the box.
    EXPECT_EQ(First_Difference(before, Snapshot()), "");
}

// Fifty rows are needed because 25 lines make a box of 27 rows, here rows 3 to 29.
TEST_F(Boxes_Test, BackBoxesShowTheQuotedLinesAndHoldNoSlot) {
    Start_Screen(80, 50);
    std::vector<std::string> many;
    for (int n = 1; n <= 30; ++n) many.push_back("\"Line " + std::to_string(n) + "\"");
    tree.Block(many, 2, 3);
    tree.Block({"echo not a text line", "\"never shown\""}, 40, 3);
    Define_Variable("%WHO%", "Ann", false);
    // References are replaced before the line is measured: "Hello Ann" has 9 characters, so the
    // box is 12 wide. Text after the closing quote is dropped, and the first line without an
    // opening quote ends the block, so the quoted line after it is not drawn.
    tree.Block({"\"Hello %WHO%\" and more", "\"two\"", "stop here", "\"after the stop\""}, 40, 10, 2);

    Display_Back_Boxes();
    EXPECT_EQ(win_index, 255) << "no box holds a slot";
    // The saved screen area is released and the pointer cleared, since these boxes stay as
    // background and are not removed later.
    EXPECT_EQ(Win[0].saved_area, nullptr);
    // Thirty quoted lines: the first 25.
    EXPECT_EQ(Row_Text(3, 2, 12), "\xDA" + std::string(9, '\xC4') + "\xBF");
    EXPECT_EQ(Row_Text(4, 2, 12), "\xB3 Line 1  \xB3");
    EXPECT_EQ(Row_Text(28, 2, 12), "\xB3 Line 25 \xB3");
    EXPECT_EQ(Row_Text(29, 2, 12), "\xC0" + std::string(9, '\xC4') + "\xD9");
    EXPECT_EQ(Screen_Char(2, 30), 0xB0);
    // A first line without a quote: the frame alone.
    EXPECT_EQ(Row_Text(3, 40, 43), "\xDA\xC4\xC4\xBF");
    EXPECT_EQ(Row_Text(4, 40, 43), "\xC0\xC4\xC4\xD9");
    // The text between the quotes, with the variable's value.
    EXPECT_EQ(Row_Text(10, 40, 52), "\xDA" + std::string(11, '\xC4') + "\xBF");
    EXPECT_EQ(Row_Text(11, 40, 52), "\xB3 Hello Ann \xB3");
    EXPECT_EQ(Row_Text(12, 40, 52), "\xB3    two    \xB3");
    EXPECT_EQ(Row_Text(13, 40, 52), "\xC0" + std::string(11, '\xC4') + "\xD9");
    EXPECT_EQ(Screen_Attribute(41, 11), 0x4E) << "the block's own palette";
}

// One block that is too large must not stop the others: after the key has closed its error box,
// the loop goes on to the block that fits.
TEST_F(Boxes_Test, BackBoxThatDoesNotFitIsReportedAndLeavesNothing) {
    tree.Block({"\"" + std::string(90, 'w') + "\""}, 255, 255);
    tree.Block({"\"fits\""}, 5, 5);
    Fake_Key(0x0D);
    EXPECT_EQ(Exit_Code_Of([] { Display_Back_Boxes(); }), -1);
    EXPECT_TRUE(Input_Used_Up()) << "the error box waited for the key";
    EXPECT_EQ(win_index, 255);
    EXPECT_EQ(Row_Text(6, 5, 12), "\xB3 fits \xB3");
}

}  // namespace
