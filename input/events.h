// Events: keys, the mouse and the inactivity timer become one event at a
// time in the global event. Owned by input/events.cpp.
#pragma once

#include <cstdint>

struct Event {
    std::uint16_t type;  // 0 none .. 11 special item
    std::uint8_t key;
};

// ---- globals owned by input/events.cpp
extern Event event;
extern std::uint8_t last_x, last_y, last_button;

void Set_Up_Mouse();
void Wait_For_Event();
void Pause_Until_Serious_Action();
void Update_Mouse();
void Get_Key_Input();
void Scan_For_Letter(std::uint8_t character);

void Reset_Events();
