// The screen follows the terminal: at a new size the background is built
// again and the windows of the stack are placed again, each with its
// selection, as a re-entry places them; a terminal too small for the first
// menu is told so and waited for.
#include "screen/relayout.h"

#include <cstdio>
#include <cstring>

#include "core/messages.h"
#include "input/events.h"
#include "platform/platform.h"
#include "screen/background.h"
#include "screen/boxes.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/tree.h"

namespace {

constexpr std::uint8_t char_escape = 0x1B;
constexpr std::uint8_t at_least_sign = 0xF2;  // ≥
constexpr int notice_lines = 4;
constexpr std::size_t notice_room = 140;

// Windows taken off the stack because the screen became too small for
// them, bottom first; a later re-layout puts them back.
Window held[window_slots];
int held_count = 0;

// One line of the notice, centred on its row with a blank on each side,
// cut at the screen's edge.
void Draw_Notice_Line(int row, const char* text, std::uint8_t attribute) {
    char padded[notice_room + 2];
    std::snprintf(padded, sizeof padded, " %s ", text);
    int length = static_cast<int>(std::strlen(padded));
    int column = length < max_screen_x ? (max_screen_x - length) / 2 : 0;
    for (int i = 0; i < length && column + i < max_screen_x; ++i)
        Draw(static_cast<std::uint8_t>(column + i), static_cast<std::uint8_t>(row),
             static_cast<std::uint8_t>(padded[i]), attribute);
}

// The backdrop with the reasons the menu cannot be shown, the size it
// needs and the way out.
void Show_Too_Small(const Menu* menu) {
    int columns = 0, rows_needed = 0;
    Screen_For_Menu(menu, &columns, &rows_needed);
    char size[notice_room];
    std::snprintf(size, sizeof size, "%c %d x %d", static_cast<char>(at_least_sign), columns, rows_needed);
    const char* lines[notice_lines] = {message[message_unable_to_display_menu], message[message_menu_too_large], size,
                                       message[message_or_escape_to_exit]};
    Fill_Screen(backdrop_char, backdrop_color);
    const Palette& p = Palette_Of(error_palette);
    std::uint8_t attribute = Attribute_Of(p.background, p.text_color);
    int rows = max_screen_y + 1;
    int first = rows > notice_lines ? (rows - notice_lines) / 2 : 0;
    for (int k = 0; k < notice_lines && first + k < rows; ++k) Draw_Notice_Line(first + k, lines[k], attribute);
}

// Waits for the next change of the screen's size. Keys are read and
// dropped, but Escape gives up: the first menu cannot be shown.
void Wait_For_New_Size() {
    for (;;) {
        // The mouse is polled as in every wait, so that the key test may sleep.
        std::uint16_t x = 0, y = 0, buttons = 0;
        Platform_Mouse_State(&x, &y, &buttons);
        if (Platform_Key_Waiting()) {
            std::uint8_t character = Platform_Read_Key();
            if (character == 0)
                Platform_Read_Key();
            else if (character == char_escape)
                Critical_Error(message_unable_to_display_script);
        }
        if (Platform_Screen_Resized()) return;
    }
}

// The background in the start-up order. The clock is drawn again within
// the minute; a display block too large for the new size is left out.
void Rebuild_Background() {
    std::uint8_t hour = 0, minute = 0;
    Platform_Time_Of_Day(&hour, &minute);
    current_minute = minute;
    Display_Backdrop();
    Display_Header();
    Show_Clock();
    Display_Footer();
    Display_Back_Boxes_Quietly();
}

// The windows to lay out, bottom first: those of the stack, their saved
// areas dropped (the screen is rebuilt from the backdrop up), then those
// held back before. Returns how many.
int Take_Windows(Window (&order)[window_slots]) {
    int count = 0;
    if (win_index != empty_stack && win_index < window_slots)
        for (int k = 0; k <= win_index; ++k) {
            Release_Screen(Win[k].saved_area);
            Win[k].saved_area = nullptr;
            order[count++] = Win[k];
        }
    for (int k = 0; k < held_count && count < window_slots; ++k) order[count++] = held[k];
    held_count = 0;
    return count;
}

// Opens the windows again from the bottom, each with its item marked and
// its way of choosing, until one no longer fits. Returns how many opened.
int Place_Windows(const Window (&order)[window_slots], int count) {
    int placed = 0;
    for (; placed < count; ++placed) {
        const Window& window = order[placed];
        if (!window.menu || !Menu_Fits(window.menu) || !Windowfy_Menu(window.menu)) break;
        Win[win_index].item = current_item = window.item;
        Win[win_index].chosen_via = window.chosen_via;
        Display_Menu(current_item);
    }
    return placed;
}

}  // namespace

void Wait_For_Room(const Menu* menu) {
    while (menu && !Menu_Fits(menu)) {
        Show_Too_Small(menu);
        Wait_For_New_Size();
        Read_Screen_Size();
        Set_Mouse_Ranges();
    }
}

void Lay_Out_Again() {
    resize_pending = 0;
    Read_Screen_Size();
    Set_Mouse_Ranges();
    Window order[window_slots];
    int count = Take_Windows(order);
    if (count == 0) return;

    shadow = 0;
    Wait_For_Room(order[0].menu);
    // The stack is built again from empty, as at start-up.
    win_index = empty_stack;
    Rebuild_Background();
    int placed = Place_Windows(order, count);
    if (placed == 0) Critical_Error(message_unable_to_display_script);
    for (int k = placed; k < count; ++k) held[held_count++] = order[k];
    shadow = draw_shadow;
    Size_Shadow_Buffer();
    current_item = Win[win_index].item;
}

void Forget_Held_Windows() { held_count = 0; }

void Reset_Relayout() { held_count = 0; }
