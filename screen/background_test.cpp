// The backdrop and its file, the header and its clock, the footer, the
// inactivity timer and the screen saver with the rebuild after it.
#include "screen/background.h"

#include <cstdio>
#include <cstdlib>

#include "input/events.h"
#include "screen/boxes.h"
#include "screen/test_screen.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/tree.h"
#include "tests/support/fixture.h"

namespace {

// Drives the background code through its globals on a simulated 80 x 25 screen and reads the
// resulting cells back. A test sets inputs such as backdrop_file, header_message, timer or the
// faked clock, calls a drawing function, then compares rows, attributes or whole snapshots. The
// state that ties the tests together is current_minute: Update_Time does nothing while minute and
// hour are unchanged, so a test wanting a second drawing within one minute first sets no_minute.
// The window tests build a full screen, run Screen_Saver over it and compare the rebuilt cells
// with an earlier snapshot.
class Background_Test : public Vorlix_Test {
protected:
    Screen_Tree tree;

    // The screen size must be read before anything is drawn. A test that calls Start_Fake_Machine
    // again partway through repeats Get_Video_Info for the same reason.
    void SetUp() override {
        Vorlix_Test::SetUp();
        Get_Video_Info("");
    }

    // Binary mode keeps the line ends as given, so a test decides itself between \r\n and \n. When
    // the file cannot be opened the failure is recorded and the path is returned all the same.
    static std::string Write_File(const char* name, const std::string& text) {
        std::string path = ::testing::TempDir() + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        if (file) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        return path;
    }

    // The 33 cells of the clock field on an 80-column screen.
    static std::string Clock_Field() { return Row_Text(1, 45, 77); }

    // The text must not be longer than the field, as the subtraction is unsigned. "Monday, January
    // 5, 9:07 am" has 26 characters, so a field of 33 gets 7 blanks before it.
    static std::string Right_Aligned(const std::string& text, std::size_t field) {
        return std::string(field - text.size(), ' ') + text;
    }

    // Puts a menu on top of the stack the way the program does: the window that was on top is
    // first redrawn in its lower style, then the new one is laid out, drawn as the top window and
    // given its selection. False when Windowfy_Menu refuses the menu, with nothing of it drawn
    // here.
    bool Open(Menu* menu) {
        if (win_index != empty_stack) Display_Menu(current_item);
        if (!Windowfy_Menu(menu)) return false;
        Display_Menu(nullptr);
        Select(current_item);
        return true;
    }

