// Terminal input into BIOS keys and mouse cells: raw bytes as terminals
// send them in, the codes the PC keyboard and mouse driver would give out.
#include "platform/terminal/keys.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// The default reading is a UTF-8 xterm with code page 437, no locale table, byte-sized mouse
// coordinates and no described keys. Tests that need another setup pass a family or code page, or
// change fields of the returned copy.
Key_Reading Reading(Terminal_Family family = FAMILY_XTERM, Code_Page code_page = CODE_PAGE_437) {
    return Key_Reading{family, code_page, true, nullptr, false, nullptr, 0};
}

// Every event the bytes give, as "SSCC" for keys (scan code, character
// code), "mouse C,R B" for the pointer and "-" for input without meaning.
std::string Decode_All(const std::string& text, const Key_Reading& reading = Reading()) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::string events;
    std::size_t at = 0;
    std::uint8_t buttons = 0;
    while (at < text.size()) {
        Terminal_Event event{};
        // more_may_follow is false because the text is the whole input, so an unfinished sequence
        // has to be resolved here instead of waited for.
        std::size_t used =
            Decode_Terminal_Bytes(bytes + at, text.size() - at, false, reading, buttons, &event);
        // A count of 0 would make this loop run forever, and one past the end would make the next
        // length wrap around. Either one ends the run with a mark that matches no expected string.
        if (used == 0 || used > text.size() - at) return events + " stuck";
        at += used;
        char shown[32];
        switch (event.kind) {
            case Terminal_Event::NOTHING:
                std::snprintf(shown, sizeof shown, "-");
                break;
            case Terminal_Event::KEY:
                std::snprintf(shown, sizeof shown, "%02X%02X", event.scan_code, event.char_code);
                break;
            case Terminal_Event::MOUSE:
                std::snprintf(shown, sizeof shown, "mouse %d,%d %d", event.column, event.row, event.buttons);
                // The decoder keeps no state between calls, so the buttons after one report are
                // fed into the next. Without this, a release after two presses could not show
                // which button is still down.
                buttons = event.buttons;
                break;
        }
        if (!events.empty()) events += " ";
        events += shown;
    }
    return events;
}

// bytes is a std::string so that a case can hold a zero byte, as Ctrl+@ does, which a plain
// literal would end at.
struct Case {
    const char* what;
    std::string bytes;
    const char* expected;
};

// Each case starts decoding afresh with no buttons held, so cases do not affect one another.
// EXPECT_EQ lets the remaining cases run after a failure, and the escaped bytes in the message
// show control characters.
void Check_Cases(const std::vector<Case>& cases, const Key_Reading& reading = Reading()) {
    for (const Case& c : cases)
        EXPECT_EQ(Decode_All(c.bytes, reading), c.expected)
            << c.what << ": " << ::testing::PrintToString(c.bytes);
}

// The low byte of each code is the character and the high byte the key, so "1" and "!" share scan
// code 02h: "!" differs from the row's normal character and takes its shift code. Enter and Ctrl+J
// must stay apart, 1C0D against 240A.
TEST(Terminal_Keys, TypedCharactersBecomeBiosKeysWithTheirScanCodes) {
    Check_Cases({
        {"letter", "a", "1E61"},
        {"capital", "A", "1E41"},
        {"digit and its shifted sign", "1!", "0231 0221"},
        {"punctuation", "-_\\|/?", "0C2D 0C5F 2B5C 2B7C 352F 353F"},
        {"space", " ", "3920"},
        {"Enter", "\r", "1C0D"},
        {"Tab", "\t", "0F09"},
        {"Backspace as DEL", "\x7F", "0E08"},
        {"Backspace as Ctrl+H", "\b", "0E08"},
        {"Ctrl+A and Ctrl+Z", "\x01\x1A", "1E01 2C1A"},
        {"Ctrl+C stays a key", "\x03", "2E03"},
        {"Ctrl+J", "\n", "240A"},
        {"Ctrl+backslash, Ctrl+bracket", "\x1C\x1D", "2B1C 1B1D"},
        {"Ctrl+@", std::string(1, '\0'), "0300"},
    });
}

