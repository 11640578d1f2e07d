// The output path against terminfo's own descriptions: the bytes of an
// update, checked exactly where their length matters and through libvterm
// where what the terminal shows matters.
#include "platform/codepage.h"
#include "platform/terminal/frame.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <string>
#include <vector>

namespace {

// Loads the description of one terminal kind for a test. The expectation is not fatal: when
// loading fails the test is marked failed with the kind's name, and it still runs on with whatever
// caps then holds.
Terminal_Caps Caps_Of(const char* kind) {
    Terminal_Caps caps;
    std::string loaded;
    EXPECT_EQ(Terminfo_Load(kind, STDOUT_FILENO, &caps, &loaded), TERMINFO_LOADED) << kind;
    return caps;
}

// Every byte as its UTF-8 glyph of code page 437, pens for sixteen colours.
Frame_Look Look_For(const Terminal_Caps& caps, Colour_Mode mode = COLOURS_16) {
    // The braces zero the whole table, so line_drawing is false for each glyph. Put_Glyph
    // therefore never sends smacs or rmacs with this look, and the expected strings of the
    // fixture's tests need not mention them.
    Frame_Look look{};
    for (int byte = 0; byte < 256; ++byte) {
        Glyph& glyph = look.glyphs[byte];
        glyph.length = static_cast<std::uint8_t>(
            Code_Page_Utf8(CODE_PAGE_437, static_cast<std::uint8_t>(byte), glyph.bytes));
        look.pens[byte] = Pen_Of_Attribute(static_cast<std::uint8_t>(byte), mode, caps.ncv);
    }
    return look;
}

// Packs a cell the way Put_Cell takes it apart: attribute in the high byte, character in the low
// one. The inner cast matters where char is signed: '\xC9' would otherwise widen to a negative
// number whose set high bits overwrite the attribute. With it, Cell('\xC9', 0x1E) is 0x1EC9.
std::uint16_t Cell(char character, std::uint8_t attribute) {
    return static_cast<std::uint16_t>(attribute << 8 | static_cast<std::uint8_t>(character));
}

// Writes text into the cell array only; nothing is sent before the next Update. There is no
// clipping: text longer than its row runs on into the next one, and the caller must keep it inside
// the array. Ten characters at column 70 of row 24 end exactly on the last cell, index 1999.
void Put_Text(std::vector<std::uint16_t>* cells, int columns, int column, int row, const std::string& text,
              std::uint8_t attribute) {
    for (char c : text) (*cells)[static_cast<std::size_t>(row) * columns + column++] = Cell(c, attribute);
}

// Holds one terminal's state and the cells wanted on it, so that successive updates within a test
// build on each other; googletest makes a fresh fixture for each test. caps must stay declared
// before look, because members are initialised in that order and look is computed from caps. A
// test calls Frame_Forget before its first Update: the zeroed state has a size of 0 by 0, on which
// no cell is drawn.
struct Frame_Test : ::testing::Test {
    Terminal_Caps caps = Caps_Of("xterm-256color");
    Frame_Look look = Look_For(caps);
    Frame_State state{};
    static constexpr int columns = 80, rows = 25;
    std::vector<std::uint16_t> cells = std::vector<std::uint16_t>(columns * rows, Cell(' ', 0x17));

