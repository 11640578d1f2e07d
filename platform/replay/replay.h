// What the replay device lends the recorder (platform/record.cpp): the
// replay line of a key, from the same key names the device reads.
#pragma once

#include <cstdint>
#include <string>

// The text that gives this key in a replay, as the program reads it (its
// character, or the scan code of a key without one): with typed set, a
// character for a "type" line (UTF-8); else a name for a "key" line.
// False for a key that no line gives.
bool Replay_Key_Text(std::uint8_t char_code, std::uint8_t scan_code, std::string* text, bool* typed);