// The trailing "x" in many cases proves that bad input uses up no more than its own bytes. C3h
// before "x" drops one byte and leaves the letter, the overlong pair gives two empty events, and
// the surrogate's three bytes give one.
TEST(Terminal_Keys, Utf8BecomesTheCodePageByteOrIsDropped) {
    Check_Cases({
        {"e acute", "é", "0082"},
        {"box corner", "╔", "00C9"},
        {"the smiley of byte 01h is no character to type", "☺", "-"},
        {"o slash is not in 437", "ø", "-"},
        {"euro sign", "€x", "- 2D78"},
        {"a lone continuation byte", "\x80x", "- 2D78"},
        {"a lead byte cut by ASCII", "\xC3x", "- 2D78"},
        {"an overlong form", "\xC0\xAFx", "- - 2D78"},
        {"a surrogate", "\xED\xA0\x80x", "- 2D78"},
    });
    Check_Cases({{"o slash in 865", "ø", "009B"}}, Reading(FAMILY_XTERM, CODE_PAGE_865));
    Check_Cases({{"c caron in Kamenicky", "č", "0087"}}, Reading(FAMILY_XTERM, CODE_PAGE_KAMENICKY));
    // Without UTF-8, each byte through the locale's own table.
    char32_t latin1[128] = {};
    // The table covers bytes 80h to FFh only, so E9h is entry 69h. Entries left at 0 mean the
    // locale has no character there, which is why C3h and A9h give two empty events below.
    latin1[0xE9 - 0x80] = U'é';
    // The reading holds only a pointer to the table, so latin1 must outlive it.
    Key_Reading single_bytes{FAMILY_XTERM, CODE_PAGE_437, false, latin1, false, nullptr, 0};
    Check_Cases({{"Latin-1 e acute", "\xE9", "0082"}, {"a byte the locale lacks", "\xC3\xA9", "- -"}},
                single_bytes);
}

