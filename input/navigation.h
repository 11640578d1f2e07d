// Where the selection moves in the top window. Owned by input/navigation.cpp.
#pragma once

#include <cstdint>

struct Item;

Item* Home_Item();
Item* End_Item();
Item* Previous_Item();
Item* Next_Item();
Item* Number_To_Item(std::uint8_t n);

// For the event types 1 to 5 (previous, next, first, last, numbered item)
// moves the selection bar of the top window; false for any other type.
bool Move_Selection();
