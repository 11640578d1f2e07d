// The glyphs of the three code pages the editions store their texts in.
// Bytes 01h-1Fh and 7Fh are the graphic glyphs a PC screen shows; 00h is
// shown as a blank. Code page 865 and Kamenický are code page 437 with a
// few bytes of their own.
#include "platform/codepage.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

using Glyph_Table = std::array<char32_t, 256>;

// One byte at which a page differs from code page 437, and the glyph it shows there.
struct Own_Glyph {
    std::uint8_t byte;
    char32_t glyph;
};

// The byte itself is the index. Both other pages start as copies of this table, so a value changed
// here changes them too, except at the bytes they override.
constexpr Glyph_Table cp437_glyph = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Copies the 437 table and overwrites the listed bytes while compiling. In code page 865, byte 9Bh
// thus changes from the cent sign (00A2) to 00F8, and the cent sign has no byte left in that page.
template <std::size_t N>
constexpr Glyph_Table With_Own_Glyphs(const Own_Glyph (&own)[N]) {
    Glyph_Table table = cp437_glyph;
    for (const Own_Glyph& entry : own) table[entry.byte] = entry.glyph;
    return table;
}

constexpr Own_Glyph cp865_own[] = {
    {0x9B, 0x00F8}, {0x9D, 0x00D8}, {0xAF, 0x00A4},
};
// All these bytes lie in the upper half, so the lower half stays that of code page 437. ADh takes
// the section sign, which 437 shows only at 15h; that is why Code_Page_Byte finds it in this page
// but not in 437.
constexpr Own_Glyph kamenicky_own[] = {
    {0x80, 0x010C}, {0x83, 0x010F}, {0x85, 0x010E}, {0x86, 0x0164}, {0x87, 0x010D}, {0x88, 0x011B},
    {0x89, 0x011A}, {0x8A, 0x0139}, {0x8B, 0x00CD}, {0x8C, 0x013E}, {0x8D, 0x013A}, {0x8F, 0x00C1},
    {0x91, 0x017E}, {0x92, 0x017D}, {0x95, 0x00D3}, {0x96, 0x016F}, {0x97, 0x00DA}, {0x98, 0x00FD},
    {0x9B, 0x0160}, {0x9C, 0x013D}, {0x9D, 0x00DD}, {0x9E, 0x0158}, {0x9F, 0x0165}, {0xA4, 0x0148},
    {0xA5, 0x0147}, {0xA6, 0x016E}, {0xA7, 0x00D4}, {0xA8, 0x0161}, {0xA9, 0x0159}, {0xAA, 0x0155},
    {0xAB, 0x0154}, {0xAD, 0x00A7},
};

constexpr Glyph_Table cp865_glyph = With_Own_Glyphs(cp865_own);
constexpr Glyph_Table kamenicky_glyph = With_Own_Glyphs(kamenicky_own);

// Code page 437 is the default branch, so any value without a case of its own also reads as 437.
const Glyph_Table& Table(Code_Page code_page) {
    switch (code_page) {
    case CODE_PAGE_865: return cp865_glyph;
    case CODE_PAGE_KAMENICKY: return kamenicky_glyph;
    default: return cp437_glyph;
    }
}

}  // namespace

char32_t Code_Page_Glyph(Code_Page code_page, std::uint8_t byte) { return Table(code_page)[byte]; }

namespace {

// Characters that DOS put on the byte of a look-alike: the German sharp s
// stood for the Greek beta, the micro sign for mu, and so on.
struct Folded {
    char32_t character;
    char32_t glyph;
};
// A glyph on the right must not also stand as a character on the left: Code_Page_Byte goes on
// through the rows after a match and would fold it a second time.
constexpr Folded folded[] = {
    {0x03B2, 0x00DF},  // beta: sharp s
    {0x03BC, 0x00B5},  // mu: micro sign
    {0x2126, 0x03A9},  // ohm sign: omega
    {0x2211, 0x03A3},  // n-ary sum: sigma
    {0x2205, 0x03C6},  // empty set: phi
    {0x03D5, 0x03C6},  // phi symbol: phi
    {0x2208, 0x03B5},  // element of: epsilon
};

constexpr std::uint8_t first_upper_byte = 0x80;
constexpr std::uint8_t last_text_byte = 0xFE;  // FFh reads as the end of a file
// Both ends count: FEh - 80h + 1 = 127 entries.
constexpr std::size_t text_bytes = last_text_byte - first_upper_byte + 1;

// The bytes of the upper half by their glyphs, for a search.
struct Glyph_Byte {
    char32_t glyph;
    std::uint8_t byte;
};
using Byte_Index = std::array<Glyph_Byte, text_bytes>;

// Pairs each byte from 80h to FEh with its glyph, then sorts by glyph for the binary search in
// Code_Page_Byte. The glyphs of this range must differ within a page, or a search could give only
// one of the bytes that share a glyph.
constexpr Byte_Index Index_Of(const Glyph_Table& table) {
    Byte_Index index{};
    for (std::size_t i = 0; i < text_bytes; ++i)
        index[i] = {table[first_upper_byte + i], static_cast<std::uint8_t>(first_upper_byte + i)};
    std::sort(index.begin(), index.end(), [](Glyph_Byte a, Glyph_Byte b) { return a.glyph < b.glyph; });
    return index;
}

constexpr Byte_Index cp437_index = Index_Of(cp437_glyph);
constexpr Byte_Index cp865_index = Index_Of(cp865_glyph);
constexpr Byte_Index kamenicky_index = Index_Of(kamenicky_glyph);

// Must choose the page by the same cases as Table, or bytes and glyphs would no longer match both
// ways.
const Byte_Index& Index(Code_Page code_page) {
    switch (code_page) {
    case CODE_PAGE_865: return cp865_index;
    case CODE_PAGE_KAMENICKY: return kamenicky_index;
    default: return cp437_index;
    }
}

}  // namespace

