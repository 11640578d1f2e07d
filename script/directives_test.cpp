// The configuration directives: settings, palettes, special blocks, and
// the errors of malformed directives.
#include "script/directives.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <string>

#include "screen/video.h"
#include "script/script_fixture.h"

namespace {

// Loads short scripts of directives and compares the settings, special items and display blocks
// they leave behind. Directives write to shared globals, so a test with a table calls
// Start_Fake_Machine before each case to begin again from the starting values. Load gives -1 when
// the script was read to its end and 1 when a directive was fatal; Report then holds the message,
// the file and the line. The two environment variables serve the messages that go through variable
// substitution.
class Directives_Test : public Script_Test {
protected:
    void SetUp() override {
        setenv("VXT_SITE", "Harbour", 1);
        setenv("VXT_LONG", std::string(50, 'L').c_str(), 1);
        Script_Test::SetUp();
    }
    void TearDown() override {
        Script_Test::TearDown();
        unsetenv("VXT_SITE");
        unsetenv("VXT_LONG");
    }
};

// The fields stand in the order in which Define_Palette reads them, so a result compares directly
// with the numbers of a #palette line. A change to one order needs the same change in the other.
std::array<int, 7> Bytes_Of(int number) {
    const Palette& p = palette[number];
    return {p.background,  p.text_color,     p.title_color,   p.back_frame_color,
            p.frame_color, p.bar_background, p.bar_text_color};
}

TEST_F(Directives_Test, SettingsTakeEffectInReadingOrder) {
    struct Case {
        const char* script;
        bool colour;
        std::function<bool()> holds;
    };
    // Taken from a fresh machine before any case runs, because a case below expects six of these
    // seven values to be untouched.
    const std::array<int, 7> palette_0 = [] {
        Start_Fake_Machine();
        return Bytes_Of(0);
    }();
    // A colour pair packs as the first number times 16 plus the second, so 1,14 is 0x1E. A timer
    // is stored one higher, so the default 15 gives 16 and 255 wraps to 0. On monochrome the given
    // shadow colour is not used and the fallback 0x08 stands.
    const Case cases[] = {
        {"#SHADOW\n", true, [] { return draw_shadow == 1 && shadow_color == 0x08; }},
        {"#shadow 1,14\n", true, [] { return shadow_color == 0x1E; }},
        {"#shadow 1,14\n", false, [] { return draw_shadow == 1 && shadow_color == 0x08; }},
        {"#palette 3 = 1,2,3,4,5,6,7\n", true,
         [] { return Bytes_Of(3) == std::array<int, 7>{1, 2, 3, 4, 5, 6, 7}; }},
        {"#palette 12 = 200\n", true,
         [&] {
             // Get_Palette does not accept 12 and returns the fallback, which Define_Palette gives
             // as 0. Only the first field has a number, so the other six keep what they had.
             return Bytes_Of(0) == std::array<int, 7>{200,          palette_0[1], palette_0[2], palette_0[3],
                                                      palette_0[4], palette_0[5], palette_0[6]};
         }},
        {"#palette 4 = 9\n", false, [] { return Bytes_Of(0)[0] == 9 && Bytes_Of(4)[0] != 9; }},
        {"#palette 5 = ,20,,30\n#palette 5=1\n", true,
         [] { return Bytes_Of(5)[0] == 1 && Bytes_Of(5)[1] == 20 && Bytes_Of(5)[3] == 30; }},
        {"#timer\n", true, [] { return timer == 16 && timer_holder == 16; }},
        {"#timer 255\n", true, [] { return timer == 0 && timer_holder == 0; }},
        {"#timer=4\n", true, [] { return timer == 5 && timer_holder == 5; }},
        {"#footer color 1,14\n", true, [] { return footer_color == 0x1E; }},
        {"#footer highlight 4\n", true, [] { return (footer_highlight >> 4) == 4; }},
        {"#message palette 3\n#error palette 4\n#header palette 5\n#default palette 6\n", true,
         [] {
             return message_palette == 3 && error_palette == 4 && header_palette == 5 && default_palette == 6;
         }},
        {"#default palette 12\n", true, [] { return default_palette != 12; }},
        {"#default placement = 20, 3\n", true, [] { return default_x == 20 && default_y == 3; }},
        {"#default placement 20,3\n", true, [] { return default_x == 255 && default_y == 255; }},
        {"#cascade\n", true,
         [] {
             // An x of 255 means that no placement was given, and Set_Cascade then puts in 10,4. A
             // placement wins on either side of the cascade: before it, Set_Cascade finds 5 and
             // not 255; after it, the 10,4 is overwritten.
             return cascade == 1 && default_x == 10 && default_y == 4 && cascade_x == 4 && cascade_y == 1;
         }},
        {"#cascade 2, 3\n", true, [] { return cascade_x == 2 && cascade_y == 3; }},
        {"#default placement=5,6\n#cascade\n", true, [] { return default_x == 5 && default_y == 6; }},
        {"#cascade\n#default placement=5,6\n", true, [] { return default_x == 5 && default_y == 6; }},
        {"#backdrop color 1,2\n#backdrop char 219\n", true,
         [] { return backdrop_color == 0x12 && backdrop_char == 219; }},
        {"#backdrop file = back.txt\n", true,
         [] { return backdrop_file && std::string(backdrop_file) == "back.txt"; }},
        {"#backdrop file\n", true, [] { return backdrop_file && backdrop_file[0] == 0; }},
        {"#header message = Welcome to %VXT_SITE%\n", true,
         [] { return header_message && std::string(header_message) == "Welcome to Harbour"; }},
        {"#saver message=Gone %NO_SUCH_VXT%\n", true,
         [] { return screen_saver_message && std::string(screen_saver_message) == "Gone %NO_SUCH_VXT%"; }},
        {"#notime\n#noexit\n#quickselect\n#noreturn\n", true,
         [] { return show_time == 0 && exitable == 0 && quick_select == 1 && do_return == 0; }},
        {"#nocomments\n", true, [] { return allow_comments == 0; }},
        {"#nocomments\n#comments\n", true, [] { return allow_comments == 1; }},
        {"#endif\n#endif whatever\n", true, [] { return first_menu == nullptr && allow_comments == 1; }},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        if (!c.colour) Monochrome_Defaults();
        ASSERT_EQ(Load(c.script), -1) << c.script << Report();
        EXPECT_TRUE(c.holds()) << (c.colour ? "colour: " : "mono: ") << c.script;
    }
}

TEST_F(Directives_Test, LongSaverTextIsCutTo139Characters) {
    // 100 characters and the 50 of the variable make 150, but the buffer of 140 holds 139 and the
    // NUL, so 39 of the 50 remain. The script line itself has 125 characters and fits the line
    // buffer, so the cut happens during substitution.
    std::string long_text(100, 's');
    ASSERT_EQ(Load("#saver message=" + long_text + "%VXT_LONG%\n"), -1);
    ASSERT_NE(screen_saver_message, nullptr);
    EXPECT_EQ(std::string(screen_saver_message), long_text + std::string(39, 'L'));
}

TEST_F(Directives_Test, MalformedDirectivesAreFatalOnTheirLine) {
    struct Case {
        const char* directive;
        const char* message_text;
    };
    // Several keywords include a trailing blank, so a bare "#saver" or "#default" matches nothing
    // and falls through to the syntax error. "#f0" and "#f11" do pass as function keys and are
    // refused by the range 1 to 10. 256 and 300 do not fit in 8 bits, which is fatal too.
    const Case cases[] = {
        {"#bogus", "Syntax Error."},
        {"#saver", "Syntax Error."},
        {"#saver text=x", "Syntax Error."},
        {"#footer", "Syntax Error."},
        {"#footer colour", "Syntax Error."},
        {"#message", "Syntax Error."},
        {"#error color 3", "Syntax Error."},
        {"#header nothing", "Syntax Error."},
        {"#default", "Syntax Error."},
        {"#backdrop picture", "Syntax Error."},
        {"#if_group staff", "Syntax Error."},
        {"#f0=Zero", "Illegal or Missing Value."},
        {"#f11=Eleven", "Illegal or Missing Value."},
        {"#header message", "Illegal or Missing Value."},
        {"#saver message =", "Illegal or Missing Value."},
        {"#timer 256", "Illegal or Missing Value."},
        {"#display,1,2,300", "Illegal or Missing Value."},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        EXPECT_EQ(Load(std::string("%Main\n; a comment\n") + c.directive + "\n"), 1) << c.directive;
        EXPECT_EQ(Report(), Fatal_Report(c.message_text, "menu.mnu", 3)) << c.directive;
    }
}

TEST_F(Directives_Test, FunctionKeysTakeTheirSlotAndTitle) {
    // "f01" and "f1" both read as key 1, and "#F10" shows that case does not matter. Lines go to
    // the block opened last, so " one" belongs to the item that the second F1 directive replaces.
    ASSERT_EQ(Load("#f01=First\n"
                   " one\n"
                   "#f1 = Help\n"
                   " help\n"
                   " more help\n"
                   "#F10\n"
                   " ten\n"
                   "#f3=Three\n"),
              -1);
    ASSERT_NE(special_item[1], nullptr);
    EXPECT_STREQ(special_item[1]->title, "Help");  // the second directive for F1 replaced the first
    EXPECT_EQ(Lines_Of(special_item[1]->first_line), "help|more help");
    ASSERT_NE(special_item[10], nullptr);
    EXPECT_STREQ(special_item[10]->title, "");
    EXPECT_EQ(Lines_Of(special_item[10]->first_line), "ten");
    // Its directive had no lines, and Parse empties such slots once the script is read.
    EXPECT_EQ(special_item[3], nullptr);
    EXPECT_EQ(special_item[1]->next_item, nullptr);
    EXPECT_EQ(special_item[1]->previous_item, nullptr);
}

TEST_F(Directives_Test, HotKeysAreCharacterOrScanCodes) {
    // Slot 0 is the timer and 1 to 10 are the function keys, so hot keys start at 11 and fill
    // upwards in reading order. "#keys=9" is taken as well, since only the beginning "key" is
    // compared.
    ASSERT_EQ(Load("#key 27\n"
                   " escape\n"
                   "#key 0, 59\n"
                   " f1\n"
                   "#keys=9\n"
                   " tab\n"),
              -1);
    ASSERT_NE(special_item[11], nullptr);
    EXPECT_EQ(special_item[11]->number, 27);
    EXPECT_EQ(special_item[11]->title_length, 0);
    ASSERT_NE(special_item[12], nullptr);
    EXPECT_EQ(special_item[12]->number, 0);
    // For a hot key title_length holds the second number of the directive, not the length of a
    // title.
    EXPECT_EQ(special_item[12]->title_length, 59);
    EXPECT_EQ(special_item[13]->number, 9);
    EXPECT_EQ(Lines_Of(special_item[13]->first_line), "tab");
    EXPECT_EQ(hot_keys, 14);
}

TEST_F(Directives_Test, TwentiethHotKeyIsFatalBeforeAnythingIsStored) {
    std::string script;
    for (int i = 0; i < 19; ++i) script += "#key " + std::to_string(65 + i) + "\n x\n";
    ASSERT_EQ(Load(script), -1);
    EXPECT_EQ(hot_keys, 30);
    EXPECT_EQ(special_item[29]->number, 65 + 18);

    Start_Fake_Machine();
    EXPECT_EQ(Load(script + "#key 99\n"), 1);
    EXPECT_EQ(Report(), Fatal_Report("Memory allocation error.", "menu.mnu", 39));
}

TEST_F(Directives_Test, TimerBlockTakesTheLinesThatFollow) {
    // The blank before "#display" makes it a line of the timer item, so no display block is
    // opened.
    ASSERT_EQ(Load("#timer 2\n #display\n \"Idle\n#timer 3\n saver\n%Main\nItem\n x\n"), -1);
    ASSERT_NE(special_item[0], nullptr);
    EXPECT_EQ(Lines_Of(special_item[0]->first_line), "saver");  // a later timer replaces the item
    EXPECT_EQ(special_item[0]->number, 0);
    EXPECT_EQ(timer_holder, 4);
}

TEST_F(Directives_Test, DisplayBlocksListInOrderWithTheirPlacement) {
    struct Case {
        bool colour;
        int x, y, palette_number;
    };
    for (const Case& c : {Case{true, 20, 3, 12}, Case{false, 20, 3, 12}}) {
        Start_Fake_Machine();
        if (!c.colour) Monochrome_Defaults();
        // "#display,,,12" leaves x and y empty, and they fall back to the placement in force. Its
        // 12 goes through Get_Value and not Get_Palette, so it is kept although no palette has
        // that number.
        ASSERT_EQ(Load("#default placement=20,3\n"
                       "#default palette 4\n"
                       "#display\n"
                       " \"First box\n"
                       " \"line two\n"
                       "#display,,,12\n"
                       "#display 9, 1, 2, 3\n"
                       " \"third\n"),
                  -1);
        Text_Block* first = first_text_block;
        ASSERT_NE(first, nullptr);
        // On monochrome palette 4 is not taken, so the expected number is the one the setting
        // still holds.
        std::uint8_t fallback_palette = c.colour ? 4 : default_palette;
        EXPECT_EQ(first->x, 20);
        EXPECT_EQ(first->y, 3);
        EXPECT_EQ(first->palette_number, fallback_palette);
        EXPECT_EQ(Lines_Of(first->first_line), "\"First box|\"line two");
        Text_Block* second = first->next_block;
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->first_line, nullptr);               // kept without lines
        EXPECT_EQ(second->palette_number, c.palette_number);  // a plain value, also on monochrome
        Text_Block* third = second->next_block;
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->x, 1);  // what stands before the first comma is not read
        EXPECT_EQ(third->y, 2);
        EXPECT_EQ(third->palette_number, 3);
        EXPECT_EQ(third->next_block, nullptr);
        EXPECT_EQ(current_text_block, third);
    }
}

TEST_F(Directives_Test, FirstColumnLineAfterADisplayBlockIsAnItemTitle) {
    // "First box" stands in the first column: it is an item title, and
    // before any menu that is fatal.
    EXPECT_EQ(Load("#display\n\"First box\n"), 1);
    EXPECT_EQ(Report(), Fatal_Report("Unexpected menu structure.", "menu.mnu", 2));
}

TEST_F(Directives_Test, SemicolonLineWithoutCommentsBeforeAnyMenuIsFatal) {
    // With comments off the second line goes to Parse_Item as a title.
    EXPECT_EQ(Load("#nocomments\n;title\n"), 1);
    EXPECT_EQ(Report(), Fatal_Report("Unexpected menu structure.", "menu.mnu", 2));
}

}  // namespace
