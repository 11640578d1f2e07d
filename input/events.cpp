// Keys, the mouse and the inactivity timer become one event at a time in
// the global event. The program polls: every waiting loop goes through
// Wait_For_Event, whose key test is where the machine may sleep.
#include "input/events.h"

#include "input/navigation.h"
#include "platform/platform.h"
#include "screen/background.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/tree.h"

Event event{event_none, 0};
std::uint8_t last_x = 0, last_y = 0, last_button = 0;

namespace {

constexpr std::uint8_t first_hot_key_slot = 11;

// Scan codes of the keys with a meaning of their own.
constexpr std::uint8_t scan_home = 0x47;
constexpr std::uint8_t scan_up = 0x48;
constexpr std::uint8_t scan_page_up = 0x49;
constexpr std::uint8_t scan_left = 0x4B;
constexpr std::uint8_t scan_end = 0x4F;
constexpr std::uint8_t scan_down = 0x50;
constexpr std::uint8_t scan_page_down = 0x51;
constexpr std::uint8_t scan_delete = 0x53;
constexpr std::uint8_t scan_f1 = 0x3B;
constexpr std::uint8_t scan_f10 = 0x44;

constexpr std::uint8_t char_backspace = 0x08;
constexpr std::uint8_t char_enter = 0x0D;
constexpr std::uint8_t char_escape = 0x1B;

void Set_Event(std::uint16_t type, std::uint8_t key) {
    event.type = type;
    event.key = key;
}

// Slots 11 up to hot_keys - 1 hold the hot keys; empty slots (a "key"
// directive without lines) are passed over.
int Hot_Key_End() { return hot_keys < special_slots ? hot_keys : special_slots; }

// The first hot key declared with character code 0 and this scan code.
void Find_Scan_Hot_Key(std::uint8_t scan_code) {
    event.type = event_none;
    for (int slot = first_hot_key_slot; slot < Hot_Key_End(); ++slot) {
        const Item* item = special_item[slot];
        if (item && item->number == 0 && item->title_length == scan_code) {
            Set_Event(event_run_special_item, static_cast<std::uint8_t>(slot));
            return;
        }
    }
}

// The first hot key with this character code; the scan code does not count.
// Without one the event stays a typed character.
void Find_Character_Hot_Key(std::uint8_t character) {
    for (int slot = first_hot_key_slot; slot < Hot_Key_End(); ++slot) {
        const Item* item = special_item[slot];
        if (item && item->number == character) {
            Set_Event(event_run_special_item, static_cast<std::uint8_t>(slot));
            return;
        }
    }
}

void Map_Scan_Code(std::uint8_t scan_code) {
    switch (scan_code) {
    case scan_home:
    case scan_page_up: event.type = event_first_item; return;
    case scan_up: event.type = event_previous_item; return;
    case scan_left:
    case scan_delete: Set_Event(event_close_top_window, 1); return;
    case scan_end:
    case scan_page_down: event.type = event_last_item; return;
    case scan_down: event.type = event_next_item; return;
    default: break;
    }
    if (scan_code >= scan_f1 && scan_code <= scan_f10) {
        auto n = static_cast<std::uint8_t>(scan_code - scan_f1 + 1);
        if (special_item[n])
            Set_Event(event_run_special_item, n);
        else
            event.type = event_none;
        return;
    }
    Find_Scan_Hot_Key(scan_code);
}

void Map_Character(std::uint8_t character) {
    switch (character) {
    case char_backspace: Set_Event(event_close_top_window, 1); return;
    case char_enter: event.type = event_run_item; return;
    case char_escape: Set_Event(event_close_windows, 1); return;
    default: Find_Character_Hot_Key(character); return;
    }
}

// Makes item the selection of the top window, to be run.
void Choose(Item* item) {
    current_item = item;
    if (win_index < window_slots) Win[win_index].item = item;
    Hand_Item_Cell();
    event.type = event_run_item;
}

// Quick select: "1" to "9" name items 1 to 9, "a" (folded) item 10 and so on,
// as the selection characters of the window show them.
void Quick_Select(std::uint8_t character) {
    int count = current_menu->item_count;
    int n = 0;
    if (character >= '1' && character <= '9' && character - '0' <= count)
        n = character - '0';
    else if (character >= 0x61 && character <= 0x7F && character <= count + 0x57)
        n = character - 0x57;
    if (n == 0) return;
    Item* item = Number_To_Item(static_cast<std::uint8_t>(n));
    if (Choosable(item)) Choose(item);
}

bool Begins_With(const Item* item, std::uint8_t folded) {
    return Choosable(item) && (static_cast<std::uint8_t>(item->title[0]) | 0x20) == folded;
}

// First letters: the search starts after the selection, wraps to the top and
// stops before the selection, so the selection itself never matches.
void First_Letter_Search(std::uint8_t folded) {
    Item* start = current_item;
    for (Item* item = start ? start->next_item : nullptr; item; item = item->next_item)
        if (Begins_With(item, folded)) {
            Set_Event(event_go_to_item, item->number);
            return;
        }
    for (Item* item = current_menu->first_item; item && item != start; item = item->next_item)
        if (Begins_With(item, folded)) {
            Set_Event(event_go_to_item, item->number);
            return;
        }
}

bool Is_Item_Row(int row) { return top + 2 < row && row < bottom; }

// Hover: the pointer on a choosable item row other than the selection
// selects it; leaving the item rows upwards or downwards selects the first
// or the last item. Returns the item number the click test goes on with.
std::uint8_t Hover(std::uint8_t x, std::uint8_t y, std::uint8_t r, int count) {
    if (!(left < x && x < right)) return r;
    if (r >= 1 && r <= count) {
        if ((!current_item || r != current_item->number) && Choosable(Number_To_Item(r)))
            Set_Event(event_go_to_item, r);
    } else if (Is_Item_Row(last_y)) {
        r = last_y > y ? 1 : static_cast<std::uint8_t>(count);
        if (Choosable(Number_To_Item(r))) Set_Event(event_go_to_item, r);
    }
    return r;
}

void Left_Click(std::uint8_t x, std::uint8_t y, std::uint8_t r, int count) {
    event.type = event_click;
    if (left < x && x < right && r >= 1 && r <= count) {
        Item* item = Number_To_Item(r);
        if (Choosable(item)) {
            Choose(item);
            return;
        }
    }
    if (selected_fn != 0) {
        Set_Event(event_run_special_item, selected_fn);
        return;
    }
    if (x < left || x > right || y > bottom || y < top) {
        std::uint8_t windows_above = Old_Window(x, y);
        if (windows_above != 0) Set_Event(event_close_windows, windows_above);
    }
}

// The key test of one pass. It may sleep only while the pass has nothing to
// report: once the mouse or the clock has raised an event, waiting for more
// input would hold that event back until the next input came (and let a
// later key overwrite it). A key already in the buffer still wins.
bool Key_Waiting_In_Pass() {
    return event.type == event_none ? Platform_Key_Waiting() : Platform_Key_Buffered();
}

}  // namespace