    // Returns the bytes of this update alone, since out starts empty, while state carries over
    // from one call to the next. After Frame_Forget the first call sends the full screen, because
    // unknown_cell equals no 16-bit cell; later calls send differences.
    std::string Update(bool cursor_visible = false, int cursor_column = 0, int cursor_row = 0) {
        std::string out;
        Frame_Update(caps, look, cells.data(), columns, rows, cursor_column, cursor_row, cursor_visible,
                     &state, &out);
        return out;
    }
};

TEST_F(Frame_Test, TheFirstFrameShowsEveryCellAsTheTerminalReadsIt) {
    Frame_Forget(&state, columns, rows);
    Put_Text(&cells, columns, 0, 0, "Hello", 0x1F);
    Put_Text(&cells, columns, 75, 0, "\xC9\xCD\xCD\xCD\xBB", 0x1E);  // up to the last column
    Put_Text(&cells, columns, 10, 12, "Bright", 0x9E);
    Put_Text(&cells, columns, 70, 24, "bottom end", 0x70);  // the last cell of the screen too
    std::string out = Update();
    VTerm* vt = vterm_new(rows, columns);
    // The look's glyphs are UTF-8, so the emulator must decode them as such for the code points
    // compared below to match.
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, out.data(), out.size());
    auto Glyph_At = [&](int column, int row) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        return cell;
    };
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            std::uint16_t expected = cells[static_cast<std::size_t>(row) * columns + column];
            VTermScreenCell shown = Glyph_At(column, row);
            ASSERT_EQ(shown.chars[0], Code_Page_Glyph(CODE_PAGE_437, expected & 0xFF))
                << column << "," << row;
            // The colours are compared as palette indexes, through the same pen table the update
            // drew from, so this checks that the sequences select the pen's colours and not how
            // attributes map to pens.
            Pen pen = look.pens[expected >> 8];
            ASSERT_EQ(shown.fg.indexed.idx, pen.foreground) << column << "," << row;
            ASSERT_EQ(shown.bg.indexed.idx, pen.background) << column << "," << row;
        }
    vterm_free(vt);
    // No reset at the end of an update, and no repeat sequences.
    EXPECT_NE(out.substr(out.size() - 3), "\033[m");
    EXPECT_EQ(out.find("b\033["), std::string::npos);
    EXPECT_EQ(Update(), "") << "nothing changed, nothing sent";
}

TEST(Frame_Wide, RowsLongerThanOneRunOfGlyphsShowWhole) {
    // 255 columns of three-byte glyphs in one colour: each row is sent
    // as a run of glyphs many times longer than the run kept at once.
    constexpr int columns = 255, rows = 3;
    Terminal_Caps caps = Caps_Of("xterm-256color");
    Frame_Look look = Look_For(caps);
    std::vector<std::uint16_t> cells(columns * rows, Cell('\xCD', 0x1E));
    Put_Text(&cells, columns, 100, 1, "\xBA mid \xBA", 0x4F);
    Frame_State state{};
    Frame_Forget(&state, columns, rows);
    std::string out;
    Frame_Update(caps, look, cells.data(), columns, rows, 0, 0, false, &state, &out);
    VTerm* vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    VTermScreen* screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    vterm_input_write(vt, out.data(), out.size());
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column) {
            // The last cell is left out where writing it would scroll.
            if (row == rows - 1 && column == columns - 1) continue;
            const std::uint16_t expected = cells[static_cast<std::size_t>(row) * columns + column];
            VTermScreenCell shown{};
            vterm_screen_get_cell(screen, VTermPos{row, column}, &shown);
            ASSERT_EQ(shown.chars[0], Code_Page_Glyph(CODE_PAGE_437, expected & 0xFF)) << column << "," << row;
            ASSERT_EQ(shown.bg.indexed.idx, look.pens[expected >> 8].background) << column << "," << row;
        }
    vterm_free(vt);
}

