// Terminal input into BIOS keys and mouse cells: raw sequences and curses
// key names in, the codes the PC keyboard would give out.
#include "platform/terminal/keys.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

Terminal_Input Character(char32_t c) {
    Terminal_Input input{};
    input.kind = Terminal_Input::CHARACTER;
    input.character = c;
    return input;
}

Terminal_Input Key(const char* name) {
    Terminal_Input input{};
    input.kind = Terminal_Input::KEY;
    std::snprintf(input.name, sizeof input.name, "%s", name);
    return input;
}

Terminal_Input Mouse(int column, int row, std::uint64_t state) {
    Terminal_Input input{};
    input.kind = Terminal_Input::MOUSE;
    input.column = column;
    input.row = row;
    input.mouse_state = state;
    return input;
}

std::vector<Terminal_Input> Characters(const std::u32string& text) {
    std::vector<Terminal_Input> units;
    for (char32_t c : text) units.push_back(Character(c));
    return units;
}

// Every event the input gives, as "SSCC" for keys (scan code, character
// code), "mouse C,R B" for the pointer and "-" for input without meaning.
std::string Decode_All(const std::vector<Terminal_Input>& units, Code_Page code_page = CODE_PAGE_437) {
    std::string events;
    std::size_t at = 0;
    std::uint8_t buttons = 0;
    while (at < units.size()) {
        Terminal_Event event{};
        std::size_t used =
            Decode_Terminal_Input(units.data() + at, units.size() - at, false, code_page, buttons, &event);
        if (used == 0) return events + " stuck";
        at += used;
        char text[32];
        switch (event.kind) {
            case Terminal_Event::NOTHING:
                std::snprintf(text, sizeof text, "-");
                break;
            case Terminal_Event::KEY:
                std::snprintf(text, sizeof text, "%02X%02X", event.scan_code, event.char_code);
                break;
            case Terminal_Event::MOUSE:
                std::snprintf(text, sizeof text, "mouse %d,%d %d", event.column, event.row, event.buttons);
                buttons = event.buttons;
                break;
        }
        if (!events.empty()) events += " ";
        events += text;
    }
    return events;
}

struct Case {
    const char* what;
    std::vector<Terminal_Input> input;
    const char* expected;
};

void Check_Cases(const std::vector<Case>& cases, Code_Page code_page = CODE_PAGE_437) {
    for (const Case& c : cases) EXPECT_EQ(Decode_All(c.input, code_page), c.expected) << c.what;
}

TEST(Terminal_Keys, TypedCharactersBecomeBiosKeysWithTheirScanCodes) {
    Check_Cases({
        {"letter", Characters(U"a"), "1E61"},
        {"capital", Characters(U"A"), "1E41"},
        {"digit and its shifted sign", Characters(U"1!"), "0231 0221"},
        {"punctuation", Characters(U"-_\\|/?"), "0C2D 0C5F 2B5C 2B7C 352F 353F"},
        {"space", Characters(U" "), "3920"},
        {"Enter", Characters(U"\r"), "1C0D"},
        {"Tab", Characters(U"\t"), "0F09"},
        {"Backspace as DEL", Characters(U"\x7F"), "0E08"},
        {"Backspace as Ctrl+H", Characters(U"\b"), "0E08"},
        {"Ctrl+A and Ctrl+Z", Characters(U"\x01\x1A"), "1E01 2C1A"},
        {"Ctrl+C stays a key", Characters(U"\x03"), "2E03"},
        {"Ctrl+J", Characters(U"\n"), "240A"},
        {"Ctrl+backslash, Ctrl+bracket", Characters(U"\x1C\x1D"), "2B1C 1B1D"},
        {"Ctrl+@", Characters(std::u32string(1, U'\0')), "0300"},
    });
}

TEST(Terminal_Keys, UnicodeBecomesTheCodePageByteOrIsDropped) {
    Check_Cases({
        {"e acute", Characters(U"é"), "0082"},
        {"box corner", Characters(U"╔"), "00C9"},
        {"the smiley of byte 01h is no character to type", Characters(U"☺"), "-"},
        {"o slash is not in 437", Characters(U"ø"), "-"},
        {"euro sign", Characters(U"€x"), "- 2D78"},
    });
    Check_Cases({{"o slash in 865", Characters(U"ø"), "009B"}}, CODE_PAGE_865);
    Check_Cases({{"c caron in Kamenicky", Characters(U"č"), "0087"}}, CODE_PAGE_KAMENICKY);
}

