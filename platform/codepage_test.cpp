// The code pages both ways: every byte of the upper half back from its
// character, the glyphs that are no text, and characters of none of them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/codepage.h"

namespace {

const Code_Page every_page[] = {CODE_PAGE_437, CODE_PAGE_865, CODE_PAGE_KAMENICKY};
constexpr std::uint8_t nbsp_byte = 0xFF;

TEST(Code_Page, EveryUpperByteComesBackFromItsCharacter) {
    for (Code_Page page : every_page) {
        for (int byte = 0x80; byte < 0x100; ++byte) {
            char32_t glyph = Code_Page_Glyph(page, static_cast<std::uint8_t>(byte));
            // FFh is the no-break space, and to the program the end of a file.
            int expected = byte == nbsp_byte ? -1 : byte;
            EXPECT_EQ(Code_Page_Byte(page, glyph), expected) << "page " << int(page) << " byte " << byte;
            // Its UTF-8 decodes to the same character.
            char utf8[4];
            int length = Code_Page_Utf8(page, static_cast<std::uint8_t>(byte), utf8);
            char32_t back = 0;
            EXPECT_EQ(Utf8_Decode(utf8, static_cast<std::size_t>(length), &back), length);
            EXPECT_EQ(back, glyph) << "page " << int(page) << " byte " << byte;
            EXPECT_GE(glyph, 0x80u) << "an upper byte shows no ASCII character";
        }
    }
}

TEST(Code_Page, KnownCharactersTakeTheirPagesBytes) {
    struct Case {
        Code_Page page;
        char32_t character;
        int byte;
    };
    const Case cases[] = {
        {CODE_PAGE_437, U'é', 0x82},       {CODE_PAGE_437, U'ü', 0x81},       {CODE_PAGE_437, U'ß', 0xE1},
        {CODE_PAGE_437, U'β', 0xE1},       {CODE_PAGE_437, U'\u00B5', 0xE6},  {CODE_PAGE_437, U'\u03BC', 0xE6},
        {CODE_PAGE_437, U'\u03A9', 0xEA},  {CODE_PAGE_437, U'\u2126', 0xEA},       {CODE_PAGE_437, U'╔', 0xC9},
        {CODE_PAGE_437, U'█', 0xDB},       {CODE_PAGE_437, U'ø', -1},         {CODE_PAGE_437, U'¤', -1},
        {CODE_PAGE_865, U'ø', 0x9B},       {CODE_PAGE_865, U'Ø', 0x9D},       {CODE_PAGE_865, U'¤', 0xAF},
        {CODE_PAGE_865, U'¢', -1},         {CODE_PAGE_865, U'å', 0x86},       {CODE_PAGE_865, U'Æ', 0x92},
        {CODE_PAGE_KAMENICKY, U'č', 0x87}, {CODE_PAGE_KAMENICKY, U'ř', 0xA9}, {CODE_PAGE_KAMENICKY, U'Ů', 0xA6},
        {CODE_PAGE_KAMENICKY, U'§', 0xAD}, {CODE_PAGE_KAMENICKY, U'ü', 0x81}, {CODE_PAGE_KAMENICKY, U'é', 0x82},
        {CODE_PAGE_KAMENICKY, U'Ç', -1},   {CODE_PAGE_KAMENICKY, U'ß', 0xE1}, {CODE_PAGE_KAMENICKY, U'═', 0xCD},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Code_Page_Byte(c.page, c.character), c.byte)
            << "page " << int(c.page) << " U+" << std::hex << std::uint32_t(c.character);
}

// To the program 00h-1Fh, 7Fh and FFh are line ends, the end of a file,
// Escape and Enter: their glyphs, and every control character, are no text.
TEST(Code_Page, GlyphsOfTheControlBytesAreNoText) {
    for (Code_Page page : every_page) {
        for (int byte : {0x7F, 0xFF}) {
            char32_t glyph = Code_Page_Glyph(page, static_cast<std::uint8_t>(byte));
            EXPECT_EQ(Code_Page_Byte(page, glyph), -1) << int(page) << " " << byte;
        }
        for (int byte = 0x01; byte < 0x20; ++byte) {
            char32_t glyph = Code_Page_Glyph(page, static_cast<std::uint8_t>(byte));
            int answer = Code_Page_Byte(page, glyph);
            // The section sign is also a letter of Kamenický's upper half.
            if (answer >= 0) {
                EXPECT_GE(answer, 0x80) << int(page) << " " << byte;
                EXPECT_EQ(Code_Page_Glyph(page, static_cast<std::uint8_t>(answer)), glyph);
            }
        }
        for (char32_t control = 0; control < 0x20; ++control) EXPECT_EQ(Code_Page_Byte(page, control), -1);
        EXPECT_EQ(Code_Page_Byte(page, U'\u007F'), -1);
    }
    EXPECT_EQ(Code_Page_Byte(CODE_PAGE_437, U'→'), -1);  // 1Ah, Ctrl-Z
    EXPECT_EQ(Code_Page_Byte(CODE_PAGE_437, U'☺'), -1);
    EXPECT_EQ(Code_Page_Byte(CODE_PAGE_437, U'§'), -1);
    EXPECT_EQ(Code_Page_Byte(CODE_PAGE_KAMENICKY, U'§'), 0xAD);
}

TEST(Code_Page, CharactersOfNoPageAreLacking) {
    const char32_t lacking[] = {U'–', U'€', U'日', U'✓', U'\U0001F600', U'ő', U'Ł', U'\u00A0'};
    for (Code_Page page : every_page)
        for (char32_t character : lacking) {
            EXPECT_EQ(Code_Page_Byte(page, character), -1) << std::hex << std::uint32_t(character);
            bool lost = false;
            EXPECT_EQ(Host_Character_Byte(page, character, &lost), '?');
            EXPECT_TRUE(lost);
        }
    // A folded character has a byte but does not come back from it.
    bool lost = false;
    EXPECT_EQ(Host_Character_Byte(CODE_PAGE_437, U'β', &lost), 0xE1);
    EXPECT_TRUE(lost);
    lost = false;
    EXPECT_EQ(Host_Character_Byte(CODE_PAGE_437, U'ß', &lost), 0xE1);
    EXPECT_FALSE(lost);
    for (char32_t ascii = 0x20; ascii < 0x7F; ++ascii)
        EXPECT_EQ(Code_Page_Byte(CODE_PAGE_KAMENICKY, ascii), static_cast<int>(ascii));
}

TEST(Code_Page, Utf8DecodingTakesOnlyWellFormedCharacters) {
    struct Case {
        std::string bytes;
        int length;
        char32_t character;
    };
    const Case cases[] = {
        {"A", 1, U'A'},
        {"\xC3\xBC", 2, U'ü'},
        {"\xE2\x94\x80", 3, U'─'},
        {"\xF0\x9F\x98\x80", 4, U'\U0001F600'},
        {"\xC3", 0, 0},              // cut short
        {"\xE2\x94", 0, 0},          // cut short
        {"\x80", 0, 0},              // a continuation alone
        {"\xC0\x80", 0, 0},          // overlong NUL
        {"\xE0\x80\xAF", 0, 0},      // overlong slash
        {"\xED\xA0\x80", 0, 0},      // a UTF-16 surrogate
        {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
        {"\xC3\x28", 0, 0},          // a lead without its continuation
        {"\xFF", 0, 0},
    };
    for (const Case& c : cases) {
        char32_t character = 0;
        EXPECT_EQ(Utf8_Decode(c.bytes.data(), c.bytes.size(), &character), c.length) << c.bytes;
        if (c.length) {
            EXPECT_EQ(character, c.character) << c.bytes;
        }
    }
    char out[4];
    for (char32_t character : {U'A', U'ü', U'─', U'\U0001F600'}) {
        int length = Utf8_Encode(character, out);
        char32_t back = 0;
        EXPECT_EQ(Utf8_Decode(out, static_cast<std::size_t>(length), &back), length);
        EXPECT_EQ(back, character);
    }
}

}  // namespace
