// Terminals as users have them: a locale that is not UTF-8, the keys that
// screen and tmux send, and the cursor kept on the selected item for screen
// readers.
#include <algorithm>
#include <sstream>

#include "tests/e2e/menu_fixture.h"
#include "tests/e2e/terminfo_keys.h"

namespace {

using Terminals = Menu_Test;

const int bar_background = Ansi_Colour(7);

// Main at (10, 5): its items on rows 8 to 11, item 2 a separator. The
// first title holds code-page 437 bytes: é (82h) and the heart (03h).
const char* const glyph_script =
    "%Main,10,5\n"
    "Caf\x82 \x03\n"
    " #exit\n"
    "-- rule --\n"
    "Third\n"
    " #exit\n";
constexpr int main_left = 10, main_top = 5;

TEST_F(Terminals, EveryGlyphIsShownInTheLocaleOrThroughItsStandIn) {
    const struct {
        const char* term;
        const char* lang;
        bool utf8;
    } cases[] = {
        {"xterm-256color", "C.UTF-8", true},
        {"xterm-256color", "C", false},
        {"screen", "C", false},
    };
    for (const auto& terminal_kind : cases) {
        SCOPED_TRACE(std::string("TERM=") + terminal_kind.term + " LANG=" + terminal_kind.lang);
        Launch(Write(glyph_script), {{"TERM", terminal_kind.term}, {"LANG", terminal_kind.lang}});
        ASSERT_TRUE(Shows("Third"));
        ASSERT_TRUE(terminal->Wait_Until_Quiet());
        auto Glyph = [&](int column, int row) { return terminal->Cell(column, row).glyph; };
        // Double frames become the single lines of the line-drawing set;
        // the shade of the backdrop its checkerboard.
        const bool line_drawing = !terminal_kind.utf8;
        const int right = main_left + 13;
        EXPECT_EQ(Glyph(main_left, main_top), line_drawing ? "┌" : "╔");
        EXPECT_EQ(Glyph(main_left + 1, main_top), line_drawing ? "─" : "═");
        EXPECT_EQ(Glyph(right, main_top), line_drawing ? "┐" : "╗");
        EXPECT_EQ(Glyph(main_left, main_top + 1), line_drawing ? "│" : "║");
        EXPECT_EQ(Glyph(main_left, main_top + 2), line_drawing ? "├" : "╠");
        EXPECT_EQ(Glyph(right, main_top + 2), line_drawing ? "┤" : "╣");
        EXPECT_EQ(Glyph(main_left, main_top + 4), line_drawing ? "├" : "╟") << "the separator";
        EXPECT_EQ(Glyph(main_left + 1, main_top + 4), "─");
        EXPECT_EQ(Glyph(main_left, main_top + 6), line_drawing ? "└" : "╚");
        EXPECT_EQ(Glyph(right, main_top + 6), line_drawing ? "┘" : "╝");
        EXPECT_EQ(Glyph(0, 4), line_drawing ? "▒" : "░") << "the backdrop";
        EXPECT_EQ(Glyph(79, 4), line_drawing ? "▒" : "░") << "the last column too";
        EXPECT_EQ(Glyph(0, 0), "┌") << "the header";
        EXPECT_EQ(Glyph(79, 0), "┐");
        // Letters the locale lacks are plain ASCII, never raw bytes.
        std::string title;
        for (int column = main_left + 2; column < main_left + 8; ++column)
            title += Glyph(column, main_top + 3);
        EXPECT_EQ(title, terminal_kind.utf8 ? "Café ♥" : "Cafe *");
        if (!terminal_kind.utf8) {
            const std::string& output = terminal->Output();
            auto raw =
                std::find_if(output.begin(), output.end(), [](char byte) { return (byte & 0x80) != 0; });
            EXPECT_EQ(raw, output.end()) << "byte " << (raw - output.begin())
                                         << " is not ASCII: the terminal would show it as something else";
        }
        terminal.reset();
    }
}

// Main at (10, 5) with three items on rows 8 to 10; F1, F10 and Alt+X each
// show a box.
const char* const key_script =
    "#f1=Help\n"
    " #display\n"
    " \"F1 pressed\"\n"
    "#f10=Leave\n"
    " #display\n"
    " \"F10 pressed\"\n"
    "#key 0,45\n"
    " #display\n"
    " \"Alt X pressed\"\n"
    "%Main,10,5\n"
    "First\n"
    " #exit\n"
    "Second\n"
    " #exit\n"
    "Third\n"
    " #exit\n";

TEST_F(Terminals, ScreenAndTmuxKeySequencesReachTheMenu) {
    // What screen and tmux send (infocmp screen, infocmp tmux): the cursor
    // keys in both modes, Home and End as ESC [ 1 ~ and ESC [ 4 ~, F1 as
    // ESC O P or, from terminals that speak the older form, ESC [ 11 ~.
    const struct {
        const char* name;
        std::string bytes;
        int item;           // the bar moves to this item, or
        const char* shown;  // this box opens (Enter closes it again)
    } keys[] = {
        {"Down, application mode", "\x1bOB", 2, nullptr},
        {"Down, normal mode", "\x1b[B", 3, nullptr},
        {"Up, application mode", "\x1bOA", 2, nullptr},
        {"Up, normal mode", "\x1b[A", 1, nullptr},
        {"End", "\x1b[4~", 3, nullptr},
        {"Home", "\x1b[1~", 1, nullptr},
        {"PgDn", "\x1b[6~", 3, nullptr},
        {"PgUp", "\x1b[5~", 1, nullptr},
        {"F1", "\x1bOP", 0, "F1 pressed"},
        {"F1, older form", "\x1b[11~", 0, "F1 pressed"},
        {"F10", "\x1b[21~", 0, "F10 pressed"},
        {"Alt+X", "\x1bx", 0, "Alt X pressed"},
    };
    for (const char* term : {"screen", "tmux"}) {
        SCOPED_TRACE(std::string("TERM=") + term);
        Launch(Write(key_script), {{"TERM", term}});
        ASSERT_TRUE(Shows("Third"));
        ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 3, bar_background));
        for (const auto& key_sent : keys) {
            SCOPED_TRACE(key_sent.name);
            terminal->Type(key_sent.bytes);
            if (key_sent.shown) {
                ASSERT_TRUE(Shows(key_sent.shown));
                terminal->Type(key::enter);
                ASSERT_TRUE(Gone(key_sent.shown));
            } else {
                ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 2 + key_sent.item, bar_background));
            }
        }
        // The pointer, as both report it once the program asks for SGR
        // reports with motion.
        EXPECT_EQ(terminal->Mouse_Mode(), 3);
        terminal->Mouse_Move(main_left + 4, main_top + 4);
        ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 4, bar_background));
        terminal->Mouse_Click(main_left + 4, main_top + 4);
        EXPECT_EQ(Launcher_Exit(), 0);
        EXPECT_TRUE(Terminal_Restored());
        terminal.reset();
    }
}

