// Text boxes, the error box and the display blocks drawn on the background.
// Owned by screen/boxes.cpp.
#pragma once

#include <cstdint>

// lines: ended by a null pointer. Returns 1 when the box is shown (it is
// then the top window), 0 when not (its error box has been shown).
std::uint16_t Display_Text_Box(const char* const* lines, std::uint8_t column, std::uint8_t row,
                               std::uint8_t palette_number);
void Error_Box(const char* first_line, const char* second_line);
void Display_Back_Boxes();
// As Display_Back_Boxes, but a block too large for the screen is left out
// without an error box: the screen was laid out again at a smaller size,
// and a box that waits for a key would stand in the way of every resize.
void Display_Back_Boxes_Quietly();

void Reset_Boxes();