TEST_F(Frame_Test, AMoveOfTheBarSendsOnlyWhatChanged) {
    Frame_Forget(&state, columns, rows);
    // Both labels are eleven cells wide, and each of those cells, blanks included, changes
    // attribute when the bar moves. That is why the whole label is sent again, and why the way
    // back is eleven columns.
    Put_Text(&cells, columns, 35, 8, " Item 1    ", 0x70);
    Put_Text(&cells, columns, 35, 9, " Item 2    ", 0x1F);
    Update();
    // Down: the bar leaves item 1 for item 2.
    Put_Text(&cells, columns, 35, 8, " Item 1    ", 0x1F);
    Put_Text(&cells, columns, 35, 9, " Item 2    ", 0x70);
    // One absolute move, the colour that changed (the last cell sent was
    // grey on blue), the cells, a line feed and a move back, both colours
    // merged, the cells; nothing after them.
    EXPECT_EQ(Update(), "\033[9;36H\033[97m Item 1    \n\033[11D\033[30;47m Item 2    ");
    // Only the text colour changes: only that is sent.
    Put_Text(&cells, columns, 35, 9, " Item 2    ", 0x71);
    // The previous update left the cursor after the label, at column 46 of row 9. Going back
    // eleven takes 5 bytes, against 6 for a carriage return and a move right by 35, and 8 for the
    // absolute move.
    EXPECT_EQ(Update(), "\033[11D\033[34m Item 2    ");
}

TEST_F(Frame_Test, ShortGapsAreSentAgainRatherThanMovedOver) {
    Frame_Forget(&state, columns, rows);
    Put_Text(&cells, columns, 0, 0, "abcdefghij", 0x17);
    Put_Text(&cells, columns, 3, 0, "d", 0x1F);
    Update();
    // Columns 0 and 2 change while the b between them stays. Sending b again costs 1 byte, the
    // move over it 3.
    Put_Text(&cells, columns, 0, 0, "XbZ", 0x17);
    EXPECT_EQ(Update(), "\033[HXbZ") << "one unchanged cell in the pen already selected";
    Put_Text(&cells, columns, 2, 0, "YdW", 0x17);
    // The line above also overwrote the d at column 3 with attribute 0x17. This puts its own
    // attribute back, so the cell equals what is shown and counts as unchanged.
    Put_Text(&cells, columns, 3, 0, "d", 0x1F);
    EXPECT_EQ(Update(), "\bY\033[CW") << "a cell in another pen is moved over";
    Put_Text(&cells, columns, 0, 0, "Q", 0x17);
    Put_Text(&cells, columns, 9, 0, "R", 0x17);
    // Eight unchanged cells lie between Q and R, more than longest_rewritten_gap allows, so
    // Cheaper_To_Rewrite gives up and the cursor is moved from column 1 to column 9.
    EXPECT_EQ(Update(), "\rQ\033[8CR") << "a long gap is moved over";
}

// Two frames side by side in two colours, as when a window opens over its
// parent: drawing one colour after the other saves a colour change per row.
TEST_F(Frame_Test, ColumnsOfTwoColoursAreDrawnOneColourAfterTheOther) {
    Frame_Forget(&state, columns, rows);
    // Settles the blue background first, so that the next update holds nothing but the two columns
    // of bars.
    Update();
    for (int row = 2; row < 12; ++row) {
        cells[row * columns + 10] = Cell('|', 0x1E);
        cells[row * columns + 11] = Cell('|', 0x1F);
    }
    std::string out = Update();
    auto Count = [&](const std::string& part) {
        std::size_t count = 0;
        for (std::size_t at = out.find(part); at != std::string::npos; at = out.find(part, at + 1)) ++count;
        return count;
    };
    // Row by row, each of the ten rows would need both colours, twenty changes in all. Only the
    // foreground differs from the pen left by the first update, so each sequence carries a single
    // parameter.
    EXPECT_EQ(Count("\033[93m"), 1u) << ::testing::PrintToString(out);
    EXPECT_EQ(Count("\033[97m"), 1u) << ::testing::PrintToString(out);
    EXPECT_EQ(Count("|"), 20u);
    EXPECT_EQ(Update(), "") << "everything was drawn";
}

