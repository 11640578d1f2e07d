// Terminal input into BIOS keys and mouse cells. The PC keyboard gives one
// code per key and shift state, with Alt before Ctrl before Shift; the
// terminal gives characters and escape sequences with an xterm modifier
// number (1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8).
#include "platform/terminal/keys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/bios_keys.h"
#include "platform/codepage.h"
#include "platform/device.h"

namespace {

constexpr std::uint8_t shift_held = 1;
constexpr std::uint8_t alt_held = 2;
constexpr std::uint8_t ctrl_held = 4;
constexpr std::uint8_t meta_held = 8;

// The code of a key under the modifiers held: Alt wins over Ctrl, Ctrl
// over Shift, as in the BIOS keyboard handler. 0 when there is none.
std::uint16_t Bios_Code(const Bios_Row* row, std::uint8_t modifiers) {
    if (!row) return 0;
    if (modifiers & (alt_held | meta_held)) return row->alt;
    if (modifiers & ctrl_held) return row->ctrl;
    if (modifiers & shift_held) return row->shift;
    return row->normal;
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

// A function key by number with the modifiers held (n counts from 1).
std::uint16_t Function_Key_Code(int n, std::uint8_t modifiers) {
    if (n < 1 || n > 12) return 0;
    char key[16];
    std::snprintf(key, sizeof key, "F%d", n);
    return Bios_Code(Bios_Row_Of(key), modifiers);
}

std::uint16_t Named_Key_Code(const char* key, std::uint8_t modifiers) {
    return Bios_Code(Bios_Row_Of(key), modifiers);
}

// The modifiers of an xterm modifier parameter (absent or 1: none).
std::uint8_t Modifiers_Of(int parameter) {
    if (parameter < 2 || parameter > 16) return 0;
    return static_cast<std::uint8_t>(parameter - 1);
}

constexpr std::uint8_t escape_byte = 0x1B;
constexpr int max_parameters = 4;
constexpr int largest_parameter = 100000;

// The parts of a control sequence after "ESC [" or "ESC O": a private
// marker, numeric parameters, intermediate bytes and the final byte.
struct Sequence {
    char marker;  // '<', '=', '>' or '?' before the numbers, else 0
    int parameter[max_parameters];
    int parameters;     // how many there were, also past those kept
    bool intermediate;  // bytes 20h-2Fh before the final one
    bool malformed;     // a marker after the numbers, a number after an intermediate byte
    char final;
};

enum Sequence_Read { COMPLETE, INCOMPLETE, BROKEN };

// Reads a sequence whose parameters start at bytes[at]; *end is the index
// after it. A byte that no sequence holds breaks it off (*end is then that
// byte's index); bytes that end without a final byte are INCOMPLETE, or
// BROKEN once they are longer than any key. rxvt's '$' ends a sequence
// where others take it for an intermediate byte.
Sequence_Read Read_Sequence(const std::uint8_t* bytes, std::size_t count, std::size_t at, bool dollar_ends,
                            Sequence* sequence, std::size_t* end) {
    *sequence = Sequence{};
    bool in_number = false;
    for (; at < count; ++at) {
        const std::uint8_t c = bytes[at];
        *end = at + 1;
        if (c >= '0' && c <= ';') {
            if (sequence->intermediate) sequence->malformed = true;
            const bool digit = c <= '9';
            if (!in_number) ++sequence->parameters;  // a separator after a separator: an empty one
            in_number = digit;
            if (sequence->parameters > max_parameters) sequence->malformed = true;
            if (!digit || sequence->malformed) continue;
            int& value = sequence->parameter[sequence->parameters - 1];
            if (value < largest_parameter) value = value * 10 + (c - '0');
        } else if (c >= '<' && c <= '?') {
            if (sequence->marker || sequence->parameters || sequence->intermediate)
                sequence->malformed = true;
            sequence->marker = static_cast<char>(c);
        } else if (c == '$' && dollar_ends) {
            sequence->final = '$';
            return COMPLETE;
        } else if (c >= 0x20 && c <= 0x2F) {
            sequence->intermediate = true;
        } else if (c >= 0x40 && c <= 0x7E) {
            sequence->final = static_cast<char>(c);
            return COMPLETE;
        } else {
            *end = at;
            return BROKEN;
        }
    }
    *end = count;
    return count >= longest_key_sequence ? BROKEN : INCOMPLETE;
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

// rxvt's modified arrows end in the small letters of the plain ones.
const char* Arrow_Key(char final) { return Letter_Key(static_cast<char>(final - 'a' + 'A')); }

// The keys of "ESC [ n ~": Shift+F1 to Shift+F10 come as F11 to F20 on
// rxvt and the Linux console; xterm's family has F11 and F12 there.
std::uint16_t Tilde_Key_Code(int number, std::uint8_t modifiers, Terminal_Family family) {
    static const char* const editing[] = {nullptr, "Home", "Ins",  "Del", "End",
                                          "PgUp",  "PgDn", "Home", "End"};
    if (number >= 1 && number <= 8) return Named_Key_Code(editing[number], modifiers);
    // F1-F5 at 11-15, F6-F10 at 17-21, F11-F20 at 23-26, 28, 29, 31-34.
    static const int function_numbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21,
                                           23, 24, 25, 26, 28, 29, 31, 32, 33, 34};
    const int* found = std::find(std::begin(function_numbers), std::end(function_numbers), number);
    if (found == std::end(function_numbers)) return 0;
    int key = static_cast<int>(found - function_numbers) + 1;
    if (key <= 10) return Function_Key_Code(key, modifiers);
    if (family == FAMILY_XTERM && key <= 12) return Function_Key_Code(key, modifiers);
    // xterm's family never sends DEC's F13-F20; they stand for Shift+F3 to F10 there too.
    return Function_Key_Code(key - 10, static_cast<std::uint8_t>(modifiers | shift_held));
}

enum Mouse_Action { MOUSE_PRESS, MOUSE_RELEASE, MOUSE_RELEASE_ANY };

// A pointer report: the button code of xterm (0 left, 1 middle, 2 right,
// 3 none; +32 motion, +64 the wheel), the cell counted from 0.
Terminal_Event Pointer_Event(int code, int column, int row, Mouse_Action action, std::uint8_t buttons_held) {
    Terminal_Event event{};
    event.kind = Terminal_Event::MOUSE;
    event.column = static_cast<std::uint8_t>(std::clamp(column, 0, 255));
    event.row = static_cast<std::uint8_t>(std::clamp(row, 0, 255));
    event.buttons = buttons_held;
    if (code & (64 | 128)) return event;  // the wheel and extra buttons move the pointer only
    const int button = code & 3;
    const std::uint8_t bit = button == 0 ? 1 : button == 2 ? 2 : 0;
    if (code & 32) {
        // Motion reports name the button held, so a lost press or release
        // cannot leave a button stuck.
        event.buttons = bit;
    } else if (action == MOUSE_RELEASE_ANY && button == 3) {
        event.buttons = 0;  // the older reports do not say which button was let go
    } else if (action == MOUSE_RELEASE) {
        event.buttons = static_cast<std::uint8_t>(buttons_held & ~bit);
    } else {
        event.buttons = static_cast<std::uint8_t>(buttons_held | bit);
    }
    return event;
}

// "ESC [" sequences. extra_modifiers are held on top (Alt, when the
// sequence came after one more Escape).
Terminal_Event Csi_Event(const Sequence& sequence, Terminal_Family family, std::uint8_t extra_modifiers,
                         std::uint8_t buttons_held) {
    if (sequence.marker == '<') {
        // SGR: "ESC [ < button ; column ; row M" (m on release).
        if (sequence.parameters != 3 || (sequence.final != 'M' && sequence.final != 'm') ||
            sequence.intermediate)
            return Terminal_Event{};
        return Pointer_Event(sequence.parameter[0], sequence.parameter[1] - 1, sequence.parameter[2] - 1,
                             sequence.final == 'M' ? MOUSE_PRESS : MOUSE_RELEASE, buttons_held);
    }
    // Other markers and intermediate bytes come only in the terminal's replies.
    if (sequence.marker || sequence.intermediate) return Terminal_Event{};
    if (sequence.final == 'M' && sequence.parameters == 3)  // urxvt's reports (mode 1015)
        return Pointer_Event(sequence.parameter[0] - 32, sequence.parameter[1] - 1, sequence.parameter[2] - 1,
                             MOUSE_RELEASE_ANY, buttons_held);
    std::uint8_t modifiers = static_cast<std::uint8_t>(
        Modifiers_Of(sequence.parameters >= 2 ? sequence.parameter[1] : 0) | extra_modifiers);
    switch (sequence.final) {
        case '~':
        case '^':
        case '$':
        case '@':
            if (sequence.final == '^') modifiers |= ctrl_held;
            if (sequence.final == '$') modifiers |= shift_held;
            if (sequence.final == '@') modifiers |= ctrl_held | shift_held;
            return Key_Event(Tilde_Key_Code(sequence.parameter[0], modifiers, family));
        case 'a':
        case 'b':
        case 'c':
        case 'd':  // rxvt's shifted arrows
            return Key_Event(Named_Key_Code(Arrow_Key(sequence.final), modifiers | shift_held));
        case 'Z':
            return Key_Event(Named_Key_Code("Tab", modifiers | shift_held));
        default: {
            const char* key = Letter_Key(sequence.final);
            return key ? Key_Event(Named_Key_Code(key, modifiers)) : Terminal_Event{};
        }
    }
}

// "ESC O" sequences: cursor and function keys in application mode, and
// the keypad.
Terminal_Event Ss3_Event(const Sequence& sequence, Code_Page code_page, std::uint8_t extra_modifiers) {
    if (sequence.marker || sequence.intermediate) return Terminal_Event{};
    const char final = sequence.final;
    const std::uint8_t modifiers = static_cast<std::uint8_t>(
        Modifiers_Of(sequence.parameters >= 1 ? sequence.parameter[sequence.parameters - 1] : 0) |
        extra_modifiers);
    if (final >= 'a' && final <= 'd')  // rxvt's Ctrl+arrows
        return Key_Event(Named_Key_Code(Arrow_Key(final), modifiers | ctrl_held));
    if (final == 'M') return Key_Event(Named_Key_Code("Enter", modifiers));
    if (final >= 'j' && final <= 'y') {
        static const char keypad[] = "*+,-./0123456789";
        return Character_Event(static_cast<char32_t>(keypad[final - 'j']), code_page);
    }
    const char* key = Letter_Key(final);
    return key ? Key_Event(Named_Key_Code(key, modifiers)) : Terminal_Event{};
}

// One UTF-8 character from bytes[at]; *used is its length (or the bytes
// that can be dropped when it is cut or bad).
Utf8_Read Read_Utf8(const std::uint8_t* bytes, std::size_t count, std::size_t at, char32_t* character,
                    std::size_t* used) {
    return Utf8_Read_Character(reinterpret_cast<const char*>(bytes + at), count - at, character, used);
}

// The older mouse reports: "ESC [ M" and three values, each 32 more than
// the button code and the 1-based column and row; one byte each, or UTF-8
// (mode 1005). at is the index of the first value.
std::size_t Decode_Old_Mouse(const std::uint8_t* bytes, std::size_t count, std::size_t at,
                             bool more_may_follow, const Key_Reading& reading, std::uint8_t buttons_held,
                             Terminal_Event* event) {
    int values[3];
    std::size_t end = at;
    for (int& value : values) {
        if (end >= count) {
            if (more_may_follow) return 0;
            *event = Terminal_Event{};
            return end;
        }
        char32_t character = bytes[end];
        std::size_t used = 1;
        if (reading.mouse_utf8) {
            Utf8_Read read = Read_Utf8(bytes, count, end, &character, &used);
            if (read == Utf8_Read::CUT && more_may_follow) return 0;
            if (read != Utf8_Read::DONE) {
                *event = Terminal_Event{};
                return end + used;
            }
        }
        value = static_cast<int>(character) - 32;
        end += used;
    }
    *event = Pointer_Event(values[0], values[1] - 1, values[2] - 1, MOUSE_RELEASE_ANY, buttons_held);
    return end;
}

// A sequence after "ESC [" or "ESC O" whose parameters start at at.
// extra_modifiers are held on top of the sequence's own.
std::size_t Decode_Sequence(const std::uint8_t* bytes, std::size_t count, std::size_t at,
                            bool more_may_follow, const Key_Reading& reading, std::uint8_t extra_modifiers,
                            std::uint8_t buttons_held, Terminal_Event* event) {
    const bool csi = bytes[at - 1] == '[';
    if (csi && at < count && bytes[at] == 'M')
        return Decode_Old_Mouse(bytes, count, at + 1, more_may_follow, reading, buttons_held, event);
    if (csi && at < count && bytes[at] == '[') {
        // The Linux console: ESC [ [ A .. E are F1 .. F5.
        if (at + 1 >= count) {
            if (more_may_follow) return 0;
            *event = Terminal_Event{};
            return at + 1;
        }
        const std::uint8_t final = bytes[at + 1];
        *event = final >= 'A' && final <= 'E' ? Key_Event(Function_Key_Code(final - 'A' + 1, extra_modifiers))
                                              : Terminal_Event{};
        return final >= 0x20 && final <= 0x7E ? at + 2 : at + 1;
    }
    Sequence sequence;
    std::size_t end = 0;
    Sequence_Read read =
        Read_Sequence(bytes, count, at, csi && reading.family == FAMILY_RXVT, &sequence, &end);
    if (read == INCOMPLETE && more_may_follow) return 0;
    if (read != COMPLETE || sequence.malformed) {
        // Dropped whole, so that its pieces are not taken for keys.
        *event = Terminal_Event{};
        return end;
    }
    *event = csi ? Csi_Event(sequence, reading.family, extra_modifiers, buttons_held)
                 : Ss3_Event(sequence, reading.code_page, extra_modifiers);
    return end;
}

// Input that starts with Escape: the key alone, Alt with a character, a
// sequence, or Alt with a sequence (one more Escape before it).
std::size_t Decode_Escape(const std::uint8_t* bytes, std::size_t count, bool more_may_follow,
                          const Key_Reading& reading, std::uint8_t buttons_held, Terminal_Event* event) {
    const Terminal_Event escape = Key_Event(Named_Key_Code("Esc", 0));
    if (count == 1) {
        if (more_may_follow) return 0;
        *event = escape;
        return 1;
    }
    const std::uint8_t next = bytes[1];
    if (next == '[' || next == 'O') {
        if (count == 2 && !more_may_follow) {
            *event = Key_Event(Alt_Code_Of(next));  // Alt+[ and Alt+O
            return 2;
        }
        return Decode_Sequence(bytes, count, 2, more_may_follow, reading, 0, buttons_held, event);
    }
    if (next == escape_byte) {
        // Escape and a key sequence: Alt with that key (rxvt, and xterm
        // without its modifier numbers).
        if (count == 2) {
            if (more_may_follow) return 0;
            *event = escape;
            return 1;
        }
        if (bytes[2] == '[' || bytes[2] == 'O') {
            if (count == 3 && more_may_follow) return 0;
            if (count > 3) {
                std::size_t used =
                    Decode_Sequence(bytes, count, 3, more_may_follow, reading, alt_held, buttons_held, event);
                if (used == 0) return 0;
                if (event->kind == Terminal_Event::KEY) return used;
            }
        }
        *event = escape;  // two Escapes are two presses of the key
        return 1;
    }
    std::uint16_t code = next < 0x80 ? Alt_Code_Of(next) : 0;
    if (code == 0) {
        // No Alt code for it: Escape and the character on its own.
        *event = escape;
        return 1;
    }
    *event = Key_Event(code);
    return 2;
}

}  // namespace

std::uint16_t Key_Code_Of(const char* key) {
    constexpr char shift_prefix[] = "Shift+";
    constexpr std::size_t prefix_length = sizeof shift_prefix - 1;
    if (std::strncmp(key, shift_prefix, prefix_length) == 0)
        return Named_Key_Code(key + prefix_length, shift_held);
    return Named_Key_Code(key, 0);
}

bool Describe_Key(const char* key, const std::string& bytes, Described_Key* described) {
    // Only sequences: a description whose Left is Ctrl+H must not take the
    // Backspace key.
    if (bytes.size() < 2 || bytes[0] != static_cast<char>(escape_byte) ||
        bytes.size() > sizeof described->bytes)
        return false;
    *described = Described_Key{};
    std::memcpy(described->bytes, bytes.data(), bytes.size());
    described->length = static_cast<std::uint8_t>(bytes.size());
    described->code = Key_Code_Of(key);
    return described->code != 0;
}

Terminal_Family Family_Of_Terminal(const char* term) {
    if (!term) return FAMILY_XTERM;
    if (std::strncmp(term, "rxvt", 4) == 0) return FAMILY_RXVT;
    if (std::strncmp(term, "linux", 5) == 0) return FAMILY_LINUX;
    return FAMILY_XTERM;
}

std::size_t Decode_Terminal_Bytes(const std::uint8_t* bytes, std::size_t count, bool more_may_follow,
                                  const Key_Reading& reading, std::uint8_t buttons_held,
                                  Terminal_Event* event) {
    *event = Terminal_Event{};
    if (count == 0) return 0;
    const std::uint8_t first = bytes[0];
    if (first == escape_byte) {
        const Described_Key* longest = nullptr;
        for (std::size_t i = 0; i < reading.described_count; ++i) {
            const Described_Key& key = reading.described[i];
            if (key.length <= count && std::memcmp(key.bytes, bytes, key.length) == 0 &&
                (!longest || key.length > longest->length))
                longest = &key;
        }
        if (longest) {
            *event = Key_Event(longest->code);
            return longest->length;
        }
        return Decode_Escape(bytes, count, more_may_follow, reading, buttons_held, event);
    }
    if (first < 0x80) {
        *event = Character_Event(first, reading.code_page);
        return 1;
    }
    if (!reading.utf8) {
        char32_t character = reading.high_bytes ? reading.high_bytes[first - 0x80] : 0;
        if (character) *event = Character_Event(character, reading.code_page);
        return 1;
    }
    char32_t character = 0;
    std::size_t used = 1;
    Utf8_Read read = Read_Utf8(bytes, count, 0, &character, &used);
    if (read == Utf8_Read::CUT && more_may_follow) return 0;
    if (read == Utf8_Read::DONE) *event = Character_Event(character, reading.code_page);
    return used;
}