TEST_F(Terminals, CursorOnTheSelectedItemWhenAskedFor) {
    // Sub at (40, 10): its items on rows 13 and 14.
    Launch(Write("%Main,10,5\nFirst\n #exit\nOpen\n %Sub\n%Sub,40,10\nAlpha\n #exit\nBeta\n #exit\n"),
           {{"VX_CURSOR", "item"}});
    ASSERT_TRUE(Shows("Open"));
    auto Cursor_At = [&](int column, int row) {
        return terminal->Wait_Until([&] {
            return terminal->Cursor_Visible() && terminal->Cursor_Column() == column &&
                   terminal->Cursor_Row() == row;
        });
    };
    // The first cell inside the frame, on the row of the selected item.
    EXPECT_TRUE(Cursor_At(main_left + 1, main_top + 3));
    terminal->Type(key::down);
    EXPECT_TRUE(Cursor_At(main_left + 1, main_top + 4));
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("Beta"));
    EXPECT_TRUE(Cursor_At(41, 13)) << "the submenu's first item";
    terminal->Type(key::down);
    EXPECT_TRUE(Cursor_At(41, 14));
    terminal->Type(key::escape);
    ASSERT_TRUE(Gone("Beta"));
    EXPECT_TRUE(Cursor_At(main_left + 1, main_top + 4)) << "back on the parent's selected item";
}

// A box pushed against the right edge draws its frame in the last column;
// the cursor waits there to wrap, and nothing may land on the next row.
TEST_F(Terminals, ABoxWhoseRightEdgeIsTheScreensLastColumn) {
    Launch(Write("%Main,10,5\nOpen\n #display,75,8\n \"At the edge\"\n #exit\n"));
    ASSERT_TRUE(Shows("Open"));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    const std::string before = terminal->Screen_Text();
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("At the edge"));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    int column = 0, row = 0;
    ASSERT_TRUE(terminal->Find("At the edge", &column, &row));
    EXPECT_EQ(terminal->Cell(79, row - 1).glyph, "┐");
    EXPECT_EQ(terminal->Cell(79, row).glyph, "│");
    EXPECT_EQ(terminal->Cell(79, row + 1).glyph, "┘");
    EXPECT_EQ(terminal->Cell(column - 2, row).glyph, "│");
    // Every row outside the box and below the header (whose clock may move
    // on) as it was: nothing wrapped or scrolled.
    std::istringstream was(before), now(terminal->Screen_Text());
    std::string line_before, line_now;
    for (int r = 0; std::getline(was, line_before) && std::getline(now, line_now); ++r) {
        if (r >= 3 && (r < row - 1 || r > row + 2)) {
            EXPECT_EQ(line_now, line_before) << "row " << r;
        }
    }
    terminal->Type(key::enter);
    EXPECT_EQ(Launcher_Exit(), 0);
}