TEST(Terminal_Keys, CursesKeyNamesBecomeExtendedKeys) {
    Check_Cases({
        {"arrows",
         {Key("KEY_UP"), Key("KEY_DOWN"), Key("KEY_LEFT"), Key("KEY_RIGHT")},
         "4800 5000 4B00 4D00"},
        {"editing keys",
         {Key("KEY_HOME"), Key("KEY_END"), Key("KEY_PPAGE"), Key("KEY_NPAGE"), Key("KEY_IC"), Key("KEY_DC")},
         "4700 4F00 4900 5100 5200 5300"},
        {"F1 and F10", {Key("KEY_F(1)"), Key("KEY_F(10)")}, "3B00 4400"},
        {"Shift+F1 and Shift+F10", {Key("KEY_F(13)"), Key("KEY_F(22)")}, "5400 5D00"},
        {"Ctrl+F1 and Ctrl+F10", {Key("KEY_F(25)"), Key("KEY_F(34)")}, "5E00 6700"},
        {"Ctrl+Shift+F1 is Ctrl+F1", {Key("KEY_F(37)")}, "5E00"},
        {"Alt+F1 and Alt+F10", {Key("KEY_F(49)"), Key("KEY_F(58)")}, "6800 7100"},
        {"F11 and F12", {Key("KEY_F(11)"), Key("KEY_F(12)")}, "8500 8600"},
        {"Backspace, keypad Enter, Shift+Tab",
         {Key("KEY_BACKSPACE"), Key("KEY_ENTER"), Key("KEY_BTAB")},
         "0E08 1C0D 0F00"},
        {"shifted arrows are the arrows", {Key("KEY_SLEFT"), Key("KEY_SR")}, "4B00 4800"},
        {"Find and Select are Home and End", {Key("KEY_FIND"), Key("KEY_SELECT")}, "4700 4F00"},
        {"Ctrl+arrows by extended name",
         {Key("kLFT5"), Key("kRIT5"), Key("kUP5"), Key("kDN5")},
         "7300 7400 8D00 9100"},
        {"Alt+arrows by extended name", {Key("kLFT3"), Key("kUP3")}, "9B00 9800"},
        {"Ctrl+Home, Ctrl+PgDn, Alt+Del", {Key("kHOM5"), Key("kNXT5"), Key("kDC3")}, "7700 7600 A300"},
        {"unknown names give nothing",
         {Key("KEY_F(0)"), Key("kLFT"), Key("KEY_HELP"), Key("kLFT52")},
         "- - - -"},
    });
}

TEST(Terminal_Keys, RawEscapeSequencesOfCommonTerminals) {
    Check_Cases({
        {"arrows, normal and application mode", Characters(U"\x1b[A\x1bOB\x1b[C\x1bOD"),
         "4800 5000 4D00 4B00"},
        {"Home and End forms", Characters(U"\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~"),
         "4700 4700 4700 4700 4F00 4F00 4F00 4F00"},
        {"Ins, Del, PgUp, PgDn", Characters(U"\x1b[2~\x1b[3~\x1b[5~\x1b[6~"), "5200 5300 4900 5100"},
        {"xterm Ctrl+Left, Alt+Up, Ctrl+End", Characters(U"\x1b[1;5D\x1b[1;3A\x1b[1;5F"), "7300 9800 7500"},
        {"Ctrl+Alt is Alt, as in the BIOS", Characters(U"\x1b[1;7C"), "9D00"},
        {"F1-F4 in both forms", Characters(U"\x1bOP\x1bOS\x1b[11~\x1b[14~"), "3B00 3E00 3B00 3E00"},
        {"F5 and F10", Characters(U"\x1b[15~\x1b[21~"), "3F00 4400"},
        {"modified function keys", Characters(U"\x1b[1;2P\x1b[21;5~\x1b[17;3~"), "5400 6700 6D00"},
        {"Linux console F1 and F5", Characters(U"\x1b[[A\x1b[[E"), "3B00 3F00"},
        {"rxvt Ctrl+arrows and shifted arrows", Characters(U"\x1bOd\x1bOc\x1b[a"), "7300 7400 4800"},
        {"rxvt Ctrl+PgUp", Characters(U"\x1b[5^"), "8400"},
        {"Shift+Tab", Characters(U"\x1b[Z"), "0F00"},
        {"keypad in application mode", Characters(U"\x1bOM\x1bOq\x1bOk"), "1C0D 0231 0D2B"},
        {"unknown sequences drop whole", Characters(U"\x1b[99~x\x1b[1;5Xy"), "- 2D78 - 1579"},
        {"sequence cut by a foreign character", Characters(U"\x1b[1é"), "- 0082"},
    });
}