    // The start screen: background, then the windows.
    void Build_Screen(std::initializer_list<Menu*> menus) {
        Display_Backdrop();
        Display_Header();
        Display_Footer();
        Display_Back_Boxes();
        // An empty stack makes the first Open skip redrawing a window below it.
        win_index = empty_stack;
        // A failed assertion leaves only this helper; the calling test goes on.
        for (Menu* menu : menus) ASSERT_TRUE(Open(menu));
    }
};

TEST_F(Background_Test, BackdropFileOverlaysTheFillKeepingItsColours) {
    backdrop_color = 0x5C;
    backdrop_file = tree.Text(Write_File("backdrop.txt", "AB\tC\r\nxyz\n"));
    Display_Backdrop();
    EXPECT_EQ(Row_Text(0, 0, 10), "AB      C\xB0\xB0");
    EXPECT_EQ(Row_Text(1, 0, 4), "xyz\xB0\xB0");
    EXPECT_EQ(Row_Text(2, 0, 79), std::string(80, '\xB0'));
    for (std::uint16_t cell : Snapshot()) ASSERT_EQ(cell >> 8, 0x5C);

    // More lines than rows: the screen scrolls.
    std::string lines;
    // Thirty line ends on 25 rows scroll the screen by 6, so the seventh line, L107, ends up in
    // row 0 and L130 in row 23, with the cursor on the empty row 24.
    for (int n = 1; n <= 30; ++n) lines += "L" + std::to_string(100 + n) + "\n";
    backdrop_file = tree.Text(Write_File("long.txt", lines));
    Display_Backdrop();
    EXPECT_EQ(Row_Text(0, 0, 4), "L107\xB0");
    EXPECT_EQ(Row_Text(23, 0, 4), "L130 ") << "rows scrolled in are blank";

    // A file that is not there, or no name at all: the fill alone.
    for (const char* name : {"/nonexistent/backdrop.txt", ""}) {
        // The two names leave Display_Backdrop at different points: the missing file after both
        // attempts to open it, the empty name before either.
        backdrop_file = tree.Text(name);
        Display_Backdrop();
        for (std::uint16_t cell : Snapshot()) ASSERT_EQ(cell, 0x5CB0) << name;
    }
}

TEST_F(Background_Test, HeaderFramesTheTextAndTheClock) {
    // A frame colour unlike the text colour lets the attribute checks tell frame cells from text
    // cells.
    palette[1].frame_color = 14;
    // The arguments are hour, minute, day of the week (1 is Monday), month and day.
    Fake_Clock(9, 7, 1, 1, 5);
    Display_Header();
    EXPECT_EQ(Screen_Row(0), "\xDA" + std::string(78, '\xC4') + "\xBF");
    EXPECT_EQ(Screen_Row(1), "\xB3 Vorlix v1.73" + std::string(38, ' ') + "Monday, January 5, 9:07 am \xB3");
    EXPECT_EQ(Screen_Row(2), "\xC0" + std::string(78, '\xC4') + "\xD9");
    // Palette 1: background 3, text 1, frame 14 here.
    EXPECT_EQ(Screen_Attribute(0, 0), 0x3E);
    EXPECT_EQ(Screen_Attribute(79, 1), 0x3E);
    EXPECT_EQ(Screen_Attribute(2, 1), 0x31);
    EXPECT_EQ(Screen_Attribute(60, 1), 0x31);

    struct Case {
        std::size_t length;
        std::uint16_t clock;
        std::string row;
    };
    const Case cases[] = {
        // 77 characters fill the row up to the frame.
        {77, 0, "\xB3 " + std::string(77, 'h') + "\xB3"},
        // A longer text is cut before the frame.
        {120, 0, "\xB3 " + std::string(77, 'h') + "\xB3"},
        // The clock field covers columns 45 to 77 over the text.
        {77, 1, "\xB3 " + std::string(43, 'h') + Right_Aligned("Monday, January 5, 9:07 am", 33) + "h\xB3"},
    };
    for (const Case& c : cases) {
        header_message = tree.Text(std::string(c.length, 'h'));
        show_time = c.clock;
        // Display_Header draws the clock through Update_Time, which would return early here
        // because the faked time stands still between the cases.
        current_minute = no_minute;
        Display_Header();
        EXPECT_EQ(Screen_Row(1), c.row) << c.length << " characters, clock " << c.clock;
    }
}

// Hours 0 and 12 are the ones a plain remainder by 12 would show as 0; both must read 12, told
// apart by am and pm.
TEST_F(Background_Test, TwelveHourClockAsDrawnInTheHeader) {
    struct Case {
        std::uint8_t hour, minute;
        const char* text;
    };
    const Case cases[] = {
        {0, 5, "Monday, January 5, 12:05 am"},
        {12, 0, "Monday, January 5, 12:00 pm"},
        {23, 59, "Monday, January 5, 11:59 pm"},
        {11, 30, "Monday, January 5, 11:30 am"},
    };
    for (const Case& c : cases) {
        Fake_Clock(c.hour, c.minute);
        current_minute = no_minute;
        Display_Header();
        EXPECT_EQ(Clock_Field(), Right_Aligned(c.text, 33)) << int(c.hour) << ":" << int(c.minute);
    }
}

TEST_F(Background_Test, ClockIsRedrawnOnlyWhenTheMinuteChanges) {
    Display_Header();
    // cells_stored counts cell writes, so it also catches a redraw that would leave the screen
    // looking the same.
    std::uint32_t before = cells_stored;
    Update_Time();
    Update_Time();
    EXPECT_EQ(cells_stored, before) << "same minute: nothing drawn";
    Fake_Clock(9, 1);
    Update_Time();
    // 26 cells of text and 7 blanks to their left, each written once.
    EXPECT_EQ(cells_stored - before, 33u) << "the field, once";
    EXPECT_EQ(Clock_Field(), Right_Aligned("Monday, January 5, 9:01 am", 33));
    // Blanked by a header redraw in the same minute, drawn again after 61.
    Display_Header();
    EXPECT_EQ(Clock_Field(), std::string(33, ' '));
    current_minute = no_minute;
    Update_Time();
    EXPECT_EQ(Clock_Field(), Right_Aligned("Monday, January 5, 9:01 am", 33));
    // Whole hours or days later the minute of the hour is the same: still
    // a new minute.
    Fake_Clock(10, 1);
    // Update_Time compares (month * 32 + day) * 24 + hour besides the minute: January 5 gives 897
    // at 9 o'clock and 898 at 10, so the equal minute does not stop the redraw.
    Update_Time();
    EXPECT_EQ(Clock_Field(), Right_Aligned("Monday, January 5, 10:01 am", 33));
    Fake_Clock(10, 1, 2, 1, 6);
    Update_Time();
    EXPECT_EQ(Clock_Field(), Right_Aligned("Tuesday, January 6, 10:01 am", 33));
}

TEST_F(Background_Test, TimerFiresOnTheSixthNewMinuteClockShownOrNot) {
    // The count goes down in Update_Time before Draw_Clock looks at show_time, so a hidden clock
    // must give the same countdown.
    for (std::uint16_t clock : {1, 0}) {
        Start_Fake_Machine();
        Get_Video_Info("");
        show_time = clock;
        timer = timer_holder = 6;  // a timer of 5 minutes
        Display_Header();          // the first new minute
        for (int minute = 1; minute <= 5; ++minute) {
            EXPECT_EQ(event.type, event_none) << "minute " << minute;
            // The header's own Update_Time has already taken the count from 6 to 5, and each pass
            // takes one more. It stands at 1 on entering the fifth pass, whose update brings it to
            // 0 and raises the event.
            EXPECT_EQ(timer, 6 - minute);
            Fake_Clock(9, static_cast<std::uint8_t>(minute));
            Update_Time();
            // On the fifth minute the saver has taken the screen, so there is no header field left
            // to compare.
            if (minute < 5) {
                EXPECT_EQ(Clock_Field(),
                          clock ? Right_Aligned("Monday, January 5, 9:0" + std::to_string(minute) + " am", 33)
                                : std::string(33, ' '))
                    << "minute " << minute;
            }
        }
        EXPECT_EQ(event.type, event_run_special_item);
        // Slot 0 of the special items belongs to the timer; 1 to 10 are the function keys.
        EXPECT_EQ(event.key, 0);
        EXPECT_EQ(timer, 0);
        // Run out: the saver blanks the screen and shows the clock text.
        std::string screen;
        for (int row = 0; row <= 24; ++row) screen += Screen_Row(static_cast<std::uint8_t>(row));
        EXPECT_NE(screen.find("Monday, January 5, 9:05 am"), std::string::npos);
        EXPECT_EQ(screen.find('\xC4'), std::string::npos) << "the header is gone";
    }
}

TEST_F(Background_Test, SaverTextMovesWithTheCounterAndBlanksEveryCellOnce) {
    // A count of 0 with a nonzero timer_holder is the run-out state, in which Update_Time draws
    // the saver instead of the clock.
    timer = 0;
    timer_holder = 3;
    struct Case {
        const char* what;
        std::size_t length;
        std::uint16_t place;
        int column, row;
    };
    // The column is the counter modulo the free columns, the row the counter modulo 24. For 12
    // characters and counter 1000 that is 1000 % 68 = 48 and 1000 % 24 = 16. A text of 80 or more
    // leaves no free column, and the start is then fixed at 0 rather than dividing by zero.
    const Case cases[] = {
        {"short text", 12, 1000, 1000 % 68, 1000 % 24},
        {"at the top left", 12, 0, 0, 0},
        {"counter at its end", 30, 65535, 65535 % 50, 65535 % 24},
        {"as wide as the screen", 80, 77, 0, 77 % 24},
        {"wider than the screen", 100, 77, 0, 77 % 24},
    };
    for (const Case& c : cases) {
        std::string text;
        for (std::size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char>('A' + i % 26));
        screen_saver_message = tree.Text(text);
        clock_place = c.place;
        current_minute = no_minute;
        std::uint32_t before = cells_stored;
        Update_Time();
        // Equal to the number of cells on the screen: blanking first and writing the text over it
        // would store more.
        EXPECT_EQ(cells_stored - before, 80u * 25u) << c.what;
        std::size_t shown = std::min<std::size_t>(c.length, 80);
        for (int row = 0; row <= 24; ++row)
            for (int column = 0; column < 80; ++column) {
                bool in_text =
                    row == c.row && column >= c.column && static_cast<std::size_t>(column - c.column) < shown;
                // The high byte of a cell is its attribute and the low byte its character: 0x31 is
                // the header's text attribute, and 0x0020 a blank in black on black.
                std::uint16_t expected = in_text
                                             ? static_cast<std::uint16_t>(
                                                   0x3100 | text[static_cast<std::size_t>(column - c.column)])
                                             : 0x0020;
                ASSERT_EQ(
                    Platform_Read_Cell(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)),
                    expected)
                    << c.what << " at " << column << "," << row;
            }
    }
}

