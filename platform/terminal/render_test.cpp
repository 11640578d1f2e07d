// Attribute bytes as terminal colours and attributes, and the stand-ins
// for glyphs a terminal cannot show.
#include "platform/terminal/render.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/codepage.h"
#include "platform/terminal/terminfo.h"

namespace {

// Turns a look into a short text, so that a case can state its expectation in words and a failure
// shows both sides readably. Only the fields printed for the given mode take part in the
// comparison.
std::string Describe(const Cell_Look& look, Colour_Mode mode) {
    // The longest monochrome text, with all four words, takes 27 characters, so 64 leaves ample
    // room.
    char text[64];
    if (mode == MONOCHROME)
        std::snprintf(text, sizeof text, "%s%s%s%s", look.bold ? "bold " : "", look.reverse ? "reverse " : "",
                      look.underline ? "underline " : "", look.dim ? "dim " : "");
    else
        std::snprintf(text, sizeof text, "fg %d bg %d%s%s", look.foreground, look.background,
                      look.bold ? " bold" : "", look.blink ? " blink" : "");
    std::string described = text;
    // Each monochrome word brings its own trailing space, so one is left over after the last:
    // "bold reverse " becomes "bold reverse".
    if (!described.empty() && described.back() == ' ') described.pop_back();
    // Only a monochrome look can come out empty, with no flag set; the colour text begins with
    // "fg" at the least.
    return described.empty() ? "normal" : described;
}

// The same bytes recur under several modes to show where the intensity bits go: 0x9E is a bright
// background in COLOURS_16, loses that in COLOURS_8 and blinks in COLOURS_8_BLINK.
TEST(Terminal_Render, AttributesInEachColourMode) {
    struct Case {
        std::uint8_t attribute;
        Colour_Mode mode;
        const char* expected;
    } cases[] = {
        // DOS blue is ANSI colour 4, DOS red ANSI 1, brown (6) ANSI 3.
        {0x1F, COLOURS_16, "fg 15 bg 4"},
        {0x14, COLOURS_16, "fg 1 bg 4"},
        {0x3E, COLOURS_16, "fg 11 bg 6"},
        {0x9E, COLOURS_16, "fg 11 bg 12"},
        {0x07, COLOURS_16, "fg 7 bg 0"},
        {0x1F, COLOURS_8, "fg 7 bg 4 bold"},
        {0x9E, COLOURS_8, "fg 3 bg 4 bold"},
        {0x9E, COLOURS_8_BLINK, "fg 3 bg 4 bold blink"},
        {0x71, COLOURS_8, "fg 4 bg 7"},
        {0x07, MONOCHROME, "normal"},
        {0x0F, MONOCHROME, "bold"},
        {0x70, MONOCHROME, "reverse"},
        {0x78, MONOCHROME, "bold reverse"},
        {0x01, MONOCHROME, "underline"},
        {0x09, MONOCHROME, "bold underline"},
        {0x71, MONOCHROME, "reverse"},
        {0x04, MONOCHROME, "normal"},
        {0x08, MONOCHROME, "dim"},
        {0x00, MONOCHROME, "dim"},
        // Black ink on a colour background stays readable, as on the
        // monochrome adapter: only black on black is dimmed.
        {0x10, MONOCHROME, "normal"},
        {0x40, MONOCHROME, "normal"},
        {0x18, MONOCHROME, "bold"},
    };
    for (const Case& c : cases) {
        // The casts to int make the byte and the mode print as numbers; a std::uint8_t would print
        // as a character.
        EXPECT_EQ(Describe(Look_Of_Attribute(c.attribute, c.mode), c.mode), c.expected)
            << "attribute " << std::hex << int(c.attribute) << " in mode " << int(c.mode);
    }
}

// Covers each path of the lookup: rows with a letter, rows without one (é), ASCII that skips the
// table (A) and a glyph with no row (€). Single and double lines share a letter but may differ in
// ASCII, as '-' and '=' do.
TEST(Terminal_Render, FramesAndShadesFallBackToLineDrawing) {
    struct Case {
        char32_t glyph;
        // 0 where the glyph is expected to have no line-drawing letter.
        char line_drawing;
        char ascii;
    } cases[] = {
        {U'─', 'q', '-'}, {U'═', 'q', '='}, {U'│', 'x', '|'}, {U'║', 'x', '|'}, {U'╔', 'l', '+'},
        {U'╗', 'k', '+'}, {U'╚', 'm', '+'}, {U'╝', 'j', '+'}, {U'╟', 't', '+'}, {U'╢', 'u', '+'},
        {U'┬', 'w', '+'}, {U'┴', 'v', '+'}, {U'╬', 'n', '+'}, {U'▒', 'a', ':'}, {U'█', '0', '#'},
        {U'é', 0, 'e'},   {U'Ř', 0, 'R'},   {U'☺', 0, 'o'},   {U'A', 0, 'A'},   {U'€', 0, '?'},
    };
    for (const Case& c : cases) {
        Glyph_Fallback fallback = Fallback_Of_Glyph(c.glyph);
        EXPECT_EQ(fallback.line_drawing, c.line_drawing) << "U+" << std::hex << int(c.glyph);
        EXPECT_EQ(fallback.ascii, c.ascii) << "U+" << std::hex << int(c.glyph);
    }
}

// Pairs of cases differ only in ncv, so the attribute that disappears is due to the mask alone.
// For 0xF1 the ink 1 becomes 4, the background 15 keeps 7, and its intensity bit becomes blink
// unless ncv_blink is set.
TEST(Terminal_Render, PensLeaveOutWhatTheTerminalCannotShowWithColours) {
    const struct {
        std::uint8_t attribute;
        Colour_Mode mode;
        int ncv;
        Pen expected;
    } cases[] = {
        {0x1F, COLOURS_16, 0, {15, 4, 0}},
        {0x1F, COLOURS_8, 0, {7, 4, pen_bold}},
        {0x1F, COLOURS_8, ncv_bold, {7, 4, 0}},  // bold cannot go with colours
        {0xF1, COLOURS_8_BLINK, 0, {4, 7, pen_blink}},
        {0xF1, COLOURS_8_BLINK, ncv_blink, {4, 7, 0}},
        {0x01, MONOCHROME, ncv_underline, {-1, -1, pen_underline}},  // no colours sent: nothing to clash with
        {0x70, MONOCHROME, 0, {-1, -1, pen_reverse}},
        {0x00, MONOCHROME, 0, {-1, -1, pen_dim}},
    };
    for (const auto& c : cases) {
        Pen pen = Pen_Of_Attribute(c.attribute, c.mode, c.ncv);
        // The fields are compared one by one, as Pen defines no equality operator.
        EXPECT_EQ(pen.foreground, c.expected.foreground) << std::hex << int(c.attribute);
        EXPECT_EQ(pen.background, c.expected.background) << std::hex << int(c.attribute);
        EXPECT_EQ(pen.attributes, c.expected.attributes) << std::hex << int(c.attribute) << " ncv " << c.ncv;
    }
}

// No glyph of any edition turns into a blank or an unknown mark.
TEST(Terminal_Render, EveryGlyphOfTheCodePagesHasAnAsciiStandIn) {
    for (Code_Page page : {CODE_PAGE_437, CODE_PAGE_865, CODE_PAGE_KAMENICKY}) {
        // An int, so that the loop can pass 255 and end.
        for (int byte = 0; byte < 256; ++byte) {
            char32_t glyph = Code_Page_Glyph(page, static_cast<std::uint8_t>(byte));
            Glyph_Fallback fallback = Fallback_Of_Glyph(glyph);
            // The space and the no-break space are the only glyphs allowed to come out as a blank.
            bool blank_glyph = glyph == U' ' || glyph == 0x00A0;
            // Accepts 0x21 to 0x7E, which keeps out control codes, the space and 0x7F.
            EXPECT_TRUE((fallback.ascii > ' ' && fallback.ascii < 0x7F) ||
                        (blank_glyph && fallback.ascii == ' '))
                << "page " << int(page) << " byte " << std::hex << byte;
            if (glyph != U'?' && glyph != U'¿') {
                EXPECT_NE(fallback.ascii, '?') << "page " << int(page) << " byte " << std::hex << byte;
            }
        }
        // Every frame and separator glyph of code page 437 (B3h-DAh) has a line-drawing letter.
        for (int byte = 0xB3; byte <= 0xDA; ++byte)
            EXPECT_NE(Fallback_Of_Glyph(Code_Page_Glyph(page, static_cast<std::uint8_t>(byte))).line_drawing,
                      0)
                << "page " << int(page) << " byte " << std::hex << byte;
    }
}

}  // namespace