TEST(Terminal_Keys, EscapeAloneAndAltKeys) {
    Check_Cases({
        {"Escape alone", Characters(U"\x1b"), "011B"},
        {"two Escapes are two keys", Characters(U"\x1b\x1b"), "011B 011B"},
        {"Alt+letter either case",
         Characters(U"\x1bx\x1bX\x1b"
                    "a"),
         "2D00 2D00 1E00"},
        {"Alt+digits",
         Characters(U"\x1b"
                    "1\x1b"
                    "0"),
         "7800 8100"},
        {"Alt+minus, Alt+equals", Characters(U"\x1b-\x1b="), "8200 8300"},
        {"Alt+Enter, Alt+Backspace", Characters(U"\x1b\r\x1b\x7f"), "1C00 0E00"},
        {"Alt+[ and Alt+O when nothing follows", Characters(U"\x1b["), "1A00"},
        {"Alt+O", Characters(U"\x1bO"), "1800"},
        {"Escape before a key curses decoded is Alt", {Character(0x1B), Key("KEY_UP")}, "9800"},
        {"Alt+F1 as Escape and F1", {Character(0x1B), Key("KEY_F(1)")}, "6800"},
        {"Escape with a character without an Alt code", Characters(U"\x1b\x01"), "011B 1E01"},
        {"Escape before a mouse event",
         {Character(0x1B), Mouse(3, 4, REPORT_MOUSE_POSITION)},
         "011B mouse 3,4 0"},
    });
}

TEST(Terminal_Keys, SequencesCutAtTheEndWaitWhenMoreMayFollow) {
    for (const std::u32string& cut :
         {std::u32string(U"\x1b"), std::u32string(U"\x1b["), std::u32string(U"\x1b[1;5"),
          std::u32string(U"\x1bO"), std::u32string(U"\x1b[<0;12")}) {
        std::vector<Terminal_Input> units = Characters(cut);
        Terminal_Event event{};
        EXPECT_EQ(Decode_Terminal_Input(units.data(), units.size(), true, CODE_PAGE_437, 0, &event), 0u)
            << units.size() << " pieces";
    }
    // Without more to come, a cut sequence is dropped whole.
    std::vector<Terminal_Input> units = Characters(U"\x1b[1;5");
    Terminal_Event event{};
    EXPECT_EQ(Decode_Terminal_Input(units.data(), units.size(), false, CODE_PAGE_437, 0, &event),
              units.size());
    EXPECT_EQ(event.kind, Terminal_Event::NOTHING);
}

TEST(Terminal_Keys, SgrMouseReportsFollowTheButtons) {
    Check_Cases({
        {"left press and release", Characters(U"\x1b[<0;11;6M\x1b[<0;11;6m"), "mouse 10,5 1 mouse 10,5 0"},
        {"right press", Characters(U"\x1b[<2;1;1M"), "mouse 0,0 2"},
        {"both held, then left let go", Characters(U"\x1b[<0;5;5M\x1b[<2;5;5M\x1b[<0;5;5m"),
         "mouse 4,4 1 mouse 4,4 3 mouse 4,4 2"},
        {"middle button is no button", Characters(U"\x1b[<1;5;5M"), "mouse 4,4 0"},
        {"motion without buttons", Characters(U"\x1b[<35;20;3M"), "mouse 19,2 0"},
        {"motion says the left button is held", Characters(U"\x1b[<32;20;3M"), "mouse 19,2 1"},
        {"the wheel keeps the buttons", Characters(U"\x1b[<0;2;2M\x1b[<64;3;3M"), "mouse 1,1 1 mouse 2,2 1"},
        {"far columns stop at 255", Characters(U"\x1b[<35;300;400M"), "mouse 255,255 0"},
        {"a report with too few numbers", Characters(U"\x1b[<0;5Mx"), "- 2D78"},
    });
}

TEST(Terminal_Keys, CursesMouseEventsFollowTheButtons) {
    Check_Cases({
        {"press, move, release",
         {Mouse(7, 3, BUTTON1_PRESSED), Mouse(8, 3, REPORT_MOUSE_POSITION), Mouse(8, 3, BUTTON1_RELEASED)},
         "mouse 7,3 1 mouse 8,3 1 mouse 8,3 0"},
        {"right press and release",
         {Mouse(1, 2, BUTTON3_PRESSED), Mouse(1, 2, BUTTON3_RELEASED)},
         "mouse 1,2 2 mouse 1,2 0"},
        {"middle button ignored", {Mouse(1, 2, BUTTON2_PRESSED)}, "mouse 1,2 0"},
    });
}

TEST(Terminal_Keys, ClicksSplitIntoPressAndRelease) {
    struct Case {
        const char* what;
        std::uint64_t state;
        const char* expected;
    } cases[] = {
        {"left click", BUTTON1_CLICKED, "mouse 4,2 1 mouse 4,2 0"},
        {"right double click", BUTTON3_DOUBLE_CLICKED, "mouse 4,2 2 mouse 4,2 0"},
        {"a plain press stays one event", BUTTON1_PRESSED, "mouse 4,2 1"},
        {"motion stays one event", REPORT_MOUSE_POSITION, "mouse 4,2 0"},
    };
    for (const Case& c : cases) {
        std::uint64_t states[2] = {};
        int count = Split_Mouse_Clicks(c.state, states);
        std::vector<Terminal_Input> units;
        for (int i = 0; i < count; ++i) units.push_back(Mouse(4, 2, states[i]));
        EXPECT_EQ(Decode_All(units), c.expected) << c.what;
    }
}

}  // namespace