TEST_F(Background_Test, FooterListsTheFunctionKeysAndHighlightsUnderThePointer) {
    Display_Backdrop();
    Item* help = tree.Function_Key(1, "Help");
    Item* mail = tree.Function_Key(3, "Mail");
    Display_Footer();
    EXPECT_EQ(Screen_Row(24), " F1= Help  F3= Mail " + std::string(60, ' '));
    // number holds the column just past an entry. " F1= Help " takes 10 cells, so F1 covers 0 to 9
    // and F3, with F2 absent, covers 10 to 19.
    EXPECT_EQ(help->number, 10);
    EXPECT_EQ(mail->number, 20);
    auto attributes = [] {
        std::string row;
        for (int column = 0; column < 80; ++column)
            row.push_back(Screen_Attribute(static_cast<std::uint8_t>(column), 24) == 0x71 ? 'H' : '.');
        return row;
    };
    const std::string none(80, '.');
    for (int column = 0; column < 80; ++column)
        ASSERT_EQ(Screen_Attribute(static_cast<std::uint8_t>(column), 24), 0x1F) << column;

    struct Case {
        std::uint8_t column;
        int selected;
        std::string highlighted;
    };
    // Select_Fn takes the first entry whose end lies beyond the column. The order of the cases
    // matters, as each starts from the highlight the previous one left: staying on F3, moving from
    // F3 to F1, leaving the entries, and moving on with nothing highlighted.
    const Case cases[] = {
        {12, 3, std::string(10, '.') + std::string(10, 'H') + std::string(60, '.')},
        {19, 3, std::string(10, '.') + std::string(10, 'H') + std::string(60, '.')},
        {0, 1, std::string(10, 'H') + std::string(70, '.')},
        {9, 1, std::string(10, 'H') + std::string(70, '.')},
        {20, 0, none},
        {79, 0, none},
    };
    for (const Case& c : cases) {
        Select_Fn(c.column);
        EXPECT_EQ(selected_fn, c.selected) << "column " << int(c.column);
        EXPECT_EQ(attributes(), c.highlighted) << "column " << int(c.column);
    }
    Select_Fn(15);
    Unselect_Fn();
    EXPECT_EQ(selected_fn, 0);
    EXPECT_EQ(attributes(), none);
    EXPECT_EQ(Screen_Row(24), " F1= Help  F3= Mail " + std::string(60, ' ')) << "only attributes change";
}

