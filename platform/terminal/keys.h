// What the terminal sends, turned into what the PC keyboard and mouse
// driver would have reported: BIOS keys (character code and scan code) and
// pointer cells with the buttons held. One function reads the raw bytes;
// the terminal's family says how the sequences that differ between
// terminals are meant. Owned by platform/terminal/keys.cpp; nothing here
// needs a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

// Terminals whose function keys differ. xterm's family also holds VTE,
// tmux and screen: F11 and F12 are ESC [ 23 ~ and ESC [ 24 ~, modified
// keys carry an xterm modifier number. rxvt and the Linux console send
// Shift+F1 to Shift+F10 as ESC [ 23 ~ to ESC [ 34 ~; rxvt also ends
// modified keys with $ (Shift), ^ (Ctrl) and @ (both).
enum Terminal_Family : std::uint8_t { FAMILY_XTERM, FAMILY_RXVT, FAMILY_LINUX };

// The family of a terminal kind, by its name (TERM).
Terminal_Family Family_Of_Terminal(const char* term);

// A key as the terminal's description says the terminal sends it, read
// before the forms the decoder knows itself (the QNX console sends Delete
// as ESC [ P, which is F1 elsewhere, and F5 as ESC O T).
struct Described_Key {
    char bytes[16];
    std::uint8_t length;
    std::uint16_t code;  // scan code * 256 + character code
};

// How the bytes are to be read.
struct Key_Reading {
    Terminal_Family family;
    Code_Page code_page;  // typed characters become bytes of this code page
    bool utf8;            // characters arrive as UTF-8, else one byte each
    // Without UTF-8: the character of each byte 80h-FFh in the locale
    // (0 where it has none); nullptr when bytes from 80h up mean nothing.
    const char32_t* high_bytes;
    bool mouse_utf8;                 // mouse reports ESC [ M carry UTF-8 coordinates (mode 1005)
    const Described_Key* described;  // the description's own keys, or nullptr
    std::size_t described_count;
};

// The BIOS code of a key without modifiers, by its name ("Up", "Del",
// "F1"), or with Shift ("Shift+Tab"); 0 for a name that is no key.
std::uint16_t Key_Code_Of(const char* key);

// A key of the description, when its bytes start with Escape and fit;
// false otherwise.
bool Describe_Key(const char* key, const std::string& bytes, Described_Key* described);

// What a piece of input means to the machine.
struct Terminal_Event {
    enum Kind : std::uint8_t { NOTHING, KEY, MOUSE } kind;
    std::uint8_t char_code, scan_code;  // KEY
    std::uint8_t column, row,
        buttons;  // MOUSE: the cell, and the buttons held after it (bit 0 left, bit 1 right)
};

// The longest sequence the decoder waits for; longer ones are dropped.
constexpr std::size_t longest_key_sequence = 48;

// Decodes the bytes at the front into one event and returns how many it
// used (at least one), or 0 when the bytes end inside a sequence and
// more_may_follow says the rest may still come. Sequences that mean no
// key (terminal replies, focus reports, unknown keys) are used up whole
// and give NOTHING. buttons_held are the mouse buttons held before.
std::size_t Decode_Terminal_Bytes(const std::uint8_t* bytes, std::size_t count, bool more_may_follow,
                                  const Key_Reading& reading, std::uint8_t buttons_held,
                                  Terminal_Event* event);
