// Where the selection moves in the top window: the first, last, previous and
// next choosable item, and the item with a given number. Separators (items
// without lines) are passed over by all but the last.
#include "input/navigation.h"

#include "input/events.h"
#include "screen/windows.h"
#include "script/tree.h"

Item* Home_Item() {
    if (!current_menu) return nullptr;
    Item* item = current_menu->first_item;
    while (item && !Choosable(item)) item = item->next_item;
    return item;
}

// Walks from the selection to the end of the list and back to the last
// item with lines; the selection itself stops the walk at the latest.
Item* End_Item() {
    Item* item = current_item ? current_item : (current_menu ? current_menu->first_item : nullptr);
    if (!item) return nullptr;
    while (item->next_item) item = item->next_item;
    while (item && !Choosable(item)) item = item->previous_item;
    return item;
}

// Before the first choosable item the selection wraps to the bottom.
Item* Previous_Item() {
    Item* item = current_item ? current_item->previous_item : nullptr;
    while (item && !Choosable(item)) item = item->previous_item;
    return item ? item : End_Item();
}

// After the last choosable item the selection wraps to the top.
Item* Next_Item() {
    Item* item = current_item ? current_item->next_item : nullptr;
    while (item && !Choosable(item)) item = item->next_item;
    return item ? item : Home_Item();
}

// The item numbered n, choosable or not; the selection for a number that
// names no item of the menu.
Item* Number_To_Item(std::uint8_t n) {
    if (!current_menu || n == 0 || n > current_menu->item_count) return current_item;
    Item* item = current_item ? current_item : current_menu->first_item;
    if (!item) return current_item;
    while (item->number < n && item->next_item) item = item->next_item;
    while (item->number > n && item->previous_item) item = item->previous_item;
    return item;
}

bool Move_Selection() {
    switch (event.type) {
    case event_previous_item: Select(Previous_Item()); return true;
    case event_next_item: Select(Next_Item()); return true;
    case event_first_item: Select(Home_Item()); return true;
    case event_last_item: Select(End_Item()); return true;
    case event_go_to_item: Select(Number_To_Item(event.key)); return true;
    default: return false;
    }
}
