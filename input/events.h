// Events: keys, the mouse and the inactivity timer become one event at a
// time in the global event. Owned by input/events.cpp.
#pragma once

#include <cstdint>

struct Event {
    std::uint16_t type;  // one of the event types below
    std::uint8_t key;    // its argument, meaning by type
};

// Event types. The key of each is noted where it carries one.
constexpr std::uint8_t event_none = 0;
constexpr std::uint8_t event_previous_item = 1;
constexpr std::uint8_t event_next_item = 2;
constexpr std::uint8_t event_first_item = 3;
constexpr std::uint8_t event_last_item = 4;
constexpr std::uint8_t event_go_to_item = 5;         // key: the item number
constexpr std::uint8_t event_close_top_window = 6;   // key: 1
constexpr std::uint8_t event_close_windows = 7;      // key: how many windows to close
constexpr std::uint8_t event_typed_character = 8;    // key: the character code
constexpr std::uint8_t event_click = 9;              // a click without meaning
constexpr std::uint8_t event_run_item = 10;
constexpr std::uint8_t event_run_special_item = 11;  // key: the slot of special_item
// The screen has changed size (no key): the main loop lays the screen out
// again; every other wait goes on as before, and the screen is laid out
// again once the main loop has it back.
constexpr std::uint8_t event_screen_resized = 12;

// How the last item run from a window was chosen (the window's chosen_via):
// its own selected item, or the special item of slot n as
// chosen_via_special_item + n. The values travel in the hand-off batch file.
constexpr std::uint8_t chosen_via_own_item = 10;
constexpr std::uint8_t chosen_via_special_item = 11;

// ---- globals owned by input/events.cpp
extern Event event;
extern std::uint8_t last_x, last_y, last_button;

void Set_Up_Mouse();
// The pointer's ranges for the screen as it is now (a cell is 8 units).
void Set_Mouse_Ranges();
void Wait_For_Event();
// Waits past moves of the selection and resizes; the event is kept only
// when it runs a special item or closes windows.
void Pause_Until_Serious_Action();
void Update_Mouse();
void Get_Key_Input();
void Scan_For_Letter(std::uint8_t character);

void Reset_Events();