TEST_F(Background_Test, FooterEdgeCases) {
    // No function keys: the backdrop stays on the last row.
    Display_Backdrop();
    // With no entry drawn Display_Footer returns before it blanks the rest of the row.
    Display_Footer();
    EXPECT_EQ(Screen_Row(24), std::string(80, '\xB0'));

    // F10 takes two digits; entries past the row's end are cut there and
    // end at the row's width.
    tree.Function_Key(2, std::string(50, 'a').c_str());
    tree.Function_Key(5, std::string(40, 'b').c_str());
    tree.Function_Key(10, "Quit");
    Display_Footer();
    // F2 takes 5 + 50 + 1 = 56 cells. F5 then has 24 left, 5 of them for its label, which leaves
    // room for 19 of its 40 letters.
    EXPECT_EQ(Screen_Row(24), " F2= " + std::string(50, 'a') + "  F5= " + std::string(19, 'b'));
    EXPECT_EQ(special_item[2]->number, 56);
    EXPECT_EQ(special_item[5]->number, 80);
    EXPECT_EQ(special_item[10]->number, 80);
    Select_Fn(79);
    // F5 and F10 both end at 80, and the lower number is found first. F10's span is empty, so no
    // column can select it.
    EXPECT_EQ(selected_fn, 5);
    for (int column = 0; column < 80; ++column)
        EXPECT_EQ(Screen_Attribute(static_cast<std::uint8_t>(column), 24), column >= 56 ? 0x71 : 0x1F)
            << column;

    // A fresh machine drops F2 and F5, so that F10 starts at column 0 and its two digits show.
    Start_Fake_Machine();
    Get_Video_Info("");
    tree.Function_Key(10, "Quit");
    Display_Footer();
    EXPECT_EQ(Screen_Row(24).substr(0, 11), " F10= Quit ");
    EXPECT_EQ(special_item[10]->number, 11);
}

