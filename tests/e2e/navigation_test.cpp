// Moving through the menus as a user does: arrow keys as xterm sends them,
// the pointer hovering and clicking, submenus opening over their parent and
// closing again with the screen beneath them back as it was.
#include "tests/e2e/menu_fixture.h"

namespace {

// The default palette 0: white items on blue, a yellow frame, the bar blue
// on light grey; windows below the top one have a white frame.
const int item_background = Ansi_Colour(1), bar_background = Ansi_Colour(7);
const int frame_colour = Ansi_Colour(14), back_frame_colour = Ansi_Colour(15);

// Main at column 10, row 5: item k on row 7 + k, the separator (item 3)
// on row 10; the inside of the window is columns 11 to 22. Sub at column
// 40, row 8: its items on rows 11 and 12. The footer holds " F3= Note ".
const char* const script =
    "#f3=Note\n"
    " #display\n"
    " \"From F3\"\n"
    "%Main,10,5\n"
    "First\n"
    " %Sub\n"
    "Second\n"
    " #exit\n"
    "-- rule --\n"
    "Third\n"
    " #exit\n"
    "%Sub,40,8\n"
    "Alpha\n"
    " #exit\n"
    "Beta\n"
    " #exit\n";
constexpr int main_left = 10, main_top = 5, sub_left = 40, sub_top = 8;
int Main_Row(int item) { return main_top + 2 + item; }
int Sub_Row(int item) { return sub_top + 2 + item; }

class Navigation : public Menu_Test {
protected:
    void SetUp() override {
        Launch(Write(script));
        ASSERT_TRUE(Shows("Third"));
        ASSERT_TRUE(Background_Becomes(main_left + 2, Main_Row(1), bar_background));
        ASSERT_TRUE(terminal->Wait_Until_Quiet()) << "the first screen is complete";
    }

    // Main's items that carry the bar.
    std::vector<int> Bar_Rows() {
        std::vector<int> found;
        for (int item = 1; item <= 4; ++item)
            if (terminal->Cell(main_left + 2, Main_Row(item)).background == bar_background)
                found.push_back(item);
        return found;
    }

    // Waits until the bar is on Main's item alone.
    ::testing::AssertionResult Bar_On(int item) {
        if (terminal->Wait_Until([&] { return Bar_Rows() == std::vector<int>{item}; }))
            return ::testing::AssertionSuccess();
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "the bar is on item(s)";
        for (int row : Bar_Rows()) failure << " " << row;
        return failure << " of Main instead of " << item;
    }

    // The cells of the screen below the header (the clock may change):
    // glyph, text colour and background of each.
    std::vector<std::string> Body() {
        std::vector<std::string> cells;
        for (int row = 3; row < 25; ++row)
            for (int column = 0; column < 80; ++column) {
                Terminal_Cell cell = terminal->Cell(column, row);
                cells.push_back(cell.glyph + "/" + std::to_string(cell.foreground) + "/" +
                                std::to_string(cell.background));
            }
        return cells;
    }