// Starts each case from a forgotten state with the cursor placed by hand, so no case depends on
// the one before. The far move shows the comparison: 15 rows down and 60 columns right take 5
// bytes each, 10 together, while the absolute move takes 8. The state must name the new place even
// when no bytes were needed.
TEST_F(Frame_Test, TheCheapestMoveIsTaken) {
    const struct {
        const char* what;
        int from_column, from_row;  // -1: the cursor's place is not known
        int column, row;
        const char* expected;
    } cases[] = {
        {"not known: absolute", -1, -1, 10, 5, "\033[6;11H"},
        {"one to the right", 10, 5, 11, 5, "\033[C"},
        {"five to the right", 10, 5, 15, 5, "\033[5C"},
        {"one to the left", 10, 5, 9, 5, "\b"},
        {"three to the left", 10, 5, 7, 5, "\b\b\b"},
        {"twelve to the left", 40, 5, 28, 5, "\033[12D"},
        {"to the first column", 40, 5, 0, 5, "\r"},
        {"one row down", 10, 5, 10, 6, "\n"},
        {"two rows down, three back", 40, 5, 37, 7, "\n\n\b\b\b"},
        {"home", 40, 5, 0, 0, "\033[H"},
        {"one row up", 10, 5, 10, 4, "\033[A"},
        {"far away", 10, 5, 70, 20, "\033[21;71H"},
        {"to the next row's start", 40, 5, 0, 6, "\n\r"},
        {"far along the row", 10, 5, 60, 5, "\033[50C"},
        {"already there", 10, 5, 10, 5, ""},
    };
    for (const auto& c : cases) {
        Frame_Forget(&state, columns, rows);
        if (c.from_column >= 0) {
            state.cursor_known = true;
            state.cursor_column = c.from_column;
            state.cursor_row = c.from_row;
        }
        std::string out;
        Frame_Move(caps, c.column, c.row, &state, &out);
        EXPECT_EQ(out, c.expected) << c.what;
        EXPECT_TRUE(state.cursor_known && state.cursor_column == c.column && state.cursor_row == c.row)
            << c.what;
    }
}

TEST_F(Frame_Test, AttributesThatGoTakeOneResetMergedWithTheColours) {
    Frame_Forget(&state, columns, rows);
    Put_Text(&cells, columns, 0, 0, "A", 0x1F);
    Update();
    // Changes the pen behind an attribute byte between two updates. Frame_State keeps the pen
    // itself, not the byte, so Change_Pen notices the added bold; cells already shown are not
    // redrawn for it, as only their 16-bit values are compared.
    look.pens[0x1F].attributes = pen_bold;
    Put_Text(&cells, columns, 0, 0, "B", 0x1F);
    EXPECT_EQ(Update(), "\033[H\033[1;97mB");
    Put_Text(&cells, columns, 0, 0, "C", 0x1E);
    // After the reset the pen counts as default, so the blue background has to be sent again
    // although both cells share it.
    EXPECT_EQ(Update(), "\b\033[0;93;44mC") << "bold goes: a reset, then the colours again";
}

TEST_F(Frame_Test, TheCursorShowsWhereTheProgramWantsIt) {
    Frame_Forget(&state, columns, rows);
    std::string out = Update(true, 5, 3);
    // Compares only the tail, since the whole first screen precedes it. Row 3 and column 5 become
    // 4 and 6 because the sequence counts from one. The move comes before cnorm, so the cursor
    // appears already in its place.
    EXPECT_EQ(out.substr(out.size() - std::string("\033[4;6H").size() - caps.cnorm.size()),
              "\033[4;6H" + caps.cnorm);
    EXPECT_EQ(Update(true, 5, 3), "") << "shown and in place already";
    EXPECT_EQ(Update(false), caps.civis) << "hidden where it stands";
    EXPECT_EQ(Update(false), "");
}