// As su USER -c starts it: a session of its own, no controlling terminal,
// standard input still the terminal.
TEST_F(Terminals, WithoutAControllingTerminalTheMenuWorksOnStandardInput) {
    launched_through = {"setsid", "-w"};
    Launch(Write(key_script));
    ASSERT_TRUE(Shows("Third"));
    ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 3, bar_background));
    terminal->Type(key::down);
    ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 4, bar_background));
    terminal->Type(key::f1);
    ASSERT_TRUE(Shows("F1 pressed"));
    terminal->Type(key::enter);
    ASSERT_TRUE(Gone("F1 pressed"));
    terminal->Type(key::enter);
    EXPECT_EQ(Launcher_Exit(), 0);
    EXPECT_TRUE(Terminal_Restored());
}

TEST_F(Terminals, AKindKnownOnlyByItsFamilyGetsTheFamilysDescription) {
    for (const char* term : {"xterm-foo-256color", "screen-256color-x"}) {
        SCOPED_TRACE(std::string("TERM=") + term);
        Launch(Write(key_script), {{"TERM", term}});
        ASSERT_TRUE(Shows("Third"));
        ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 3, bar_background));
        EXPECT_EQ(terminal->Cell(main_left, main_top).glyph, "╔");
        terminal->Type("\x1b[B");
        ASSERT_TRUE(Background_Becomes(main_left + 2, main_top + 4, bar_background));
        terminal->Type(key::enter);
        EXPECT_EQ(Launcher_Exit(), 0);
        EXPECT_TRUE(Terminal_Restored());
        terminal.reset();
    }
}

TEST_F(Terminals, AKindThatCannotBeUsedIsNamedAndNothingIsDrawn) {
    const struct {
        const char* term;
        const char* report;
    } cases[] = {
        {"no-such-kind", "vorlix: the terminal type \"no-such-kind\" (TERM) is not known"},
        {"dumb", "vorlix: the terminal type \"dumb\" (TERM) cannot move the cursor"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("TERM=") + c.term);
        Launch(Write(key_script), {{"TERM", c.term}});
        EXPECT_EQ(Launcher_Exit(), 1);
        EXPECT_TRUE(Shows(c.report));
        EXPECT_EQ(terminal->Output().find("\x1b["), std::string::npos)
            << "no sequence reached the terminal: " << ::testing::PrintToString(terminal->Output());
        EXPECT_TRUE(terminal->Line_Mode_Restored());
        terminal.reset();
    }
}

