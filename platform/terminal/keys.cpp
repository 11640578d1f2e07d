// Terminal input into BIOS keys and mouse cells. The PC keyboard gives one
// code per key and shift state, with Alt before Ctrl before Shift; the
// terminal gives characters, curses key codes and escape sequences with an
// xterm modifier number (1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8).
#include "platform/terminal/keys.h"

#include <curses.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/device.h"

namespace {

constexpr std::uint8_t shift_held = 1;
constexpr std::uint8_t alt_held = 2;
constexpr std::uint8_t ctrl_held = 4;
constexpr std::uint8_t meta_held = 8;

// The BIOS codes of a key, scan code * 256 + character code, for no shift,
// Shift, Ctrl and Alt; 0 where the BIOS has none.
struct Bios_Row {
    const char* key;
    std::uint16_t normal, shift, ctrl, alt;
};

const Bios_Row bios_rows[] = {
    {"A", 0x1E61, 0x1E41, 0x1E01, 0x1E00},     {"B", 0x3062, 0x3042, 0x3002, 0x3000},
    {"C", 0x2E63, 0x2E43, 0x2E03, 0x2E00},     {"D", 0x2064, 0x2044, 0x2004, 0x2000},
    {"E", 0x1265, 0x1245, 0x1205, 0x1200},     {"F", 0x2166, 0x2146, 0x2106, 0x2100},
    {"G", 0x2267, 0x2247, 0x2207, 0x2200},     {"H", 0x2368, 0x2348, 0x2308, 0x2300},
    {"I", 0x1769, 0x1749, 0x1709, 0x1700},     {"J", 0x246A, 0x244A, 0x240A, 0x2400},
    {"K", 0x256B, 0x254B, 0x250B, 0x2500},     {"L", 0x266C, 0x264C, 0x260C, 0x2600},
    {"M", 0x326D, 0x324D, 0x320D, 0x3200},     {"N", 0x316E, 0x314E, 0x310E, 0x3100},
    {"O", 0x186F, 0x184F, 0x180F, 0x1800},     {"P", 0x1970, 0x1950, 0x1910, 0x1900},
    {"Q", 0x1071, 0x1051, 0x1011, 0x1000},     {"R", 0x1372, 0x1352, 0x1312, 0x1300},
    {"S", 0x1F73, 0x1F53, 0x1F13, 0x1F00},     {"T", 0x1474, 0x1454, 0x1414, 0x1400},
    {"U", 0x1675, 0x1655, 0x1615, 0x1600},     {"V", 0x2F76, 0x2F56, 0x2F16, 0x2F00},
    {"W", 0x1177, 0x1157, 0x1117, 0x1100},     {"X", 0x2D78, 0x2D58, 0x2D18, 0x2D00},
    {"Y", 0x1579, 0x1559, 0x1519, 0x1500},     {"Z", 0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},
    {"1", 0x0231, 0x0221, 0, 0x7800},          {"2", 0x0332, 0x0340, 0x0300, 0x7900},
    {"3", 0x0433, 0x0423, 0, 0x7A00},          {"4", 0x0534, 0x0524, 0, 0x7B00},
    {"5", 0x0635, 0x0625, 0, 0x7C00},          {"6", 0x0736, 0x075E, 0x071E, 0x7D00},
    {"7", 0x0837, 0x0826, 0, 0x7E00},          {"8", 0x0938, 0x092A, 0, 0x7F00},
    {"9", 0x0A39, 0x0A28, 0, 0x8000},          {"0", 0x0B30, 0x0B29, 0, 0x8100},
    {"-", 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},     {"=", 0x0D3D, 0x0D2B, 0, 0x8300},
    {"[", 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},     {"]", 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {";", 0x273B, 0x273A, 0, 0x2700},          {"'", 0x2827, 0x2822, 0, 0x2800},
    {"`", 0x2960, 0x297E, 0, 0x2900},          {"\\", 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {",", 0x332C, 0x333C, 0, 0x3300},          {".", 0x342E, 0x343E, 0, 0x3400},
    {"/", 0x352F, 0x353F, 0, 0x3500},          {"Space", 0x3920, 0x3920, 0x3920, 0x3920},
    {"Esc", 0x011B, 0x011B, 0x011B, 0x0100},   {"Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"Tab", 0x0F09, 0x0F00, 0x9400, 0xA500},   {"Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {"F1", 0x3B00, 0x5400, 0x5E00, 0x6800},    {"F2", 0x3C00, 0x5500, 0x5F00, 0x6900},
    {"F3", 0x3D00, 0x5600, 0x6000, 0x6A00},    {"F4", 0x3E00, 0x5700, 0x6100, 0x6B00},
    {"F5", 0x3F00, 0x5800, 0x6200, 0x6C00},    {"F6", 0x4000, 0x5900, 0x6300, 0x6D00},
    {"F7", 0x4100, 0x5A00, 0x6400, 0x6E00},    {"F8", 0x4200, 0x5B00, 0x6500, 0x6F00},
    {"F9", 0x4300, 0x5C00, 0x6600, 0x7000},    {"F10", 0x4400, 0x5D00, 0x6700, 0x7100},
    {"F11", 0x8500, 0x8700, 0x8900, 0x8B00},   {"F12", 0x8600, 0x8800, 0x8A00, 0x8C00},
    {"Home", 0x4700, 0x4700, 0x7700, 0x9700},  {"Up", 0x4800, 0x4800, 0x8D00, 0x9800},
    {"PgUp", 0x4900, 0x4900, 0x8400, 0x9900},  {"Left", 0x4B00, 0x4B00, 0x7300, 0x9B00},
    {"Right", 0x4D00, 0x4D00, 0x7400, 0x9D00}, {"End", 0x4F00, 0x4F00, 0x7500, 0x9F00},
    {"Down", 0x5000, 0x5000, 0x9100, 0xA000},  {"PgDn", 0x5100, 0x5100, 0x7600, 0xA100},
    {"Ins", 0x5200, 0x5200, 0x9200, 0xA200},   {"Del", 0x5300, 0x5300, 0x9300, 0xA300},
};

const Bios_Row* Bios_Row_Of(const char* key) {
    for (const Bios_Row& row : bios_rows)
        if (std::strcmp(row.key, key) == 0) return &row;
    return nullptr;
}

// The code of a key under the modifiers held: Alt wins over Ctrl, Ctrl
// over Shift, as in the BIOS keyboard handler. 0 when there is none.
std::uint16_t Bios_Code(const Bios_Row* row, std::uint8_t modifiers) {
    if (!row) return 0;
    if (modifiers & (alt_held | meta_held)) return row->alt;
    if (modifiers & ctrl_held) return row->ctrl;
    if (modifiers & shift_held) return row->shift;
    return row->normal;
}

// The row of the key that types an ASCII character without Ctrl or Alt.
const Bios_Row* Bios_Row_Typing(char32_t character) {
    if (character == 0 || character > 0x7E) return nullptr;
    for (const Bios_Row& row : bios_rows)
        if ((row.normal & 0xFF) == character) return &row;
    for (const Bios_Row& row : bios_rows)
        if ((row.shift & 0xFF) == character) return &row;
    return nullptr;
}

Terminal_Event Key_Event(std::uint16_t code) {
    Terminal_Event event{};
    if (code == 0) return event;
    event.kind = Terminal_Event::KEY;
    event.char_code = static_cast<std::uint8_t>(code & 0xFF);
    event.scan_code = static_cast<std::uint8_t>(code >> 8);
    return event;
}

// A typed character: ASCII and the control characters as the PC keys that
// make them, anything else as the code page's byte (with no scan code, as
// the PC gives for a character entered on the numeric pad), or nothing
// when the code page lacks it.
Terminal_Event Character_Event(char32_t character, Code_Page code_page) {
    if (character == 0x7F) return Key_Event(0x0E08);  // the Backspace key of most terminals
    if (character == 0) return Key_Event(0x0300);     // Ctrl+@ and Ctrl+Space
    if (const Bios_Row* row = Bios_Row_Typing(character)) {
        std::uint16_t code = (row->normal & 0xFF) == character ? row->normal : row->shift;
        return Key_Event(code);
    }
    if (character < 0x20) {
        for (const Bios_Row& row : bios_rows)
            if (row.ctrl && (row.ctrl & 0xFF) == character) return Key_Event(row.ctrl);
    }
    int byte = Code_Page_Byte(code_page, character);
    if (byte < 0) return Terminal_Event{};
    return Key_Event(static_cast<std::uint16_t>(byte));
}

// Alt with a typed character (the terminal sends Escape first): the Alt
// code of the key that types it, or 0.
std::uint16_t Alt_Code_Of(char32_t character) {
    if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
    if (character == 0x7F || character == 0x08) return Bios_Row_Of("Backspace")->alt;
    if (character == '\r') return Bios_Row_Of("Enter")->alt;
    if (character == '\t') return Bios_Row_Of("Tab")->alt;
    return Bios_Code(Bios_Row_Typing(character), alt_held);
}

// Curses key names that stand for a key and its modifiers.
struct Curses_Key {
    const char* name;
    const char* key;
    std::uint8_t modifiers;
};

const Curses_Key curses_keys[] = {
    {"KEY_UP", "Up", 0},
    {"KEY_DOWN", "Down", 0},
    {"KEY_LEFT", "Left", 0},
    {"KEY_RIGHT", "Right", 0},
    {"KEY_HOME", "Home", 0},
    {"KEY_END", "End", 0},
    {"KEY_PPAGE", "PgUp", 0},
    {"KEY_NPAGE", "PgDn", 0},
    {"KEY_IC", "Ins", 0},
    {"KEY_DC", "Del", 0},
    {"KEY_BACKSPACE", "Backspace", 0},
    {"KEY_ENTER", "Enter", 0},
    {"KEY_BTAB", "Tab", shift_held},
    {"KEY_SR", "Up", shift_held},
    {"KEY_SF", "Down", shift_held},
    {"KEY_SLEFT", "Left", shift_held},
    {"KEY_SRIGHT", "Right", shift_held},
    {"KEY_SHOME", "Home", shift_held},
    {"KEY_SEND", "End", shift_held},
    {"KEY_SPREVIOUS", "PgUp", shift_held},
    {"KEY_SNEXT", "PgDn", shift_held},
    {"KEY_SIC", "Ins", shift_held},
    {"KEY_SDC", "Del", shift_held},
    // The keypad's corner keys, and the names some terminals give Home and End.
    {"KEY_A1", "Home", 0},
    {"KEY_A3", "PgUp", 0},
    {"KEY_C1", "End", 0},
    {"KEY_C3", "PgDn", 0},
    {"KEY_FIND", "Home", 0},
    {"KEY_SELECT", "End", 0},
    {"KEY_LL", "End", 0},
};

// Extended key names of terminfo: a stem and the xterm modifier number
// ("kLFT5" is Ctrl+Left).
const Curses_Key extended_stems[] = {
    {"kUP", "Up", 0},   {"kDN", "Down", 0},  {"kLFT", "Left", 0}, {"kRIT", "Right", 0}, {"kHOM", "Home", 0},
    {"kEND", "End", 0}, {"kPRV", "PgUp", 0}, {"kNXT", "PgDn", 0}, {"kIC", "Ins", 0},    {"kDC", "Del", 0},
};

// A function key by number with the modifiers held (n counts from 1).
std::uint16_t Function_Key_Code(int n, std::uint8_t modifiers) {
    if (n < 1 || n > 12) return 0;
    char key[8];
    std::snprintf(key, sizeof key, "F%d", n);
    return Bios_Code(Bios_Row_Of(key), modifiers);
}

// The key and modifiers behind a curses key name; false when unknown.
bool Curses_Key_Of(const char* name, const Bios_Row** row, std::uint8_t* modifiers) {
    int number = 0;
    char end = 0;
    // Curses numbers F13-F24 as Shift, F25-F36 Ctrl, F37-F48 Ctrl+Shift,
    // F49-F60 Alt and F61 on Alt+Shift with F1-F12.
    if (std::sscanf(name, "KEY_F(%d%c", &number, &end) == 2 && end == ')' && number >= 1 && number <= 72) {
        static const std::uint8_t group_modifiers[6] = {
            0, shift_held, ctrl_held, ctrl_held | shift_held, alt_held, alt_held | shift_held};
        char key[16];
        std::snprintf(key, sizeof key, "F%d", (number - 1) % 12 + 1);
        *row = Bios_Row_Of(key);
        *modifiers = group_modifiers[(number - 1) / 12];
        return true;
    }
    for (const Curses_Key& known : curses_keys)
        if (std::strcmp(known.name, name) == 0) {
            *row = Bios_Row_Of(known.key);
            *modifiers = known.modifiers;
            return true;
        }
    for (const Curses_Key& stem : extended_stems) {
        std::size_t length = std::strlen(stem.name);
        if (std::strncmp(stem.name, name, length) != 0) continue;
        const char* rest = name + length;
        if (rest[0] >= '2' && rest[0] <= '9' && rest[1] == 0) {
            *row = Bios_Row_Of(stem.key);
            *modifiers = static_cast<std::uint8_t>(rest[0] - '1');
            return true;
        }
    }
    return false;
}

std::uint16_t Curses_Key_Code(const char* name, std::uint8_t extra_modifiers) {
    const Bios_Row* row = nullptr;
    std::uint8_t modifiers = 0;
    if (!Curses_Key_Of(name, &row, &modifiers)) return 0;
    return Bios_Code(row, static_cast<std::uint8_t>(modifiers | extra_modifiers));
}

bool Is_Character(const Terminal_Input* input, std::size_t count, std::size_t at) {
    return at < count && input[at].kind == Terminal_Input::CHARACTER;
}

constexpr std::size_t longest_sequence = 24;

// The parts of a control sequence after "ESC [" or "ESC O": up to three
// numeric parameters, an optional private marker and the final character.
struct Sequence {
    char marker;  // '<' for mouse reports, '[' for the Linux console's F1-F5, else 0
    int parameter[3];
    int parameters;
    char final;
};

enum Sequence_Read { COMPLETE, INCOMPLETE, MALFORMED };

// Reads a sequence from input[at] on; *end is the index after it (after
// the part read, when it is malformed or incomplete).
Sequence_Read Read_Sequence(const Terminal_Input* input, std::size_t count, std::size_t at,
                            Sequence* sequence, std::size_t* end) {
    *sequence = Sequence{};
    const std::size_t start = at;
    *end = at;
    if (Is_Character(input, count, at) && (input[at].character == '<' || input[at].character == '[')) {
        sequence->marker = static_cast<char>(input[at].character);
        *end = ++at;
        if (sequence->marker == '[') {
            if (at == count) return INCOMPLETE;
            if (!Is_Character(input, count, at)) return MALFORMED;
            sequence->final = static_cast<char>(input[at].character);
            *end = at + 1;
            return COMPLETE;
        }
    }
    bool in_number = false;
    for (; at < count; *end = ++at) {
        if (at - start >= longest_sequence || input[at].kind != Terminal_Input::CHARACTER) return MALFORMED;
        char32_t c = input[at].character;
        if (c >= '0' && c <= '9') {
            if (!in_number) {
                if (sequence->parameters == 3) return MALFORMED;
                ++sequence->parameters;
                in_number = true;
            }
            int& value = sequence->parameter[sequence->parameters - 1];
            if (value < 10000) value = value * 10 + static_cast<int>(c - '0');
        } else if (c == ';') {
            if (!in_number) {
                if (sequence->parameters == 3) return MALFORMED;
                ++sequence->parameters;
            }
            in_number = false;
        } else if ((c >= 0x40 && c <= 0x7E) || c == '$') {
            // rxvt ends modified keys with $ (Shift), ^ (Ctrl) and @ (both).
            sequence->final = static_cast<char>(c);
            *end = at + 1;
            return COMPLETE;
        } else {
            return MALFORMED;
        }
    }
    return INCOMPLETE;
}

// The modifiers of an xterm modifier parameter (absent or 1: none).
std::uint8_t Modifiers_Of(int parameter) {
    if (parameter < 2 || parameter > 16) return 0;
    return static_cast<std::uint8_t>(parameter - 1);
}

const char* Letter_Key(char final) {
    switch (final) {
        case 'A':
            return "Up";
        case 'B':
            return "Down";
        case 'C':
            return "Right";
        case 'D':
            return "Left";
        case 'H':
            return "Home";
        case 'F':
            return "End";
        case 'P':
            return "F1";
        case 'Q':
            return "F2";
        case 'R':
            return "F3";
        case 'S':
            return "F4";
        default:
            return nullptr;
    }
}

const char* Tilde_Key(int number) {
    switch (number) {
        case 1:
        case 7:
            return "Home";
        case 2:
            return "Ins";
        case 3:
            return "Del";
        case 4:
        case 8:
            return "End";
        case 5:
            return "PgUp";
        case 6:
            return "PgDn";
        case 11:
            return "F1";
        case 12:
            return "F2";
        case 13:
            return "F3";
        case 14:
            return "F4";
        case 15:
            return "F5";
        case 17:
            return "F6";
        case 18:
            return "F7";
        case 19:
            return "F8";
        case 20:
            return "F9";
        case 21:
            return "F10";
        case 23:
            return "F11";
        case 24:
            return "F12";
        default:
            return nullptr;
    }
}

// An xterm SGR mouse report: "ESC [ < button ; column ; row M" (m on release).
Terminal_Event Mouse_Report_Event(const Sequence& sequence, std::uint8_t buttons_held) {
    if (sequence.parameters != 3 || (sequence.final != 'M' && sequence.final != 'm')) return Terminal_Event{};
    int code = sequence.parameter[0];
    Terminal_Event event{};
    event.kind = Terminal_Event::MOUSE;
    event.column = static_cast<std::uint8_t>(std::min(std::max(sequence.parameter[1] - 1, 0), 255));
    event.row = static_cast<std::uint8_t>(std::min(std::max(sequence.parameter[2] - 1, 0), 255));
    event.buttons = buttons_held;
    if (code & 64) return event;  // the wheel: the pointer only
    int button = code & 3;
    std::uint8_t bit = button == 0 ? 1 : button == 2 ? 2 : 0;
    if (code & 32) {
        // Motion reports name the button held, so a lost press or release
        // cannot leave a button stuck.
        event.buttons = bit;
    } else if (sequence.final == 'M') {
        event.buttons = static_cast<std::uint8_t>(buttons_held | bit);
    } else {
        event.buttons = static_cast<std::uint8_t>(buttons_held & ~bit);
    }
    return event;
}

// "ESC [" sequences.
Terminal_Event Csi_Event(const Sequence& sequence, std::uint8_t buttons_held) {
    if (sequence.marker == '<') return Mouse_Report_Event(sequence, buttons_held);
    if (sequence.marker == '[') {
        // The Linux console: ESC [ [ A .. E are F1 .. F5.
        if (sequence.final >= 'A' && sequence.final <= 'E')
            return Key_Event(Function_Key_Code(sequence.final - 'A' + 1, 0));
        return Terminal_Event{};
    }
    switch (sequence.final) {
        case '~':
        case '^':
        case '$':
        case '@': {
            std::uint8_t modifiers = Modifiers_Of(sequence.parameters >= 2 ? sequence.parameter[1] : 0);
            if (sequence.final == '^') modifiers |= ctrl_held;
            if (sequence.final == '$') modifiers |= shift_held;
            if (sequence.final == '@') modifiers |= ctrl_held | shift_held;
            const char* key = Tilde_Key(sequence.parameter[0]);
            return key ? Key_Event(Bios_Code(Bios_Row_Of(key), modifiers)) : Terminal_Event{};
        }
        case 'a':
            return Key_Event(Bios_Code(Bios_Row_Of("Up"), shift_held));  // rxvt's shifted arrows
        case 'b':
            return Key_Event(Bios_Code(Bios_Row_Of("Down"), shift_held));
        case 'c':
            return Key_Event(Bios_Code(Bios_Row_Of("Right"), shift_held));
        case 'd':
            return Key_Event(Bios_Code(Bios_Row_Of("Left"), shift_held));
        case 'Z':
            return Key_Event(Bios_Code(Bios_Row_Of("Tab"), shift_held));
        default: {
            const char* key = Letter_Key(sequence.final);
            if (!key) return Terminal_Event{};
            std::uint8_t modifiers = Modifiers_Of(sequence.parameters >= 2 ? sequence.parameter[1] : 0);
            return Key_Event(Bios_Code(Bios_Row_Of(key), modifiers));
        }
    }
}

// "ESC O" sequences: cursor and function keys in application mode, and
// the keypad.
Terminal_Event Ss3_Event(const Sequence& sequence, Code_Page code_page) {
    char final = sequence.final;
    std::uint8_t modifiers =
        Modifiers_Of(sequence.parameters >= 1 ? sequence.parameter[sequence.parameters - 1] : 0);
    if (final >= 'a' && final <= 'd') {  // rxvt's Ctrl+arrows
        static const char* const arrows[] = {"Up", "Down", "Right", "Left"};
        return Key_Event(Bios_Code(Bios_Row_Of(arrows[final - 'a']), ctrl_held));
    }
    if (final == 'M') return Key_Event(Bios_Code(Bios_Row_Of("Enter"), modifiers));
    if (final >= 'j' && final <= 'y') {
        static const char keypad[] = "*+,-./0123456789";
        return Character_Event(static_cast<char32_t>(keypad[final - 'j']), code_page);
    }
    const char* key = Letter_Key(final);
    return key ? Key_Event(Bios_Code(Bios_Row_Of(key), modifiers)) : Terminal_Event{};
}

// Input that starts with Escape.
std::size_t Decode_Escape(const Terminal_Input* input, std::size_t count, bool more_may_follow,
                          Code_Page code_page, std::uint8_t buttons_held, Terminal_Event* event) {
    const Terminal_Event escape = Key_Event(Bios_Row_Of("Esc")->normal);
    if (count == 1) {
        if (more_may_follow) return 0;
        *event = escape;
        return 1;
    }
    const Terminal_Input& next = input[1];
    if (next.kind == Terminal_Input::KEY) {
        // Alt with a key that curses decoded: Escape came first.
        std::uint16_t code = Curses_Key_Code(next.name, alt_held);
        if (code == 0) {
            *event = escape;
            return 1;
        }
        *event = Key_Event(code);
        return 2;
    }
    if (next.kind != Terminal_Input::CHARACTER || next.character == 0x1B) {
        *event = escape;  // two Escapes are two presses of the key
        return 1;
    }
    if ((next.character == '[' || next.character == 'O') && (count > 2 || more_may_follow)) {
        Sequence sequence;
        std::size_t end = 0;
        Sequence_Read read = Read_Sequence(input, count, 2, &sequence, &end);
        if (read == INCOMPLETE && more_may_follow) return 0;
        if (read != COMPLETE) {
            // Dropped whole, so that its pieces are not taken for keys.
            *event = Terminal_Event{};
            return end > 2 ? end : 2;
        }
        *event = next.character == '[' ? Csi_Event(sequence, buttons_held) : Ss3_Event(sequence, code_page);
        return end;
    }
    std::uint16_t code = Alt_Code_Of(next.character);
    if (code == 0) {
        // No Alt code for it: Escape and the character on its own.
        *event = escape;
        return 1;
    }
    *event = Key_Event(code);
    return 2;
}

// A mouse event of curses: the buttons held follow its presses and releases.
Terminal_Event Curses_Mouse_Event(const Terminal_Input& input, std::uint8_t buttons_held) {
    Terminal_Event event{};
    event.kind = Terminal_Event::MOUSE;
    event.column = static_cast<std::uint8_t>(std::min(std::max(input.column, 0), 255));
    event.row = static_cast<std::uint8_t>(std::min(std::max(input.row, 0), 255));
    std::uint8_t buttons = buttons_held;
    mmask_t state = static_cast<mmask_t>(input.mouse_state);
    if (state & BUTTON1_PRESSED) buttons |= 1;
    if (state & BUTTON3_PRESSED) buttons |= 2;
    if (state & BUTTON1_RELEASED) buttons &= static_cast<std::uint8_t>(~1);
    if (state & BUTTON3_RELEASED) buttons &= static_cast<std::uint8_t>(~2);
    event.buttons = buttons;
    return event;
}

}  // namespace

std::size_t Decode_Terminal_Input(const Terminal_Input* input, std::size_t count, bool more_may_follow,
                                  Code_Page code_page, std::uint8_t buttons_held, Terminal_Event* event) {
    *event = Terminal_Event{};
    if (count == 0) return 0;
    const Terminal_Input& first = input[0];
    switch (first.kind) {
        case Terminal_Input::KEY:
            *event = Key_Event(Curses_Key_Code(first.name, 0));
            return 1;
        case Terminal_Input::MOUSE:
            *event = Curses_Mouse_Event(first, buttons_held);
            return 1;
        case Terminal_Input::CHARACTER:
            break;
    }
    if (first.character == 0x1B)
        return Decode_Escape(input, count, more_may_follow, code_page, buttons_held, event);
    *event = Character_Event(first.character, code_page);
    return 1;
}

int Split_Mouse_Clicks(std::uint64_t mouse_state, std::uint64_t states[2]) {
    constexpr mmask_t clicks1 = BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON1_TRIPLE_CLICKED;
    constexpr mmask_t clicks3 = BUTTON3_CLICKED | BUTTON3_DOUBLE_CLICKED | BUTTON3_TRIPLE_CLICKED;
    mmask_t state = static_cast<mmask_t>(mouse_state);
    mmask_t press = 0, release = 0;
    if (state & clicks1) {
        press |= BUTTON1_PRESSED;
        release |= BUTTON1_RELEASED;
    }
    if (state & clicks3) {
        press |= BUTTON3_PRESSED;
        release |= BUTTON3_RELEASED;
    }
    if (press == 0) {
        states[0] = mouse_state;
        return 1;
    }
    states[0] = (state & ~(clicks1 | clicks3)) | press;
    states[1] = release;
    return 2;
}