// A terminal that wraps at once and cannot switch autowrap off would
// scroll when its last cell is written: that cell is left alone there.
TEST_F(Frame_Test, TheLastCellIsLeftOutWhereItWouldScroll) {
    const struct {
        bool wrap_glitch;
        bool can_stop_wrapping;
        bool last_cell_sent;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        caps.wrap_glitch = c.wrap_glitch;
        caps.rmam = c.can_stop_wrapping ? "\033[?7l" : "";
        Frame_Forget(&state, columns, rows);
        std::fill(cells.begin(), cells.end(), Cell(' ', 0x07));
        Put_Text(&cells, columns, 70, 24, "0123456789", 0x07);
        std::string out = Update();
        // The 9 belongs to the bottom right cell, so "89" appears in the output only when that
        // cell was sent.
        EXPECT_EQ(out.find("89") != std::string::npos, c.last_cell_sent)
            << "xenl " << c.wrap_glitch << ", rmam " << c.can_stop_wrapping;
        EXPECT_NE(out.find("8"), std::string::npos);
    }
}

TEST(Frame_Line_Drawing, FramesGoThroughTheLineDrawingSetAndBack) {
    Terminal_Caps caps = Caps_Of("linux");
    Frame_Look look{};
    for (int byte = 0; byte < 256; ++byte) {
        look.glyphs[byte] = Glyph{{static_cast<char>(byte < 0x80 ? byte : '?')}, 1, false};
        look.pens[byte] = Pen_Of_Attribute(static_cast<std::uint8_t>(byte), COLOURS_8, caps.ncv);
    }
    look.glyphs[0xC4] = Glyph{{'q'}, 1, true};
    // Four cells on a terminal 80 wide: the b is the last cell of the array but not in the
    // terminal's last column. The two line cells stand together to show that smacs is sent once
    // for the run.
    std::uint16_t cells[4] = {Cell('a', 0x07), static_cast<std::uint16_t>(0x07C4),
                              static_cast<std::uint16_t>(0x07C4), Cell('b', 0x07)};
    Frame_State state{};
    Frame_Forget(&state, 80, 25);
    std::string out;
    Frame_Update(caps, look, cells, 4, 1, 0, 0, false, &state, &out);
    // The console's sgr0 ends with its rmacs: the reset merges with the
    // colours, and the set is left once, after the line.
    EXPECT_EQ(out, "\033[H\033[0;37;40ma" + caps.smacs + "qq" + caps.rmacs + "b" + caps.civis);
}

TEST(Frame_Line_Drawing, AResetThatLeavesTheSetIsFollowedByItsSelectionAgain) {
    // Bold line, then plain line: the change takes a reset. linux-vt's
    // sgr0 holds rmacs in its middle, ansi's holds rmacs's font as a
    // parameter (ESC [ 0 ; 10 m); the console's ends with it, and that part
    // is left out of the reset, so the set stays selected there.
    const struct {
        const char* kind;
        bool selected_again;
    } cases[] = {{"linux-vt", true}, {"ansi", true}, {"linux", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Terminal_Caps caps = Caps_Of(c.kind);
        Frame_Look look{};
        for (int byte = 0; byte < 256; ++byte) {
            look.glyphs[byte] = Glyph{{static_cast<char>(byte < 0x80 ? byte : '?')}, 1, false};
            look.pens[byte] = Pen_Of_Attribute(static_cast<std::uint8_t>(byte), COLOURS_8, caps.ncv);
        }
        look.glyphs[0xC4] = Glyph{{'q'}, 1, true};
        const std::uint16_t cells[2] = {0x0FC4, 0x07C4};
        Frame_State state{};
        Frame_Forget(&state, 80, 25);
        std::string out;
        Frame_Update(caps, look, cells, 2, 1, 0, 0, false, &state, &out);
        const std::size_t first = out.find('q'), second = out.rfind('q');
        ASSERT_NE(first, second) << ::testing::PrintToString(out);
        const std::string between = out.substr(first + 1, second - first - 1);
        EXPECT_EQ(between.find(caps.smacs) != std::string::npos, c.selected_again)
            << ::testing::PrintToString(out);
    }
}

TEST(Frame_Terminfo, TheSixteenColoursAreIndexedOnEveryKind) {
    // Direct-colour kinds take setaf's values from 8 up as RGB: 15 would be
    // the near-black RGB(0,0,15).
    for (const char* kind : {"xterm-direct", "xterm-256color", "putty-256color", "rxvt-unicode-256color"}) {
        SCOPED_TRACE(kind);
        Terminal_Caps caps = Caps_Of(kind);
        VTerm* vt = vterm_new(2, 40);
        vterm_set_utf8(vt, 1);
        VTermScreen* screen = vterm_obtain_screen(vt);
        vterm_screen_reset(screen, 1);
        for (int colour = 0; colour < 16; ++colour) {
            const std::string cell =
                Terminfo_Colour(caps, true, colour) + Terminfo_Colour(caps, false, 15 - colour) + "x";
            vterm_input_write(vt, cell.data(), cell.size());
        }
        for (int colour = 0; colour < 16; ++colour) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(screen, VTermPos{0, colour}, &cell);
            ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg)) << "colour " << colour;
            ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.bg)) << "colour " << 15 - colour;
            EXPECT_EQ(cell.fg.indexed.idx, colour);
            EXPECT_EQ(cell.bg.indexed.idx, 15 - colour);
        }
        vterm_free(vt);
    }
}

