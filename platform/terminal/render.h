// How a cell of the PC's text screen looks on a terminal: the colours or
// monochrome attributes of its attribute byte, and a stand-in for a glyph
// the terminal cannot show. Owned by platform/terminal/render.cpp; nothing
// here needs a terminal.
#pragma once

#include <cstdint>

// What the terminal can do with colour.
enum Colour_Mode : std::uint8_t {
    COLOURS_16,       // sixteen colours: bright foregrounds and backgrounds
    COLOURS_8,        // eight: bright foregrounds through bold, no bright backgrounds
    COLOURS_8_BLINK,  // eight, and blink shows a bright background (the Linux console)
    MONOCHROME,       // none, or NO_COLOR: normal, bright, reverse, underline
};

struct Cell_Look {
    std::uint8_t foreground, background;  // ANSI colour numbers (unused in MONOCHROME)
    bool bold, blink, reverse, underline, dim;
};

Cell_Look Look_Of_Attribute(std::uint8_t attribute, Colour_Mode mode);

// Attributes a cell may be drawn with.
constexpr std::uint8_t pen_bold = 1, pen_blink = 2, pen_reverse = 4, pen_underline = 8, pen_dim = 16;

// Colours and attributes as the terminal is told them; colour -1 is the
// terminal's default.
struct Pen {
    std::int16_t foreground, background;
    std::uint8_t attributes;
};

// The pen of an attribute byte. ncv (terminfo's bits of the attributes
// that cannot be shown together with colours) leaves those out where
// colours are sent.
Pen Pen_Of_Attribute(std::uint8_t attribute, Colour_Mode mode, int ncv);

// The pens of all attribute bytes at once, pens[attribute].
constexpr int attribute_count = 256;
void Pens_Of_Attributes(Colour_Mode mode, int ncv, Pen* pens);

// A glyph drawn another way: the letter of the terminal's line-drawing set
// (the VT100 alternate character set) that stands for it, 0 when none, and
// a printable ASCII character for terminals without that set.
struct Glyph_Fallback {
    char line_drawing;
    char ascii;
};

Glyph_Fallback Fallback_Of_Glyph(char32_t glyph);
