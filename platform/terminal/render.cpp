// Attribute bytes and glyphs for a terminal.
#include "platform/terminal/render.h"

#include <algorithm>
#include <iterator>

#include "platform/terminal/terminfo.h"

namespace {

// DOS colour numbers run blue-green-red from bit 0; ANSI colours run red-green-blue.
constexpr std::uint8_t ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// One row of the fallback table. The rows must stay in ascending order of glyph, because
// Fallback_Of_Glyph finds them by binary search; a row out of place could make itself or others
// unfindable, and those glyphs would then turn into '?'.
struct Glyph_Stand_In {
    char32_t glyph;
    // 0 means that the line-drawing set has nothing for the glyph, so only ascii can stand in.
    char line_drawing;
    char ascii;
};

// Every glyph above ASCII that the editions' code pages show, sorted.
// Double lines draw as the single lines of the line-drawing set.
constexpr Glyph_Stand_In stand_ins[] = {
    {0x00A0, 0, ' '},   {0x00A1, 0, '!'},   {0x00A2, 0, 'c'},   {0x00A3, '}', 'L'}, {0x00A4, 0, '*'},
    {0x00A5, 0, 'Y'},   {0x00A7, 0, 'S'},   {0x00AA, 0, 'a'},   {0x00AB, 0, '<'},   {0x00AC, 0, '-'},
    {0x00B0, 'f', 'o'}, {0x00B1, 'g', '+'}, {0x00B2, 0, '2'},   {0x00B5, 0, 'u'},   {0x00B6, 0, 'P'},
    {0x00B7, '~', '.'}, {0x00BA, 0, 'o'},   {0x00BB, 0, '>'},   {0x00BC, 0, '%'},   {0x00BD, 0, '%'},
    {0x00BF, 0, '?'},   {0x00C1, 0, 'A'},   {0x00C4, 0, 'A'},   {0x00C5, 0, 'A'},   {0x00C6, 0, 'A'},
    {0x00C7, 0, 'C'},   {0x00C9, 0, 'E'},   {0x00CD, 0, 'I'},   {0x00D1, 0, 'N'},   {0x00D3, 0, 'O'},
    {0x00D4, 0, 'O'},   {0x00D6, 0, 'O'},   {0x00D8, 0, 'O'},   {0x00DA, 0, 'U'},   {0x00DC, 0, 'U'},
    {0x00DD, 0, 'Y'},   {0x00DF, 0, 's'},   {0x00E0, 0, 'a'},   {0x00E1, 0, 'a'},   {0x00E2, 0, 'a'},
    {0x00E4, 0, 'a'},   {0x00E5, 0, 'a'},   {0x00E6, 0, 'a'},   {0x00E7, 0, 'c'},   {0x00E8, 0, 'e'},
    {0x00E9, 0, 'e'},   {0x00EA, 0, 'e'},   {0x00EB, 0, 'e'},   {0x00EC, 0, 'i'},   {0x00ED, 0, 'i'},
    {0x00EE, 0, 'i'},   {0x00EF, 0, 'i'},   {0x00F1, 0, 'n'},   {0x00F2, 0, 'o'},   {0x00F3, 0, 'o'},
    {0x00F4, 0, 'o'},   {0x00F6, 0, 'o'},   {0x00F7, 0, '/'},   {0x00F8, 0, 'o'},   {0x00F9, 0, 'u'},
    {0x00FA, 0, 'u'},   {0x00FB, 0, 'u'},   {0x00FC, 0, 'u'},   {0x00FD, 0, 'y'},   {0x00FF, 0, 'y'},
    {0x010C, 0, 'C'},   {0x010D, 0, 'c'},   {0x010E, 0, 'D'},   {0x010F, 0, 'd'},   {0x011A, 0, 'E'},
    {0x011B, 0, 'e'},   {0x0139, 0, 'L'},   {0x013A, 0, 'l'},   {0x013D, 0, 'L'},   {0x013E, 0, 'l'},
    {0x0147, 0, 'N'},   {0x0148, 0, 'n'},   {0x0154, 0, 'R'},   {0x0155, 0, 'r'},   {0x0158, 0, 'R'},
    {0x0159, 0, 'r'},   {0x0160, 0, 'S'},   {0x0161, 0, 's'},   {0x0164, 0, 'T'},   {0x0165, 0, 't'},
    {0x016E, 0, 'U'},   {0x016F, 0, 'u'},   {0x017D, 0, 'Z'},   {0x017E, 0, 'z'},   {0x0192, 0, 'f'},
    {0x0393, 0, 'G'},   {0x0398, 0, 'O'},   {0x03A3, 0, 'S'},   {0x03A6, 0, 'F'},   {0x03A9, 0, 'O'},
    {0x03B1, 0, 'a'},   {0x03B4, 0, 'd'},   {0x03B5, 0, 'e'},   {0x03C0, '{', 'p'}, {0x03C3, 0, 's'},
    {0x03C4, 0, 't'},   {0x03C6, 0, 'f'},   {0x2022, '~', 'o'}, {0x203C, 0, '!'},   {0x207F, 0, 'n'},
    {0x20A7, 0, 'P'},   {0x2190, ',', '<'}, {0x2191, '-', '^'}, {0x2192, '+', '>'}, {0x2193, '.', 'v'},
    {0x2194, 0, '-'},   {0x2195, 0, '|'},   {0x21A8, 0, '|'},   {0x2219, '~', '.'}, {0x221A, 0, 'v'},
    {0x221E, 0, '8'},   {0x221F, 0, 'L'},   {0x2229, 0, 'n'},   {0x2248, 0, '~'},   {0x2261, 0, '='},
    {0x2264, 'y', '<'}, {0x2265, 'z', '>'}, {0x2302, 0, '^'},   {0x2310, 0, '-'},   {0x2320, 0, '|'},
    {0x2321, 0, '|'},   {0x2500, 'q', '-'}, {0x2502, 'x', '|'}, {0x250C, 'l', '+'}, {0x2510, 'k', '+'},
    {0x2514, 'm', '+'}, {0x2518, 'j', '+'}, {0x251C, 't', '+'}, {0x2524, 'u', '+'}, {0x252C, 'w', '+'},
    {0x2534, 'v', '+'}, {0x253C, 'n', '+'}, {0x2550, 'q', '='}, {0x2551, 'x', '|'}, {0x2552, 'l', '+'},
    {0x2553, 'l', '+'}, {0x2554, 'l', '+'}, {0x2555, 'k', '+'}, {0x2556, 'k', '+'}, {0x2557, 'k', '+'},
    {0x2558, 'm', '+'}, {0x2559, 'm', '+'}, {0x255A, 'm', '+'}, {0x255B, 'j', '+'}, {0x255C, 'j', '+'},
    {0x255D, 'j', '+'}, {0x255E, 't', '+'}, {0x255F, 't', '+'}, {0x2560, 't', '+'}, {0x2561, 'u', '+'},
    {0x2562, 'u', '+'}, {0x2563, 'u', '+'}, {0x2564, 'w', '+'}, {0x2565, 'w', '+'}, {0x2566, 'w', '+'},
    {0x2567, 'v', '+'}, {0x2568, 'v', '+'}, {0x2569, 'v', '+'}, {0x256A, 'n', '+'}, {0x256B, 'n', '+'},
    {0x256C, 'n', '+'}, {0x2580, 0, '#'},   {0x2584, 0, '#'},   {0x2588, '0', '#'}, {0x258C, 0, '#'},
    {0x2590, 0, '#'},   {0x2591, 'a', '.'}, {0x2592, 'a', ':'}, {0x2593, 'a', '#'}, {0x25A0, 0, '#'},
    {0x25AC, 0, '='},   {0x25B2, '-', '^'}, {0x25BA, '+', '>'}, {0x25BC, '.', 'v'}, {0x25C4, ',', '<'},
    {0x25CB, 0, 'o'},   {0x25D8, 0, '#'},   {0x25D9, 0, '#'},   {0x263A, 0, 'o'},   {0x263B, 0, 'O'},
    {0x263C, 0, '*'},   {0x2640, 0, '*'},   {0x2642, 0, '*'},   {0x2660, 0, '*'},   {0x2663, 0, '*'},
    {0x2665, 0, '*'},   {0x2666, '`', '*'}, {0x266A, 0, '*'},   {0x266B, 0, '*'},
};

}  // namespace

