// Where the selection moves in the top window. Owned by input/navigation.cpp.
#pragma once

#include <cstdint>

struct Item;

Item* Home_Item();
Item* End_Item();
Item* Previous_Item();
Item* Next_Item();
Item* Number_To_Item(std::uint8_t n);

// For the events previous, next, first, last and go to item, moves the
// selection bar of the top window; false for any other event.
bool Move_Selection();
