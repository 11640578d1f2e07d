// What the tests of this folder share: the keys a user presses, as the
// keyboard buffer gets them, and the test tree builder.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>

#include "input/events.h"
#include "platform/device.h"
#include "script/tree.h"
#include "tests/support/fixture.h"
#include "tests/support/tree_builder.h"

// A key as the BIOS gives it: a character code, or 0 and a scan code.
struct Test_Key {
    std::uint8_t character;
    std::uint8_t scan_code;
};

inline constexpr Test_Key key_enter{0x0D, 0x1C}, key_escape{0x1B, 0x01}, key_backspace{0x08, 0x0E},
    key_up{0, 0x48}, key_down{0, 0x50}, key_left{0, 0x4B}, key_right{0, 0x4D}, key_home{0, 0x47},
    key_end{0, 0x4F}, key_delete{0, 0x53}, key_insert{0, 0x52};
inline constexpr Test_Key Function_Key(int n) { return {0, static_cast<std::uint8_t>(0x3A + n)}; }

inline void Press(Test_Key key) { Fake_Key(key.character, key.scan_code); }
inline void Press(std::initializer_list<Test_Key> keys) {
    for (Test_Key key : keys) Press(key);
}
// Each character of the text as a key.
inline void Type(const std::string& text) {
    for (char c : text) Fake_Key(static_cast<std::uint8_t>(c));
}

// The pointer rests on a backdrop cell away from every window, with no
// button down, as the last poll saw it; no event is left.
inline void Park_Pointer() {
    Reset_Events();
    Machine_Mouse_Cell(75, 22, 0);
    Update_Mouse();
    event = {event_none, 0};
}