// Splits the byte into ink (low four bits) and background (high four bits), then reads bit 3 of
// each half according to the mode: as a brighter colour number, as bold or blink, or not at all.
Cell_Look Look_Of_Attribute(std::uint8_t attribute, Colour_Mode mode) {
    // Zeroed first, since each mode sets only the fields it uses; the others must read as 0 or
    // false when Pen_Of goes through them.
    Cell_Look look{};
    const std::uint8_t foreground = attribute & 0x0F;
    const std::uint8_t background = attribute >> 4;
    switch (mode) {
        case COLOURS_16:
            // Only the low three bits go through the table; the intensity bit is added back as 8.
            // For 0x9E the ink is 14, so 6 becomes 3 and 3 + 8 gives 11; the background is 9, so 1
            // becomes 4 and 4 + 8 gives 12.
            look.foreground = static_cast<std::uint8_t>(ansi_colour[foreground & 7] + (foreground & 8));
            look.background = static_cast<std::uint8_t>(ansi_colour[background & 7] + (background & 8));
            break;
        case COLOURS_8:
        case COLOURS_8_BLINK:
            look.foreground = ansi_colour[foreground & 7];
            look.background = ansi_colour[background & 7];
            // With eight colours the number has no room for intensity, so 0x1F becomes colour 7 on
            // 4 with bold, where COLOURS_16 gives 15 on 4.
            look.bold = (foreground & 8) != 0;
            // In COLOURS_8 the background's intensity bit is dropped: 0x9E then has the same
            // background as 0x1E.
            look.blink = mode == COLOURS_8_BLINK && (background & 8) != 0;
            break;
        case MONOCHROME:
            // As the monochrome adapter shows them: a light grey background is
            // reverse video, blue ink on black is underlined, the intensity bit
            // is bright. Black on black stays readable, dimmed (window shadows
            // keep the characters under them visible).
            look.reverse = (background & 7) == 7;
            // Needs reverse settled first: 0x71 has blue ink too, but shows as reverse alone.
            look.underline = !look.reverse && (foreground & 7) == 1;
            // Both intensity bits are masked off, so 0x08 and 0x80 count as black on black just as
            // 0x00 does.
            look.dim = !look.reverse && (foreground & 7) == 0 && (background & 7) == 0;
            // Comes after dim because dim wins over bold: 0x08 is dim only, while 0x18, with a
            // background that is not black, is bold.
            look.bold = (foreground & 8) != 0 && !look.dim;
            break;
    }
    return look;
}

