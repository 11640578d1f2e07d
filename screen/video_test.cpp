// Video set-up from the command line and the BIOS, and the cell primitives.
#include "screen/video.h"

#include "core/messages.h"
#include "platform/device.h"
#include "screen/test_screen.h"
#include "tests/support/fixture.h"

namespace {

// The tests run the set-up and drawing code against a fake machine and compare the globals, the
// cells or the cursor afterwards. Where size or mode matters, Start_Fake_Machine comes first and
// Get_Video_Info second, because the drawing primitives follow the globals and not the machine.
// Snapshot takes its size from the same globals. The palette test makes no set-up call, since it
// checks only what Reset_Video leaves in the table.
class Video_Test : public Vorlix_Test {};

// Monochrome cases stand before colour ones, so the later ones pass only if the set-up first puts
// the display flag and the roles back to colour.
TEST_F(Video_Test, SetUpFollowsTheWordAndTheVideoMode) {
    // rows is a count and max_y the last index, so 43 rows expect 42. Where an exit is expected,
    // the fields after exit_code are not compared.
    struct Case {
        const char* argument;
        std::uint8_t mode, columns, rows;
        int exit_code;  // -1: set-up returns
        std::uint16_t color;
        std::uint32_t start;
        std::uint8_t max_x, max_y;
    };
    // "mon" and "colour" are near misses: the first stops short of a right word, the second leaves
    // "color" at its fifth letter.
    const Case cases[] = {
        {"mono", 3, 80, 25, -1, 0, 0xB0000000u, 80, 24},
        {"MONO", 3, 80, 25, -1, 0, 0xB0000000u, 80, 24},
        {"color", 3, 80, 25, -1, 1, 0xB8000000u, 80, 24},
        {"Color", 3, 80, 25, -1, 1, 0xB8000000u, 80, 24},
        {"", 3, 80, 25, -1, 1, 0xB8000000u, 80, 24},
        {"mon", 3, 80, 25, 1, 1, 0, 0, 0},
        {"colour", 3, 80, 25, 1, 1, 0, 0, 0},
        // Mode 7 is monochrome whatever the word says.
        {"color", 7, 80, 25, -1, 0, 0xB0000000u, 80, 24},
        {"", 7, 80, 25, -1, 0, 0xB0000000u, 80, 24},
        // So is every mode above it.
        {"color", 8, 80, 25, -1, 0, 0xB0000000u, 80, 24},
        {"", 0x13, 80, 25, -1, 0, 0xB0000000u, 80, 24},
        {"", 0xFF, 80, 25, -1, 0, 0xB0000000u, 80, 24},
        // A rows byte of 0 means the BIOS does not keep it: 80 x 25.
        {"", 3, 40, 1, -1, 1, 0xB8000000u, 80, 24},
        {"", 3, 80, 43, -1, 1, 0xB8000000u, 80, 42},
        {"", 3, 132, 50, -1, 1, 0xB8000000u, 132, 49},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine(c.columns, c.rows, c.mode);
        std::string label = std::string("\"") + c.argument + "\" mode " + std::to_string(c.mode) + " " +
                            std::to_string(c.columns) + "x" + std::to_string(c.rows);
        // A wrong word ends in a critical error; Exit_Code_Of turns that into a code to compare,
        // so the loop can go on.
        int code = Exit_Code_Of([&] { Get_Video_Info(c.argument); });
        // Stops the whole test, as the checks below mean nothing when the set-up ended in another
        // way.
        ASSERT_EQ(code, c.exit_code) << label;
        if (code != -1) {
            // The report names the word and the right ones.
            EXPECT_NE(Machine_Error_Output().find(std::string("\n\nBad command line parameter: ") + c.argument +
                                                  " (mono|color)\n\n"),
                      std::string::npos)
                << Machine_Error_Output();
            // The set-up gave up before it read the mode and the size, so there is nothing more to
            // compare.
            continue;
        }
        EXPECT_EQ(color_monitor, c.color) << label;
        EXPECT_EQ(video_start, c.start) << label;
        EXPECT_EQ(max_screen_x, c.max_x) << label;
        EXPECT_EQ(max_screen_y, c.max_y) << label;
        // The colour roles follow the display type.
        if (c.color) {
            // As a vector of int, all seven roles are compared at once and a failure prints them
            // as plain numbers.
            EXPECT_EQ((std::vector<int>{default_palette, header_palette, error_palette, message_palette,
                                        backdrop_color, footer_color, footer_highlight}),
                      (std::vector<int>{0, 1, 2, 3, 0x13, 0x1F, 0x71}))
                << label;
        } else {
            EXPECT_EQ((std::vector<int>{default_palette, header_palette, error_palette, message_palette,
                                        backdrop_color, footer_color, footer_highlight}),
                      (std::vector<int>{8, 9, 9, 9, 0x07, 0x0F, 0x04}))
                << label;
        }
    }
}

TEST_F(Video_Test, PalettesStartAsTheTableSays) {
    // Written out again rather than shared with video.cpp, so a changed value there fails here
    // until both tables agree.
    const Palette expected[10] = {
        {1, 15, 15, 15, 14, 7, 1}, {3, 1, 1, 1, 1, 0, 15},    {4, 14, 14, 14, 14, 7, 15},
        {7, 5, 1, 15, 15, 5, 15},  {0, 3, 3, 8, 7, 7, 0},     {0, 12, 13, 1, 9, 7, 15},
        {0, 11, 15, 8, 7, 2, 15},  {2, 0, 15, 10, 14, 0, 10}, {0, 7, 15, 7, 15, 7, 0},
        {7, 0, 0, 0, 0, 0, 7},
    };
    // Entry 4 starts with background 0, so the 9 goes away only if Reset_Video copies the table
    // again.
    palette[4].background = 9;  // a directive changed it in an earlier run
    Reset_Video();
    for (int n = 0; n < 10; ++n) {
        const Palette& p = palette[n];
        const Palette& e = expected[n];
        // Palette has no comparison of its own, so its fields are laid out in declaration order
        // and compared as a vector.
        EXPECT_EQ((std::vector<int>{p.background, p.text_color, p.title_color, p.back_frame_color,
                                    p.frame_color, p.bar_background, p.bar_text_color}),
                  (std::vector<int>{e.background, e.text_color, e.title_color, e.back_frame_color,
                                    e.frame_color, e.bar_background, e.bar_text_color}))
            << "palette " << n;
    }
}

// Takes the cursor through hide, move and show in a colour and a monochrome mode, since hiding and
// showing both pass video_mode to the platform.
TEST_F(Video_Test, CursorKeepsTheShapeFoundAtStart) {
    for (std::uint8_t mode : {3, 7}) {
        Start_Fake_Machine(80, 25, mode);
        Get_Video_Info("");
        // Copied before the hide, to be compared with the machine's shape once the cursor is shown
        // again.
        std::uint8_t found_top = cursor_top, found_bottom = cursor_bottom;
        std::uint8_t column = 0, row = 0;
        bool shown = true;
        Hide_Cursor();
        Machine_Cursor(&column, &row, &shown);
        EXPECT_FALSE(shown) << "mode " << int(mode);
        // Moved while hidden: the cursor must come back at 12,20 and not where it was.
        Put_Cursor(12, 20);
        Show_Cursor();
        Machine_Cursor(&column, &row, &shown);
        EXPECT_TRUE(shown) << "mode " << int(mode);
        EXPECT_EQ(column, 12);
        EXPECT_EQ(row, 20);
        std::uint8_t shape_top = 0, shape_bottom = 0;
        Platform_Get_Cursor_Shape(&shape_top, &shape_bottom);
        EXPECT_EQ(shape_top, found_top);
        EXPECT_EQ(shape_bottom, found_bottom);
    }
}

// Put_Color must change the high byte alone: the cell goes from 0x1E51 to 0xF451.
TEST_F(Video_Test, ColourPrimitivesKeepTheCharacter) {
    Get_Video_Info("");
    Draw(5, 6, 'Q', 0x1E);
    Put_Color(5, 6, 0xF4);
    EXPECT_EQ(Screen_Char(5, 6), 'Q');
    EXPECT_EQ(Read_Color(5, 6), 0xF4);  // bit 7 included
    // The last cell of an 80 x 25 screen, with bit 7 set in both bytes: a sign extended from the
    // character would spoil the attribute.
    Draw(79, 24, 0xDB, 0x8F);
    EXPECT_EQ(Read_Color(79, 24), 0x8F);
    EXPECT_EQ(Screen_Char(79, 24), 0xDB);
}

TEST_F(Video_Test, FillScreenWritesEveryCellOnce) {
    // 255 x 255, or 65025 cells, is the most that byte-sized counts allow. The one-column case has
    // two rows, because a single row gives a rows byte of 0 and would be set up as 80 x 25.
    for (auto [columns, rows] :
         {std::pair{80, 25}, std::pair{255, 255}, std::pair{1, 2}, std::pair{40, 50}}) {
        Start_Fake_Machine(static_cast<std::uint8_t>(columns), static_cast<std::uint8_t>(rows));
        Get_Video_Info("");
        // Get_Video_Info does not reset the counter, so only the difference is compared.
        std::uint32_t before = cells_stored;
        Fill_Screen(0xB1, 0x2A);
        // The right total together with the right cells below shows that no cell was missed or
        // stored twice.
        EXPECT_EQ(cells_stored - before, static_cast<std::uint32_t>(columns * rows))
            << columns << "x" << rows;
        // Character 0xB1 is the low byte and attribute 0x2A the high one. ASSERT stops at the
        // first wrong cell instead of reporting thousands.
        for (std::uint16_t cell : Snapshot()) ASSERT_EQ(cell, 0x2AB1) << columns << "x" << rows;
    }
}

TEST_F(Video_Test, StoreThenRestoreLeavesTheScreenAsItWas) {
    Get_Video_Info("");
    // The letter moves on by 1 along a row and by 7 down a column, so cells put back one place off
    // are noticed. The attribute is cut to a byte, so row 16 begins at 0 again.
    for (int row = 0; row <= max_screen_y; ++row)
        for (int column = 0; column < max_screen_x; ++column)
            Draw(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                 static_cast<std::uint8_t>('A' + (row * 7 + column) % 26),
                 static_cast<std::uint8_t>(row * 16 + column % 16));
    const std::vector<std::uint16_t> before = Snapshot();
    // The bounds are inclusive, so 33,9 to 33,9 is one cell.
    struct Rectangle {
        std::uint8_t left, top, right, bottom;
    };
    // Inside, at the corners and edges, one cell, the whole screen.
    for (Rectangle r : {Rectangle{10, 4, 40, 12}, Rectangle{0, 0, 5, 2}, Rectangle{70, 20, 79, 24},
                        Rectangle{33, 9, 33, 9}, Rectangle{0, 0, 79, 24}}) {
        // Store_Screen and Restore_Screen find their rectangle in these globals, which therefore
        // stay unchanged until the restore.
        left = r.left;
        top = r.top;
        right = r.right;
        bottom = r.bottom;
        // Neither primitive reads width or height; they are set to match the bounds, as the window
        // code keeps them.
        width = static_cast<std::uint8_t>(right - left);
        height = static_cast<std::uint8_t>(bottom - top);
        Saved_Area* area = Store_Screen();
        // The pattern holds only letters, so a '#' left behind cannot pass for the old cell.
        for (int row = top; row <= bottom; ++row)
            for (int column = left; column <= right; ++column)
                Draw(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row), '#', 0x70);
        // This also frees the area, so the loop has nothing to release.
        Restore_Screen(area);
        // Comparing the whole screen also catches a write outside the rectangle. The next
        // rectangle starts from the screen left here, so damage would show in the later
        // comparisons too.
        EXPECT_EQ(First_Difference(before, Snapshot()), "")
            << "rectangle " << int(r.left) << "," << int(r.top) << "-" << int(r.right) << ","
            << int(r.bottom);
    }
}

}  // namespace