// ASCII from 20h to 7Eh is its own byte in every page. Anything else is folded and then sought in
// the upper half only, which keeps control bytes out of the answer. In 437, U+03B2 folds to U+00DF
// and gives E1h.
int Code_Page_Byte(Code_Page code_page, char32_t glyph) {
    if (glyph >= 0x20 && glyph < 0x7F) return static_cast<int>(glyph);
    for (const Folded& fold : folded)
        if (fold.character == glyph) glyph = fold.glyph;
    const Byte_Index& index = Index(code_page);
    auto found = std::lower_bound(index.begin(), index.end(), glyph,
                                  [](Glyph_Byte entry, char32_t wanted) { return entry.glyph < wanted; });
    // lower_bound stops at the first glyph not below the wanted one, which may be a larger glyph
    // or the end, so equality has to be checked.
    return found != index.end() && found->glyph == glyph ? found->byte : -1;
}

int Code_Page_Utf8(Code_Page code_page, std::uint8_t byte, char* out) {
    return Utf8_Encode(Table(code_page)[byte], out);
}

// Writes no ending zero and does not check c; out needs room for 4 bytes. U+00FC becomes C3h (C0h
// | 3) and BCh (80h | 3Ch).
int Utf8_Encode(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

namespace {

// The length of a UTF-8 sequence from its lead byte; 0 for a byte that
// cannot lead one.
std::size_t Utf8_Length(std::uint8_t lead) {
    if (lead < 0x80) return 1;
    // C0h and C1h could only lead overlong forms of ASCII, so they are refused here already.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

}  // namespace

// Sets *character only on DONE. Empty input is CUT with *used 0; every other result has *used at
// least 1, so a caller that drops these bytes moves forward.
Utf8_Read Utf8_Read_Character(const char* text, std::size_t count, char32_t* character, std::size_t* used) {
    *used = 0;
    if (count == 0) return Utf8_Read::CUT;
    auto lead = static_cast<std::uint8_t>(text[0]);
    const std::size_t length = Utf8_Length(lead);
    *used = 1;
    if (length == 0) return Utf8_Read::BAD;
    if (length == 1) {
        *character = lead;
        return Utf8_Read::DONE;
    }
    // Keeps the payload bits of the lead: the mask is 1Fh, 0Fh or 07h for a length of 2, 3 or 4.
    char32_t value = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        // Tested byte by byte, not once before the loop, so that a wrong byte already present
        // gives BAD instead of a wait for more input.
        if (i >= count) {
            *used = i;
            return Utf8_Read::CUT;
        }
        auto next = static_cast<std::uint8_t>(text[i]);
        // The offending byte is not counted in *used, as it may start the next character: C3h 28h
        // drops one byte, and 28h is read afresh.
        if ((next & 0xC0) != 0x80) {
            *used = i;
            return Utf8_Read::BAD;
        }
        // Each continuation adds six bits: E2h 94h 80h runs through 2h and 94h to 2500h.
        value = (value << 6) | (next & 0x3F);
    }
    // Overlong forms, UTF-16 surrogates and numbers past Unicode are not
    // characters.
    static const char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
    *used = length;
    // The table is indexed by sequence length. E0h 80h AFh gives 2Fh, below the 800h that three
    // bytes must reach, and F4h 90h 80h 80h gives 110000h; both are BAD with the whole sequence
    // counted in *used.
    if (value < smallest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return Utf8_Read::BAD;
    *character = value;
    return Utf8_Read::DONE;
}

// CUT and BAD both become 0, so a caller that must tell them apart needs Utf8_Read_Character.
int Utf8_Decode(const char* text, std::size_t count, char32_t* character) {
    std::size_t used = 0;
    if (Utf8_Read_Character(text, count, character, &used) != Utf8_Read::DONE) return 0;
    return static_cast<int>(used);
}

// Sets *lost but does not clear it, so the caller must start it at false and may gather the loss
// over a whole text with one flag.
int Host_Character_Byte(Code_Page code_page, char32_t character, bool* lost) {
    int byte = Code_Page_Byte(code_page, character);
    if (byte < 0) {
        *lost = true;
        return '?';
    }
    // Catches folded characters: U+03B2 gets E1h in 437, but E1h reads back as U+00DF, so the byte
    // is returned with the loss marked.
    if (Code_Page_Glyph(code_page, static_cast<std::uint8_t>(byte)) != character) *lost = true;
    return byte;
}
