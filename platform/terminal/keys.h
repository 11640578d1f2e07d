// What the terminal sends, turned into what the PC keyboard and mouse
// driver would have reported: BIOS keys (character code and scan code) and
// pointer cells with the buttons held. Curses hands over characters, key
// codes (by their curses name) and mouse events; escape sequences that
// curses does not know arrive as plain characters and are decoded here.
// Owned by platform/terminal/keys.cpp; nothing here needs a terminal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// One piece of input as curses hands it over.
struct Terminal_Input {
    enum Kind : std::uint8_t { CHARACTER, KEY, MOUSE } kind;
    char32_t character;         // CHARACTER: a Unicode character
    char name[20];              // KEY: the curses key name ("KEY_UP", "KEY_F(13)", "kLFT5")
    int column, row;            // MOUSE: the cell, counted from 0
    std::uint64_t mouse_state;  // MOUSE: the curses button state bits
};

// What a piece of input means to the machine.
struct Terminal_Event {
    enum Kind : std::uint8_t { NOTHING, KEY, MOUSE } kind;
    std::uint8_t char_code, scan_code;  // KEY
    std::uint8_t column, row,
        buttons;  // MOUSE: the cell, and the buttons held after it (bit 0 left, bit 1 right)
};

// Decodes the input at the front of the list into one event and returns
// how many pieces it used (at least one), or 0 when the list ends inside a
// sequence and more_may_follow says the rest may still come. buttons_held
// are the mouse buttons held before this input.
std::size_t Decode_Terminal_Input(const Terminal_Input* input, std::size_t count, bool more_may_follow,
                                  Code_Page code_page, std::uint8_t buttons_held, Terminal_Event* event);

// Curses reports a press and release that arrive together as one click;
// the program must see the press first. Gives the state bits as one or
// two events (press, then release); returns how many.
int Split_Mouse_Clicks(std::uint64_t mouse_state, std::uint64_t states[2]);