// The modifier number less 1 is the bit set: 5 gives 4, Ctrl, so ESC [ 1;5D is Ctrl+Left, 7300. 7
// gives Alt and Ctrl, and 13 gives Ctrl and Meta; both end as the Alt code because Alt and Meta
// are tested first. In the keypad form, "q" is 7 past "j" and picks "1".
TEST(Terminal_Keys, KeySequencesOfEveryFamily) {
    Check_Cases({
        {"arrows, normal and application mode", "\x1b[A\x1bOB\x1b[C\x1bOD", "4800 5000 4D00 4B00"},
        {"Home and End forms", "\x1b[H\x1bOH\x1b[1~\x1b[7~\x1b[F\x1bOF\x1b[4~\x1b[8~",
         "4700 4700 4700 4700 4F00 4F00 4F00 4F00"},
        {"Ins, Del, PgUp, PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "5200 5300 4900 5100"},
        {"xterm Ctrl+Left, Alt+Up, Ctrl+End", "\x1b[1;5D\x1b[1;3A\x1b[1;5F", "7300 9800 7500"},
        {"Ctrl+Alt is Alt, as in the BIOS", "\x1b[1;7C", "9D00"},
        {"Meta is Alt", "\x1b[1;9A\x1b[1;9P\x1b[3;9~", "9800 6800 A300"},
        {"Meta with Ctrl is still Alt", "\x1b[1;13D", "9B00"},
        {"F1-F4 in both forms", "\x1bOP\x1bOS\x1b[11~\x1b[14~", "3B00 3E00 3B00 3E00"},
        {"F5 and F10", "\x1b[15~\x1b[21~", "3F00 4400"},
        {"modified function keys", "\x1b[1;2P\x1b[21;5~\x1b[17;3~\x1b[15;2~", "5400 6700 6D00 5800"},
        {"F11 and F12 of xterm", "\x1b[23~\x1b[24~", "8500 8600"},
        {"Linux console F1 and F5", "\x1b[[A\x1b[[E", "3B00 3F00"},
        {"rxvt Ctrl+arrows and shifted arrows", "\x1bOd\x1bOc\x1b[a", "7300 7400 4800"},
        {"rxvt Ctrl+PgUp", "\x1b[5^", "8400"},
        {"Shift+Tab", "\x1b[Z", "0F00"},
        {"keypad in application mode", "\x1bOM\x1bOq\x1bOk", "1C0D 0231 0D2B"},
        {"Alt with a whole sequence after Escape", "\x1b\x1b[A\x1b\x1bOP", "9800 6800"},
    });
    // Where the families differ: rxvt's and the console's Shift+F1 is
    // xterm's F11; rxvt ends Shift+Ins with '$'.
    const Case shifted_function_keys[] = {
        {"Shift+F1, Shift+F2", "\x1b[23~\x1b[24~", "5400 5500"},
        {"Shift+F3 to Shift+F10", "\x1b[25~\x1b[26~\x1b[28~\x1b[34~", "5600 5700 5800 5D00"},
        {"Ctrl+F1 and Ctrl+Shift+F1 (rxvt)", "\x1b[11^\x1b[23^", "5E00 5E00"},
    };
    // Number 23 is the eleventh in the function key list, so outside xterm's family it becomes F1
    // with Shift, 5400. A final "^" adds Ctrl, which wins over Shift, so 11^ and 23^ give the same
    // 5E00.
    for (Terminal_Family family : {FAMILY_RXVT, FAMILY_LINUX}) {
        SCOPED_TRACE(family == FAMILY_RXVT ? "rxvt" : "linux");
        Check_Cases({std::begin(shifted_function_keys), std::end(shifted_function_keys)}, Reading(family));
    }
    // For rxvt the "$" ends the sequence, so "x" is typed on its own. In the next check "$" is an
    // intermediate byte and "x" becomes the final byte, so both are swallowed.
    Check_Cases({{"Shift+Ins", "\x1b[2$x", "5200 2D78"}}, Reading(FAMILY_RXVT));
    Check_Cases({{"elsewhere '$' is inside a reply", "\x1b[2$x", "-"}});
}

// A malformed sequence is still read to its final byte, so its tail does not turn into typed keys.
// A byte that cannot belong to a sequence is left for the next call, so the é and the second
// Escape survive. The sixty digits stop growing at 111111, which avoids integer overflow and
// matches no key.
TEST(Terminal_Keys, SequencesWithoutAKeyAreSwallowedWhole) {
    Check_Cases({
        {"unknown keys", "\x1b[99~x\x1b[1;5Xy", "- 2D78 - 1579"},
        {"focus in and out", "\x1b[I\x1b[Ox", "- - 2D78"},
        {"a device attributes reply", "\x1b[?64;1;2;6;22cx", "- 2D78"},
        {"a secondary reply", "\x1b[>41;327;0cx", "- 2D78"},
        {"a mode report", "\x1b[?1049;1$yx", "- 2D78"},
        {"an unknown SS3 key", "\x1bOzx", "- 2D78"},
        {"a sequence cut by a foreign byte", "\x1b[1é", "- 0082"},
        {"a sequence cut by Escape", "\x1b[1\x1b[A", "- 4800"},
        {"too many parameters", "\x1b[1;2;3;4;5Ax", "- 2D78"},
        {"a marker after the numbers", "\x1b[1?Ax", "- 2D78"},
        {"a longer sequence than any key", "\x1b[" + std::string(60, '1') + "~x", "- 2D78"},
    });
}

// Two Escapes before a letter use up only the first, so the second pairs with "x" as Alt+X. A
// character with no Alt code likewise leaves Escape alone and is decoded by the next call. Some
// literals are split because a hex escape would otherwise take in a following "a" or digit.
TEST(Terminal_Keys, EscapeAloneAndAltKeys) {
    Check_Cases({
        {"Escape alone", "\x1b", "011B"},
        {"two Escapes are two keys", "\x1b\x1b", "011B 011B"},
        {"Escape, Escape, a letter", "\x1b\x1bx", "011B 2D00"},
        {"Alt+letter either case",
         "\x1bx\x1bX\x1b"
         "a",
         "2D00 2D00 1E00"},
        {"Alt+digits",
         "\x1b"
         "1\x1b"
         "0",
         "7800 8100"},
        {"Alt+minus, Alt+equals", "\x1b-\x1b=", "8200 8300"},
        {"Alt+Enter, Alt+Backspace", "\x1b\r\x1b\x7f", "1C00 0E00"},
        {"Alt+[ when nothing follows", "\x1b[", "1A00"},
        {"Alt+O when nothing follows", "\x1bO", "1800"},
        {"Escape with a character without an Alt code", "\x1b\x01", "011B 1E01"},
        {"Escape before a non-ASCII character", "\x1bé", "011B 0082"},
    });
}

TEST(Terminal_Keys, InputCutAtTheEndWaitsWhenMoreMayFollow) {
    const Key_Reading reading = Reading();
    // Each of these could still grow into something longer, even a lone Escape, so the decoder
    // must use nothing and return 0 until the caller has more bytes or says none will come.
    for (const std::string cut : {"\x1b", "\x1b[", "\x1b[1;5", "\x1bO", "\x1b[<0;12", "\x1b[M\x20", "\x1b[[",
                                  "\x1b\x1b", "\x1b\x1b[", "\xE2\x95"}) {
        Terminal_Event event{};
        EXPECT_EQ(Decode_Terminal_Bytes(reinterpret_cast<const std::uint8_t*>(cut.data()), cut.size(), true,
                                        reading, 0, &event),
                  0u)
            << ::testing::PrintToString(cut);
    }
    // A cut sequence longer than any key is not waited for.
    const std::string endless = "\x1b[" + std::string(60, '1');
    // These 62 bytes exceed longest_key_sequence, 48, so they are all dropped although more may
    // follow. Otherwise a sequence that never ends would hold up all later input.
    Terminal_Event event{};
    EXPECT_EQ(Decode_Terminal_Bytes(reinterpret_cast<const std::uint8_t*>(endless.data()), endless.size(),
                                    true, reading, 0, &event),
              endless.size());
    // Without more to come, a cut sequence is dropped whole.
    Check_Cases(
        {{"cut CSI", "\x1b[1;5", "-"}, {"cut character", "\xE2\x95", "-"}, {"cut mouse", "\x1b[M ", "-"}});
}

// Cells are 1-based on the wire and 0-based in events. In the older form "+" is 43, less 32 is 11,
// so column 10. With both buttons held the mask is 3, and letting go of the left clears bit 0 and
// leaves 2. Button code 3 in the older form names no button, so that release clears the whole
// mask.
TEST(Terminal_Keys, MouseReportsInEveryEncoding) {
    Check_Cases({
        {"SGR left press and release", "\x1b[<0;11;6M\x1b[<0;11;6m", "mouse 10,5 1 mouse 10,5 0"},
        {"SGR right press", "\x1b[<2;1;1M", "mouse 0,0 2"},
        {"SGR both held, then left let go", "\x1b[<0;5;5M\x1b[<2;5;5M\x1b[<0;5;5m",
         "mouse 4,4 1 mouse 4,4 3 mouse 4,4 2"},
        {"SGR middle button is no button", "\x1b[<1;5;5M", "mouse 4,4 0"},
        {"SGR motion without buttons", "\x1b[<35;20;3M", "mouse 19,2 0"},
        {"SGR motion says the left button is held", "\x1b[<32;20;3M", "mouse 19,2 1"},
        {"the wheel is no click", "\x1b[<64;3;3M\x1b[<65;3;3M", "mouse 2,2 0 mouse 2,2 0"},
        {"the wheel keeps the buttons held", "\x1b[<0;2;2M\x1b[<64;3;3M", "mouse 1,1 1 mouse 2,2 1"},
        {"far cells stop at 255", "\x1b[<35;300;400M", "mouse 255,255 0"},
        {"an SGR report with too few numbers", "\x1b[<0;5Mx", "- 2D78"},
        {"extra buttons (8 to 11) move the pointer only", "\x1b[<0;2;2M\x1b[<128;3;3M\x1b[<131;4;4m",
         "mouse 1,1 1 mouse 2,2 1 mouse 3,3 1"},
        {"an SGR report with a marker after the numbers", "\x1b[<0;5;5<Mx", "- 2D78"},
        {"X10 press and release", "\x1b[M +&\x1b[M#+&", "mouse 10,5 1 mouse 10,5 0"},
        {"X10 right press, motion", "\x1b[M\"!!\x1b[MC\"\"", "mouse 0,0 2 mouse 1,1 0"},
        {"X10 wheel", "\x1b[M`!!", "mouse 0,0 0"},
        {"urxvt (1015) press and release", "\x1b[32;11;6M\x1b[35;11;6M", "mouse 10,5 1 mouse 10,5 0"},
    });
    // Mode 1005: coordinates past 95 as UTF-8.
    Key_Reading utf8_mouse = Reading();
    utf8_mouse.mouse_utf8 = true;
    // C4h 80h is character 256; less 32 and less 1 gives column 223. In the bad case the report is
    // dropped up to and including C4h, so "x" and "&" come out as typed keys.
    Check_Cases({{"1005 far column", "\x1b[M \xC4\x80&", "mouse 223,5 1"},
                 {"1005 bad coordinate", "\x1b[M \xC4x&", "- 2D78 0826"}},
                utf8_mouse);
}

// The QNX console (qansi) sends Delete as ESC [ P (F1 elsewhere) and End
// as ESC [ Y: its description's keys come first.
TEST(Terminal_Keys, TheDescriptionsOwnKeysComeFirst) {
    Described_Key keys[4];
    std::size_t count = 0;
    // A slot is kept only when Describe_Key succeeds, so a refused key's slot is reused. "Left" is
    // refused for being a single byte, and "F1" because its 21 bytes exceed the 16 that fit.
    for (const auto& [key, bytes] : {std::pair<const char*, std::string>{"Del", "\x1b[P"},
                                     {"End", "\x1b[Y"},
                                     {"Left", "\b"},  // no sequence: Backspace stays Backspace
                                     {"F1", "\x1b" + std::string(20, 'x')}})
        if (Describe_Key(key, bytes, &keys[count])) ++count;
    ASSERT_EQ(count, 2u) << "only sequences that fit are taken";
    Key_Reading qansi = Reading();
    qansi.described = keys;
    qansi.described_count = count;
    // The described bytes are compared from the front, so ESC [ P is Delete while ESC [ 1;2P
    // differs at its third byte and stays Shift+F1.
    Check_Cases({{"Delete and End", "\x1b[P\x1b[Y", "5300 4F00"},
                 {"other keys as ever", "\x1b[A\x1b[1;2P\b", "4800 5400 0E08"}},
                qansi);
    Check_Cases({{"without the description", "\x1b[P\x1b[Y", "3B00 -"}});
}

// Only the start of the name is compared, so suffixes such as "-16color" do not matter. Unknown
// names and an unset one fall back to xterm's family.
TEST(Terminal_Keys, FamilyFollowsTheTerminalName) {
    EXPECT_EQ(Family_Of_Terminal("rxvt-unicode-256color"), FAMILY_RXVT);
    EXPECT_EQ(Family_Of_Terminal("linux"), FAMILY_LINUX);
    EXPECT_EQ(Family_Of_Terminal("linux-16color"), FAMILY_LINUX);
    // The cast gives the null entry the same type as the others, without which the list's type
    // could not be deduced. The message replaces null with text because a null C string must not
    // be streamed.
    for (const char* xterm_like :
         {"xterm-256color", "screen", "tmux-256color", "vte", static_cast<const char*>(nullptr)})
        EXPECT_EQ(Family_Of_Terminal(xterm_like), FAMILY_XTERM) << (xterm_like ? xterm_like : "unset");
}

}  // namespace