// Checks the order in which names are tried, from the full kind to more general ones, and then
// what loading reports. A leading dash leaves no family name before it, so "-x" stands alone.
TEST(Frame_Terminfo, KindsFallBackThroughTheirFamily) {
    const struct {
        const char* kind;
        std::vector<std::string> tried;
    } cases[] = {
        {"screen-256color-x", {"screen-256color-x", "screen-256color", "screen"}},
        {"xterm-foo-256color", {"xterm-foo-256color", "xterm-256color", "xterm"}},
        {"rxvt-unicode-256color", {"rxvt-unicode-256color", "rxvt-256color", "rxvt", "xterm-256color"}},
        {"tmux", {"tmux"}},
        {"foo-256color", {"foo-256color", "foo", "xterm-256color"}},
        {"screen.xterm-256color", {"screen.xterm-256color", "screen.xterm", "xterm-256color"}},
        {"-x", {"-x"}},
    };
    for (const auto& c : cases) {
        std::string kinds[8];
        int count = Terminal_Kind_Fallbacks(c.kind, kinds, 8);
        EXPECT_EQ(std::vector<std::string>(kinds, kinds + count), c.tried) << c.kind;
    }
    Terminal_Caps caps;
    std::string loaded;
    EXPECT_EQ(Terminfo_Load("xterm-foo-256color", STDOUT_FILENO, &caps, &loaded), TERMINFO_LOADED);
    // loaded names the description that was found, not the kind asked for.
    EXPECT_EQ(loaded, "xterm-256color");
    EXPECT_EQ(caps.colours, 256);
    EXPECT_EQ(Terminfo_Load("nosuchkind", STDOUT_FILENO, &caps, &loaded), TERMINFO_UNKNOWN);
    // A kind that is described but cannot place the cursor gives a different result from one that
    // is not known at all.
    EXPECT_EQ(Terminfo_Load("dumb", STDOUT_FILENO, &caps, &loaded), TERMINFO_NO_CURSOR);
    // Padding is dropped: vt100's cup carries $<5>.
    EXPECT_EQ(Terminfo_Load("vt100", STDOUT_FILENO, &caps, &loaded), TERMINFO_LOADED);
    EXPECT_EQ(caps.cup.find("$<"), std::string::npos) << caps.cup;
    // A move right that prints a blank would overwrite cells: it is not used.
    EXPECT_EQ(Terminfo_Load("wy160-tek", STDOUT_FILENO, &caps, &loaded), TERMINFO_LOADED);
    // With cuf1 empty, Steps falls back on the counted cuf, if the terminal has one.
    EXPECT_EQ(caps.cuf1, "");
}

}  // namespace