// The terminals users bring, each in a UTF-8 and in the C locale: the
// first frame, a key of each kind in the terminal's own encoding, a
// click where the terminal reports the mouse, a resize and the exit, and
// nothing at all sent by a program that ends before its first frame.
TEST_F(Terminals, TheTerminalMatrix) {
    enum Colours { SIXTEEN, EIGHT, NONE };
    const struct {
        const char* term;
        Colours colours;
        bool mouse;
        bool font_line_drawing;  // the line-drawing set is a font of SGR (ansi)
    } kinds[] = {
        {"xterm-256color", SIXTEEN, true, false},
        {"xterm", EIGHT, true, false},
        {"linux", EIGHT, true, false},
        {"vt100", NONE, false, false},
        {"screen", EIGHT, true, false},
        {"tmux-256color", SIXTEEN, true, false},
        {"putty-256color", SIXTEEN, true, false},
        {"rxvt-unicode-256color", SIXTEEN, true, false},
        {"xterm-direct", SIXTEEN, true, false},
        {"ansi", EIGHT, false, true},
    };
    const int bar_row = main_top + 3, frame_colour = 14;
    for (const auto& kind : kinds) {
        for (const char* lang : {"C.UTF-8", "C"}) {
            const bool utf8 = std::string(lang) == "C.UTF-8";
            SCOPED_TRACE(std::string("TERM=") + kind.term + " LANG=" + lang);
            const std::map<std::string, std::string> environment = {{"TERM", kind.term}, {"LANG", lang}};
            // A line-drawing glyph as the terminal shows it: ansi's set is
            // the PC's font, its bytes those of code page 437 (libvterm
            // without UTF-8 keeps their low seven bits).
            auto Line = [&](const Terminal_Cell& cell, const char* glyph, int pc_byte) {
                if (utf8 || !kind.font_line_drawing) return cell.glyph == glyph;
                return cell.glyph == std::string(1, static_cast<char>(pc_byte & 0x7F)) && cell.font == 1;
            };
            terminal_utf8 = utf8;
            Launch(Write(key_script), environment);
            ASSERT_TRUE(Shows("Third"));
            ASSERT_TRUE(terminal->Wait_Until_Quiet());
            // The first frame: the frame, its colour, the bar.
            EXPECT_TRUE(Line(terminal->Cell(main_left, main_top), utf8 ? "╔" : "┌", 0xDA))
                << terminal->Cell(main_left, main_top).glyph;
            EXPECT_TRUE(Line(terminal->Cell(main_left, main_top + 2), utf8 ? "╠" : "├", 0xC3));
            const Terminal_Cell frame = terminal->Cell(main_left, main_top);
            const Terminal_Cell bar = terminal->Cell(main_left + 2, bar_row);
            switch (kind.colours) {
                case SIXTEEN:
                    EXPECT_EQ(frame.foreground, Ansi_Colour(frame_colour));
                    EXPECT_EQ(bar.background, bar_background);
                    break;
                case EIGHT:
                    EXPECT_EQ(frame.foreground, Ansi_Colour(frame_colour & 7));
                    EXPECT_TRUE(frame.bold);
                    EXPECT_EQ(bar.background, bar_background);
                    break;
                case NONE:
                    EXPECT_TRUE(bar.reverse) << "the bar in reverse video";
                    break;
            }
            EXPECT_EQ(terminal->Mouse_Mode() != 0, kind.mouse);
            // Keys: a cursor key, a function key, Alt with a letter, Escape.
            // ansi names no function keys: xterm's form then.
            const std::string down = Terminfo_String(kind.term, "kcud1");
            std::string f1 = Terminfo_String(kind.term, "kf1");
            if (f1.empty()) f1 = key::f1;
            ASSERT_FALSE(down.empty());
            auto Bar_On = [&](int item) {
                const int row = bar_row + item - 1;
                return kind.colours == NONE
                           ? terminal->Wait_Until([&] { return terminal->Cell(main_left + 2, row).reverse; })
                           : Background_Becomes(main_left + 2, row, bar_background);
            };
            terminal->Type(down);
            ASSERT_TRUE(Bar_On(2));
            terminal->Type(f1);
            ASSERT_TRUE(Shows("F1 pressed"));
            terminal->Type(key::enter);
            ASSERT_TRUE(Gone("F1 pressed"));
            terminal->Type(key::Alt('x'));
            ASSERT_TRUE(Shows("Alt X pressed"));
            terminal->Type(key::enter);
            ASSERT_TRUE(Gone("Alt X pressed"));
            terminal->Type(key::escape);
            ASSERT_TRUE(Shows("Exit Menu?"));
            terminal->Type(key::escape);
            ASSERT_TRUE(Gone("Exit Menu?"));
            // A resize: the header spans the new width.
            terminal->Resize(100, 30);
            ASSERT_TRUE(terminal->Wait_Until([&] {
                return Line(terminal->Cell(99, 0), "┐", 0xBF) && terminal->Row(29) != terminal->Row(28);
            })) << terminal->Screen_Text();
            // A typed letter: the first item it begins.
            terminal->Type("t");
            ASSERT_TRUE(Bar_On(3));
            // The exit: a click on Third, or Enter where there is no mouse.
            if (kind.mouse)
                terminal->Mouse_Click(main_left + 4, bar_row + 2);
            else
                terminal->Type(key::enter);
            EXPECT_EQ(Launcher_Exit(), 0);
            EXPECT_TRUE(Terminal_Restored());
            EXPECT_EQ(terminal->Screen_Text().find_first_not_of(" \n"), std::string::npos)
                << "the screen is cleared\n"
                << terminal->Screen_Text();
            EXPECT_EQ(terminal->Cursor_Column(), 0);
            EXPECT_EQ(terminal->Cursor_Row(), 0);
            EXPECT_EQ(terminal->Modes_Left_Wrong(), "");
            terminal.reset();
            // A program that ends before its first frame sends nothing.
            Launch(Write("%Main\nFirst\n #exit\n#nosuchthing\n"), environment);
            EXPECT_EQ(Launcher_Exit(), 1);
            EXPECT_TRUE(Shows("Syntax Error."));
            EXPECT_EQ(terminal->Output().find('\x1b'), std::string::npos)
                << ::testing::PrintToString(terminal->Output());
            terminal.reset();
        }
    }
}

}  // namespace