void Set_Up_Mouse() {
    Platform_Mouse_Reset();
    Set_Mouse_Ranges();
    Platform_Mouse_Set_Position(0, 0);
    Hide_Mouse();
}

void Set_Mouse_Ranges() {
    Platform_Mouse_Range_X(0, static_cast<std::uint16_t>(max_screen_x > 0 ? (max_screen_x - 1) * 8 : 0));
    Platform_Mouse_Range_Y(0, static_cast<std::uint16_t>(max_screen_y * 8));
}

// Polls mouse, clock and keyboard until one of them reports; a key read in
// the same pass as a mouse change wins. A new size of the screen, which the
// machine takes during the key test, is reported when nothing else is.
void Wait_For_Event() {
    Show_Mouse();
    event.type = event_none;
    while (event.type == event_none) {
        Update_Mouse();
        Update_Time();
        if (Key_Waiting_In_Pass()) Get_Key_Input();
        if (event.type == event_none && Screen_Resized()) Set_Event(event_screen_resized, 0);
    }
    Hide_Mouse();
}

// Pointer movements over items and new sizes of the screen do not end the
// pause; afterwards only a close or a special item is left for the caller.
void Pause_Until_Serious_Action() {
    do Wait_For_Event();
    while (event.type == event_go_to_item || event.type == event_screen_resized);
    if (event.type != event_run_special_item && event.type != event_close_windows) event.type = event_none;
}

void Get_Key_Input() {
    timer = timer_holder;
    std::uint8_t character = Platform_Read_Key();
    Set_Event(event_typed_character, character);
    if (character == 0)
        Map_Scan_Code(Platform_Read_Key());
    else
        Map_Character(character);
}

void Scan_For_Letter(std::uint8_t character) {
    if (character == ' ') {
        event.type = event_next_item;
        return;
    }
    if (!current_menu) return;
    auto folded = static_cast<std::uint8_t>(character | 0x20);
    if (quick_select)
        Quick_Select(folded);
    else
        First_Letter_Search(folded);
}

void Update_Mouse() {
    std::uint16_t position_x = 0, position_y = 0, buttons_word = 0;
    Platform_Mouse_State(&position_x, &position_y, &buttons_word);
    auto x = static_cast<std::uint8_t>(position_x / 8);
    auto y = static_cast<std::uint8_t>(position_y / 8);
    auto buttons = static_cast<std::uint8_t>(buttons_word);
    // The top-left cell is never handled: it is where the pointer starts,
    // and what a missing driver reports.
    if (x == 0 && y == 0) return;
    if (x == last_x && y == last_y && buttons == last_button) return;

    int count = current_menu ? current_menu->item_count : 0;
    auto r = static_cast<std::uint8_t>(y - top - 2);
    r = Hover(x, y, r, count);

    if (y == max_screen_y)
        Select_Fn(x);
    else if (selected_fn != 0)
        Unselect_Fn();

    if ((buttons & 1) && !(last_button & 1)) Left_Click(x, y, r, count);
    if ((buttons & 2) && !(last_button & 2)) Set_Event(event_close_windows, 1);

    timer = timer_holder;
    last_x = x;
    last_y = y;
    last_button = buttons;
    Show_Mouse();
}

void Reset_Events() {
    event = Event{event_none, 0};
    last_x = 0;
    last_y = 0;
    last_button = 0;
}