TEST_F(Background_Test, SaverRebuildBringsEveryWindowBack) {
    tree.Function_Key(1, "Help");
    tree.Block({"\"a note on the background\""}, 2, 18);
    Build_Screen({tree.Menu_Of(6), tree.Menu_Of(4, 5, 5), tree.Menu_Of(3, 50, 12)});
    const std::vector<std::uint16_t> before = Snapshot();
    Item* top_item = current_item;
    // The run step draws the top window in the lower style before the item runs.
    Display_Menu(current_item);

    timer = 0;
    timer_holder = 3;
    // The waiting key is what ends the saver's loop: reading it reloads timer from timer_holder.
    Fake_Key('x');
    // -1 means that the function returned instead of ending the program.
    ASSERT_EQ(Exit_Code_Of([] { Screen_Saver(); }), -1);
    // The rebuild draws the header within the minute the saver already counted, so that update
    // returns early and takes nothing off the reloaded 3.
    EXPECT_EQ(timer, 3) << "the key restarted the count";
    EXPECT_EQ(event.type, event_none) << "the key has no further effect";
    EXPECT_EQ(current_minute, 61);
    EXPECT_EQ(win_index, 2);
    EXPECT_EQ(current_item, top_item);
    // The window globals must describe the top window again, although the rebuild loaded those of
    // each lower window in turn to draw it.
    EXPECT_EQ((std::vector<int>{left, top, right, bottom}),
              (std::vector<int>{Win[2].left, Win[2].top, Win[2].right, Win[2].bottom}));
    // The program then draws the top window on top again, and the clock
    // comes back at the next poll.
    Display_Menu(nullptr);
    Select(current_item);
    Update_Time();
    EXPECT_EQ(First_Difference(before, Snapshot()), "");
}

TEST_F(Background_Test, SaverWithoutReturnKeepsOnlyTheFirstWindow) {
    Menu* first = tree.Menu_Of(6, 2, 4);
    // What the first window alone looks like.
    Build_Screen({first});
    const std::vector<std::uint16_t> alone = Snapshot();

    Start_Fake_Machine();
    Get_Video_Info("");
    Build_Screen({first, tree.Menu_Of(4, 30, 5), tree.Menu_Of(3, 50, 12)});
    Display_Menu(current_item);
    // Without do_return the rebuild releases the saved areas of windows 2 and 1 and goes back to
    // window 0, which it loads but does not draw.
    do_return = 0;
    draw_shadow = 0;
    timer = 0;
    timer_holder = 2;
    Fake_Mouse(40, 10);
    Fake_Mouse(40, 10);  // still there when the loop next looks for a key
    ASSERT_EQ(Exit_Code_Of([] { Screen_Saver(); }), -1);
    EXPECT_EQ(win_index, 0);
    // The pointers are cleared along with the release, so a later close cannot release the same
    // area twice.
    EXPECT_EQ(Win[1].saved_area, nullptr);
    EXPECT_EQ(Win[2].saved_area, nullptr);
    // The program then draws the first window on top.
    current_item = Win[0].item;
    Display_Menu(nullptr);
    Select(current_item);
    Update_Time();
    EXPECT_EQ(First_Difference(alone, Snapshot()), "");
}

TEST_F(Background_Test, SaverWithoutATimerDoesNotWaitForever) {
    Build_Screen({tree.Menu_Of(3)});
    // With timer_holder at 0 input would reload timer with 0 again, so the loop must not be
    // entered at all. The rebuild after it still runs.
    timer = timer_holder = 0;
    EXPECT_EQ(Exit_Code_Of([] { Screen_Saver(); }), -1) << "returns without input";
    EXPECT_EQ(win_index, 0);
}

}  // namespace