// Inlined into the loop over all attribute bytes, where the mode's switch
// stands outside the loop.
[[gnu::always_inline]] inline Pen Pen_Of(std::uint8_t attribute, Colour_Mode mode, int ncv) {
    const Cell_Look look = Look_Of_Attribute(attribute, mode);
    const bool colours = mode != MONOCHROME;
    // Monochrome keeps -1 for both colours, which leaves the terminal's defaults in place.
    Pen pen{-1, -1, 0};
    if (colours) {
        pen.foreground = look.foreground;
        pen.background = look.background;
    }
    // Pairs each flag of the look with its bit in Pen::attributes and its bit in ncv. The two
    // numberings are separate, so a new attribute needs both.
    const struct {
        bool on;
        std::uint8_t bit;
        int ncv_bit;
    } attributes[] = {{look.bold, pen_bold, ncv_bold},
                      {look.blink, pen_blink, ncv_blink},
                      {look.reverse, pen_reverse, ncv_reverse},
                      {look.underline, pen_underline, ncv_underline},
                      {look.dim, pen_dim, ncv_dim}};
    // An attribute is dropped only when colours are sent and ncv names it. With ncv_bold, 0x1F in
    // COLOURS_8 gives 7 on 4 and no attributes; in MONOCHROME ncv has no effect.
    for (const auto& shown : attributes)
        if (shown.on && !(colours && (ncv & shown.ncv_bit))) pen.attributes |= shown.bit;
    return pen;
}

Pen Pen_Of_Attribute(std::uint8_t attribute, Colour_Mode mode, int ncv) {
    return Pen_Of(attribute, mode, ncv);
}

// The caller provides room for attribute_count pens; all of them are overwritten, and the
// attribute byte itself is the index.
void Pens_Of_Attributes(Colour_Mode mode, int ncv, Pen* pens) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and never reach 256.
    for (int attribute = 0; attribute < attribute_count; ++attribute)
        pens[attribute] = Pen_Of(static_cast<std::uint8_t>(attribute), mode, ncv);
}

// Answers for any code point: printable ASCII stands for itself, a glyph in the table gets its
// row, and the rest get '?'.
Glyph_Fallback Fallback_Of_Glyph(char32_t glyph) {
    // Control codes and 0x7F fail this test, and having no row in the table they end as '?'.
    if (glyph >= 0x20 && glyph < 0x7F) return {0, static_cast<char>(glyph)};
    const Glyph_Stand_In* end = std::end(stand_ins);
    // Finds the first row whose glyph is not below the one asked for, which may be a larger glyph
    // or the end of the table.
    const Glyph_Stand_In* found =
        std::lower_bound(std::begin(stand_ins), end, glyph,
                         [](const Glyph_Stand_In& entry, char32_t key) { return entry.glyph < key; });
    // The end is checked before the row is read, and equality is needed as well: U+20AC lands on
    // the row of U+2190, which must not be taken for it.
    if (found != end && found->glyph == glyph) return {found->line_drawing, found->ascii};
    return {0, '?'};
}