    // The cells that differ from those seen before, by place.
    ::testing::AssertionResult Body_As(const std::vector<std::string>& before) {
        std::vector<std::string> now = Body();
        ::testing::AssertionResult result = ::testing::AssertionSuccess();
        int differences = 0;
        for (size_t k = 0; k < now.size() && k < before.size(); ++k) {
            if (now[k] == before[k]) continue;
            if (differences++ == 0) result = ::testing::AssertionFailure() << "cells changed:";
            if (differences <= 10)
                result << " (" << k % 80 << "," << 3 + k / 80 << ") " << before[k] << " -> " << now[k] << ";";
        }
        if (differences > 10) result << " and " << differences - 10 << " more";
        return result;
    }
};

TEST_F(Navigation, ArrowKeysMoveTheBarOverSeparatorsAndRoundTheEnds) {
    EXPECT_TRUE(terminal->Application_Cursor_Keys()) << "xterm now sends the arrows as ESC O x";
    const struct {
        const char* name;
        std::string keys;
        int item;
    } steps[] = {
        {"Down", key::down, 2},
        {"Down over the separator", key::down, 4},
        {"Down round the end", key::down, 1},
        {"Up round the start", key::up, 4},
        {"Up over the separator", key::up, 2},
        {"End", key::end, 4},
        {"Home", key::home, 1},
        {"PgDn", key::page_down, 4},
        {"PgUp", key::page_up, 1},
        {"Space", " ", 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        terminal->Type(step.keys);
        ASSERT_TRUE(Bar_On(step.item));
    }
    // The separator is drawn in the frame colour across the window and
    // never takes the bar.
    Terminal_Cell rule = terminal->Cell(main_left + 1, Main_Row(3));
    EXPECT_EQ(rule.glyph, "─");
    EXPECT_EQ(rule.foreground, frame_colour);
    EXPECT_EQ(terminal->Cell(main_left, Main_Row(3)).glyph, "╟");
}

TEST_F(Navigation, PointerHoveringSelectsAndAClickRuns) {
    terminal->Mouse_Move(main_left + 5, Main_Row(2));
    ASSERT_TRUE(Bar_On(2));
    // Over the separator and over the frame nothing changes.
    terminal->Mouse_Move(main_left + 5, Main_Row(3));
    terminal->Mouse_Move(main_left, Main_Row(4));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    EXPECT_EQ(Bar_Rows(), std::vector<int>{2});
    terminal->Mouse_Move(main_left + 5, Main_Row(4));
    ASSERT_TRUE(Bar_On(4));
    // A click on the backdrop outside every window does nothing.
    terminal->Mouse_Click(70, 20);
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    EXPECT_EQ(Bar_Rows(), std::vector<int>{4});
    // A click on an item runs it: Second leaves the menu.
    terminal->Mouse_Click(main_left + 5, Main_Row(2));
    EXPECT_EQ(Launcher_Exit(), 0);
    EXPECT_TRUE(Terminal_Restored());
}

TEST_F(Navigation, FooterLabelLightsUpUnderThePointerAndAClickRunsIt) {
    // The footer in its colour (white on blue), the label under the pointer
    // in the highlight colour (blue on light grey), leading and trailing
    // blank included.
    ASSERT_EQ(terminal->Row(24).substr(0, 10), " F3= Note ");
    EXPECT_EQ(terminal->Cell(1, 24).background, Ansi_Colour(1));
    terminal->Mouse_Move(5, 24);
    ASSERT_TRUE(Background_Becomes(0, 24, Ansi_Colour(7)));
    ASSERT_TRUE(Background_Becomes(9, 24, Ansi_Colour(7)));
    EXPECT_EQ(terminal->Cell(1, 24).foreground, Ansi_Colour(1));
    EXPECT_EQ(terminal->Cell(10, 24).background, Ansi_Colour(1)) << "only the label lights up";
    terminal->Mouse_Move(30, 24);
    ASSERT_TRUE(Background_Becomes(0, 24, Ansi_Colour(1))) << "beyond the label nothing is lit";
    terminal->Mouse_Click(3, 24);
    ASSERT_TRUE(Shows("From F3"));
    terminal->Type(key::enter);
    ASSERT_TRUE(Gone("From F3"));
    ASSERT_TRUE(Bar_On(1)) << "the menu goes on where it was";
}

TEST_F(Navigation, SubmenuOpensOverItsParentAndEachWayOfClosingRestoresTheScreen) {
    const std::vector<std::string> before = Body();
    const struct {
        const char* name;
        std::function<void(Terminal&)> close;
    } closings[] = {
        {"Escape", [](Terminal& t) { t.Type(key::escape); }},
        {"Left arrow", [](Terminal& t) { t.Type(key::left); }},
        {"Backspace", [](Terminal& t) { t.Type(key::backspace); }},
        {"Delete", [](Terminal& t) { t.Type(key::del); }},
        {"right button", [](Terminal& t) { t.Mouse_Click(sub_left + 3, Sub_Row(1), 2); }},
        {"left click on the parent", [](Terminal& t) { t.Mouse_Click(main_left + 5, Main_Row(1)); }},
    };
    for (const auto& closing : closings) {
        SCOPED_TRACE(closing.name);
        // Open Sub with Enter on First.
        terminal->Type(key::home);
        ASSERT_TRUE(Bar_On(1));
        terminal->Type(key::enter);
        ASSERT_TRUE(Shows("Alpha"));
        ASSERT_TRUE(Background_Becomes(sub_left + 2, Sub_Row(1), bar_background));
        ASSERT_TRUE(terminal->Wait_Until_Quiet());
        int label = 0, label_row = 0;
        ASSERT_TRUE(terminal->Find("Sub", &label, &label_row));
        EXPECT_EQ(label_row, sub_top + 1);
        EXPECT_EQ(terminal->Cell(sub_left, sub_top).glyph, "╔");
        EXPECT_EQ(terminal->Cell(sub_left, sub_top).foreground, frame_colour);
        // The parent below: its frame in the back-frame colour, its chosen
        // item marked in the frame colour, no bar.
        EXPECT_EQ(terminal->Cell(main_left, main_top).foreground, back_frame_colour);
        Terminal_Cell chosen = terminal->Cell(main_left + 2, Main_Row(1));
        EXPECT_EQ(chosen.foreground, frame_colour);
        EXPECT_EQ(chosen.background, item_background);
        EXPECT_TRUE(Bar_Rows().empty());

        closing.close(*terminal);
        ASSERT_TRUE(Gone("Alpha"));
        ASSERT_TRUE(Bar_On(1));
        ASSERT_TRUE(terminal->Wait_Until_Quiet());
        EXPECT_EQ(terminal->Cell(main_left, main_top).foreground, frame_colour)
            << "Main is the top window again";
        EXPECT_TRUE(Body_As(before)) << "every cell under the submenu is back as it was";
        EXPECT_FALSE(terminal->Find("Exit Menu?", &label, &label_row)) << "only the submenu closed";
    }
}

TEST_F(Navigation, HoverInTheSubmenuSelectsItsItemsNotThoseBelow) {
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("Alpha"));
    terminal->Mouse_Move(sub_left + 3, Sub_Row(2));
    ASSERT_TRUE(Background_Becomes(sub_left + 2, Sub_Row(2), bar_background));
    // The pointer over the parent selects nothing there.
    terminal->Mouse_Move(main_left + 5, Main_Row(2));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    EXPECT_TRUE(Bar_Rows().empty());
    EXPECT_EQ(terminal->Cell(sub_left + 2, Sub_Row(2)).background, bar_background);
}

}  // namespace
