// The backdrop, the header with the clock, the footer of function keys, the
// inactivity timer and the screen saver. Owned by screen/background.cpp.
#pragma once

#include <cstdint>

// The value of current_minute that no clock reading gives: the clock is
// drawn again at the next poll.
constexpr std::uint8_t no_minute = 61;

// ---- globals owned by screen/background.cpp
extern std::uint8_t current_minute;  // no_minute: redraw the clock at the next poll
extern std::uint16_t clock_place;
extern std::uint8_t selected_fn;  // highlighted footer entry 1-10, 0 none

void Display_Backdrop();
void Display_Header();
void Display_Footer();
void Update_Time();
// Draws the clock of the present minute again (after the header was drawn
// anew within the same minute), without counting the minute for the timer.
void Show_Clock();
void Select_Fn(std::uint8_t column);
void Unselect_Fn();
void Screen_Saver();

void Reset_Background();
