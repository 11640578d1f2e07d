// The screen a user sees first: the demo script as the launcher starts it.
#include <ctime>
#include <regex>

#include "tests/e2e/menu_fixture.h"

namespace {

using First_Screen = Menu_Test;

const char* const day_names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
const char* const month_names[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// The English clock's day and month for a moment, as "Monday, January 5,".
std::string Clock_Date(std::time_t moment) {
    std::tm local{};
    localtime_r(&moment, &local);
    return std::string(day_names[local.tm_wday]) + ", " + month_names[local.tm_mon] + " " +
           std::to_string(local.tm_mday) + ",";
}

TEST_F(First_Screen, DemoShowsHeaderClockFooterAndFirstMenuInItsPalettes) {
    std::time_t before = std::time(nullptr);
    // The demo names its backdrop file and its included file relative to
    // its own folder, as a supervisor starts it there.
    working_directory = VX_SOURCE_DIR "/examples";
    Launch("demo.mnu", {{"USER", "tester"}});
    ASSERT_TRUE(Shows("F10= Exit"));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    std::time_t after = std::time(nullptr);
    const Terminal& screen = *terminal;

    // Header: a single-line frame over rows 0 to 2 in the header palette
    // (the demo keeps palette 1: blue on cyan), its text from column 2, the
    // clock right-aligned against column 77.
    EXPECT_EQ(screen.Cell(0, 0).glyph, "┌");
    EXPECT_EQ(screen.Cell(79, 0).glyph, "┐");
    EXPECT_EQ(screen.Cell(0, 2).glyph, "└");
    EXPECT_EQ(screen.Cell(79, 2).glyph, "┘");
    EXPECT_EQ(screen.Cell(0, 1).foreground, Ansi_Colour(1));
    EXPECT_EQ(screen.Cell(0, 1).background, Ansi_Colour(3));
    EXPECT_EQ(screen.Row(1).substr(0, std::string("│ Vorlix demo menu for tester").size()),
              "│ Vorlix demo menu for tester");
    EXPECT_EQ(screen.Cell(2, 1).foreground, Ansi_Colour(1));
    EXPECT_EQ(screen.Cell(2, 1).background, Ansi_Colour(3));
    std::smatch clock;
    std::string header = screen.Row(1);
    ASSERT_TRUE(std::regex_search(
        header, clock, std::regex("([A-Z][a-z]+, [A-Z][a-z]+ [0-9]+,) ([0-9]{1,2}):([0-9]{2}) (am|pm) │$")))
        << header;
    EXPECT_TRUE(clock[1] == Clock_Date(before) || clock[1] == Clock_Date(after)) << clock[1];
    int hour = std::stoi(clock[2]);
    EXPECT_TRUE(hour >= 1 && hour <= 12) << "a 12-hour clock: " << hour;
    int last_column = 0, clock_row = 0;
    ASSERT_TRUE(screen.Find(std::string(clock[4]) + " │", &last_column, &clock_row));
    EXPECT_EQ(last_column + 1, 77) << "the clock ends in column 77";

    // Footer: the function keys with items, on the last row, in the demo's
    // footer colour (black on cyan), the rest of the row blank.
    EXPECT_EQ(screen.Row(24).substr(0, 31), " F1= Help  F2= Date  F10= Exit ");
    EXPECT_EQ(screen.Cell(1, 24).foreground, Ansi_Colour(0));
    EXPECT_EQ(screen.Cell(1, 24).background, Ansi_Colour(3));
    EXPECT_EQ(screen.Cell(79, 24).background, Ansi_Colour(3));

    // The first menu at the demo's default placement (6, 5): a double
    // frame, the label centred on the title row, the first item under the
    // bar. The demo's palette 0 is 1,15,14,9,11,3,0: white items on blue, a
    // yellow title, a light cyan frame, the bar black on cyan.
    int left = 0, top = 0;
    ASSERT_TRUE(screen.Find("╔", &left, &top));
    EXPECT_EQ(left, 6);
    EXPECT_EQ(top, 5);
    EXPECT_NE(screen.Row(top + 1).find("Main"), std::string::npos);
    EXPECT_EQ(screen.Cell(left, top + 2).glyph, "╠");
    Terminal_Cell frame = screen.Cell(left, top + 3);
    EXPECT_EQ(frame.glyph, "║");
    EXPECT_EQ(frame.foreground, Ansi_Colour(11));
    EXPECT_EQ(frame.background, Ansi_Colour(1));
    int label = 0, label_row = 0;
    ASSERT_TRUE(screen.Find("Main", &label, &label_row));
    EXPECT_EQ(screen.Cell(label, label_row).foreground, Ansi_Colour(14));
    Terminal_Cell bar = screen.Cell(left + 5, top + 3);
    EXPECT_EQ(bar.glyph, "T") << "the first item, Tools, with its selection character before it";
    EXPECT_EQ(bar.foreground, Ansi_Colour(0));
    EXPECT_EQ(bar.background, Ansi_Colour(3));
    Terminal_Cell item = screen.Cell(left + 5, top + 4);
    EXPECT_EQ(item.foreground, Ansi_Colour(15));
    EXPECT_EQ(item.background, Ansi_Colour(1));

    // A program that owns the whole terminal: its own screen, the pointer
    // reported with motion, the cursor hidden, the keys in application mode.
    EXPECT_TRUE(screen.Alternate_Screen());
    EXPECT_EQ(screen.Mouse_Mode(), 3) << "motion reporting, so that hovering selects";
    EXPECT_FALSE(screen.Cursor_Visible());
    EXPECT_TRUE(terminal->Application_Cursor_Keys());
}

}  // namespace
