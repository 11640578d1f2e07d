// Events: keys, the mouse and the inactivity timer become one event at a
// time in the global event. Owned by input/events.cpp.
#pragma once

#include <cstdint>

struct Event {
    std::uint16_t type;  // 0 none .. 11 special item, 12 the screen changed size
    std::uint8_t key;
};

// The screen has changed size (the key is not used): the main loop lays
// the screen out again; every other wait goes on as before, and the
// screen is laid out again once the main loop has it back.
constexpr std::uint16_t event_resized = 12;

// ---- globals owned by input/events.cpp
extern Event event;
extern std::uint8_t last_x, last_y, last_button;

void Set_Up_Mouse();
// The pointer's ranges for the screen as it is now (a cell is 8 units).
void Set_Mouse_Ranges();
void Wait_For_Event();
void Pause_Until_Serious_Action();
void Update_Mouse();
void Get_Key_Input();
void Scan_For_Letter(std::uint8_t character);

void Reset_Events();
