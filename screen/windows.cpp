// Menu windows and the window stack: sizing and placing a menu's window,
// drawing it as the top window or a lower one, the selection bar, the one
// shadow on the screen, and taking windows off the stack.
#include "screen/windows.h"

#include <cstdlib>

#include "core/messages.h"
#include "input/events.h"
#include "input/navigation.h"
#include "platform/platform.h"
#include "screen/background.h"
#include "screen/boxes.h"
#include "screen/video.h"
#include "script/tree.h"

Window Win[window_slots];
std::uint8_t win_index = empty_stack;
std::uint8_t* shad_buf = nullptr;

namespace {

constexpr std::uint8_t last_menu_slot = 9;

const Palette& Menu_Palette() { return Palette_Of(current_menu ? current_menu->palette_number : 0); }

// Shown when a menu cannot be opened; the stack stays as it was.
void Menu_Error(int reason) { Error_Box(message[message_unable_to_display_menu], message[reason]); }

// Keeps the window that was on top working: its item becomes current.
void Keep_Top_Item() {
    if (win_index != empty_stack) current_item = Win[win_index].item;
}

// Draws columns from..to of a row: fill, then text (at most length bytes,
// never past to) starting at from + pad, then fill again. Each cell once.
void Draw_Padded(std::uint8_t row, int from, int to, int pad, const char* text, int length, std::uint8_t fill,
                 std::uint8_t fill_attribute, std::uint8_t text_attribute) {
    int text_from = from + pad;
    int column = from;
    for (; column < text_from && column <= to; ++column)
        Draw(static_cast<std::uint8_t>(column), row, fill, fill_attribute);
    for (int i = 0; text && i < length && text[i] && column <= to; ++i, ++column)
        Draw(static_cast<std::uint8_t>(column), row, static_cast<std::uint8_t>(text[i]), text_attribute);
    for (; column <= to; ++column) Draw(static_cast<std::uint8_t>(column), row, fill, fill_attribute);
}

void Draw_Rule_Row(std::uint8_t row, std::uint8_t first, std::uint8_t middle, std::uint8_t last,
                   std::uint8_t attribute) {
    Draw(left, row, first, attribute);
    for (int column = left + 1; column < right; ++column)
        Draw(static_cast<std::uint8_t>(column), row, middle, attribute);
    Draw(right, row, last, attribute);
}

// The character before an item's title with quick select on: 1-9, then A on.
std::uint8_t Selection_Character(std::uint8_t number) {
    return static_cast<std::uint8_t>(number < 10 ? number + 48 : number + 55);
}

void Draw_Item_Row(std::uint8_t row, const Item* item, std::uint8_t frame, std::uint8_t inside) {
    if (!Choosable(item)) {
        int pad = (width - item->title_length) / 2;
        Draw(left, row, 0xC7, frame);
        Draw_Padded(row, left + 1, right - 1, pad, item->title, item->title_length, 0xC4, frame, frame);
        Draw(right, row, 0xB6, frame);
        return;
    }
    Draw(left, row, 0xBA, frame);
    int column = left + 1;
    if (column < right) Draw(static_cast<std::uint8_t>(column++), row, ' ', inside);
    if (quick_select) {
        const std::uint8_t prefix[3] = {Selection_Character(item->number), ')', ' '};
        for (std::uint8_t character : prefix)
            if (column < right) Draw(static_cast<std::uint8_t>(column++), row, character, inside);
    }
    if (column < right)
        Draw_Padded(row, column, right - 1, 0, item->title, item->title_length, ' ', inside, inside);
    Draw(right, row, 0xBA, frame);
}

// The row of an item in a window whose frame's top row is window_top:
// below the title and its rule.
int Row_In_Window(int window_top, const Item* item) { return window_top + item->number + 2; }

// The row of an item of the current window, or 0 when it lies outside the
// window's item rows.
std::uint8_t Item_Row(const Item* item) {
    if (!item) return 0;
    int row = Row_In_Window(top, item);
    if (row <= top + 2 || row >= bottom) return 0;
    return static_cast<std::uint8_t>(row);
}

void Paint_Row(std::uint8_t row, std::uint8_t attribute) {
    for (int column = left + 1; column < right; ++column)
        Put_Color(static_cast<std::uint8_t>(column), row, attribute);
}

// Rows the screen needs beyond a window frame's height: the header's three,
// the footer's one and the row that makes an index a count; columns beyond
// its width: the shadow's and the one that makes an index a count.
constexpr int rows_beside_window = 5;
constexpr int columns_beside_window = 2;

bool Window_Fits(int wide, int tall) {
    return tall + rows_beside_window <= max_screen_y + 1 && wide + columns_beside_window <= max_screen_x;
}

std::size_t Shadow_Room() { return static_cast<std::size_t>(max_screen_x) + max_screen_y; }

// Visits the shadow's cells in their fixed order with their shad_buf
// indexes; cells past the screen's edge (a box at the last column) are
// skipped, so the shadow is cut off there.
template <typename Visit>
void For_Shadow_Cells(Visit visit) {
    if (!shad_buf) return;
    int below = bottom + 1;
    for (int i = width + 1; i >= 1; --i) {
        int column = left + i;
        if (column < max_screen_x && below <= max_screen_y && static_cast<std::size_t>(i) < Shadow_Room())
            visit(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(below),
                  static_cast<std::size_t>(i));
    }
    int beside = right + 1;
    for (int i = height; i >= 1; --i) {
        int row = top + i;
        std::size_t index = static_cast<std::size_t>(max_screen_x) + static_cast<std::size_t>(i);
        if (beside < max_screen_x && row <= max_screen_y && index < Shadow_Room())
            visit(static_cast<std::uint8_t>(beside), static_cast<std::uint8_t>(row), index);
    }
}

}  // namespace

void Load_Window_Globals(std::uint8_t slot) {
    if (slot >= window_slots) return;
    const Window& w = Win[slot];
    current_menu = w.menu;
    current_item = w.item;
    top = w.top;
    bottom = w.bottom;
    left = w.left;
    right = w.right;
    width = w.width;
    height = w.height;
    Hand_Item_Cell();
}

void Measure_Menu(const Menu* menu, int* wide, int* tall) {
    // Measured without wrapping, so a huge menu is too large rather than small.
    *tall = menu->item_count + 3;
    *wide = menu->label_length + 3;
    for (const Item* item = menu->first_item; item; item = item->next_item) {
        int need = item->title_length + (quick_select && Choosable(item) ? 6 : 3);
        if (need > *wide) *wide = need;
    }
}

void Screen_For_Menu(const Menu* menu, int* columns, int* rows) {
    Measure_Menu(menu, columns, rows);
    *columns += columns_beside_window;
    *rows += rows_beside_window;
}

bool Menu_Fits(const Menu* menu) {
    int wide = 0, tall = 0;
    Measure_Menu(menu, &wide, &tall);
    return Window_Fits(wide, tall);
}

void Size_Shadow_Buffer() {
    std::free(shad_buf);
    shad_buf = nullptr;
    if (!shadow) return;
    // Without room for the shadow buffer the windows go without shadows.
    shad_buf = static_cast<std::uint8_t*>(std::calloc(Shadow_Room(), 1));
    if (!shad_buf) shadow = 0;
}

std::uint16_t Windowfy_Menu(Menu* menu) {
    if (!menu) {
        Keep_Top_Item();
        return 0;
    }
    if (win_index == last_menu_slot) {
        Menu_Error(message_too_many_windows);
        Keep_Top_Item();
        return 0;
    }
    win_index = static_cast<std::uint8_t>(win_index + 1);
    current_menu = menu;

    int wide = 0, tall = 0;
    Measure_Menu(menu, &wide, &tall);
    if (!Window_Fits(wide, tall)) {
        Last_Window_Globals();
        Menu_Error(message_menu_too_large);
        return 0;
    }
    height = static_cast<std::uint8_t>(tall);
    width = static_cast<std::uint8_t>(wide);

    int column = menu->x;
    int row = menu->y;
    if (menu->x == centred) column = (max_screen_x - width) / 2;
    if (menu->y == centred) {
        row = (max_screen_y - height) / 2;
    } else if (cascade && menu->x == Win[0].left && menu->y == Win[0].top) {
        column = static_cast<std::uint8_t>(Win[0].left + win_index * cascade_x);
        row = static_cast<std::uint8_t>(Win[0].top + win_index * cascade_y);
    }
    if (row < 3) row = 3;
    // The last column stays free for the shadow, the last row for the footer.
    if (column + width >= max_screen_x - 1) column = max_screen_x - 2 - width;
    if (row + height > max_screen_y - 1) row = max_screen_y - 1 - height;
    left = static_cast<std::uint8_t>(column);
    right = static_cast<std::uint8_t>(column + width);
    top = static_cast<std::uint8_t>(row);
    bottom = static_cast<std::uint8_t>(row + height);

    current_item = Home_Item();
    if (!current_item) {
        Last_Window_Globals();
        Menu_Error(message_no_choosable_options);
        return 0;
    }
    Fill_Top_Slot(menu, current_item, win_index != 0 ? Store_Screen() : nullptr);
    return 1;
}

void Display_Menu(Item* chosen) {
    if (!current_menu) return;
    const Palette& p = Menu_Palette();
    std::uint8_t item_attribute = Attribute_Of(p.background, p.text_color);
    std::uint8_t title_attribute = Attribute_Of(p.background, p.title_color);
    std::uint8_t chosen_attribute = Attribute_Of(p.background, p.frame_color);
    std::uint8_t frame;
    if (!chosen) {
        if (shadow) Display_Shadow();
        frame = Attribute_Of(p.background, p.frame_color);
        last_x = 0;
    } else {
        if (shadow) Remove_Shadow();
        frame = Attribute_Of(p.background, p.back_frame_color);
    }

    Draw_Rule_Row(top, 0xC9, 0xCD, 0xBB, frame);
    if (top + 1 < bottom) {
        auto row = static_cast<std::uint8_t>(top + 1);
        int pad = (width - current_menu->label_length) / 2;
        Draw(left, row, 0xBA, frame);
        Draw_Padded(row, left + 1, right - 1, pad, current_menu->label, current_menu->label_length, ' ',
                    title_attribute, title_attribute);
        Draw(right, row, 0xBA, frame);
    }
    if (top + 2 < bottom) Draw_Rule_Row(static_cast<std::uint8_t>(top + 2), 0xCC, 0xCD, 0xB9, frame);
    // Items fill the rows between the title rule and the bottom frame in list
    // order; a list shorter than the window leaves blank rows, never stale ones.
    const Item* item = current_menu->first_item;
    for (int row = top + 3; row < bottom; ++row) {
        auto r = static_cast<std::uint8_t>(row);
        if (item) {
            Draw_Item_Row(r, item, frame, item == chosen ? chosen_attribute : item_attribute);
            item = item->next_item;
        } else {
            Draw(left, r, 0xBA, frame);
            Draw_Padded(r, left + 1, right - 1, 0, nullptr, 0, ' ', item_attribute, item_attribute);
            Draw(right, r, 0xBA, frame);
        }
    }
    if (bottom > top) Draw_Rule_Row(bottom, 0xC8, 0xCD, 0xBC, frame);
}

void Select(Item* item) {
    if (!current_menu) return;
    const Palette& p = Menu_Palette();
    std::uint8_t normal = Attribute_Of(p.background, p.text_color);
    std::uint8_t bar = Attribute_Of(p.bar_background, p.bar_text_color);
    if (std::uint8_t row = Item_Row(current_item)) Paint_Row(row, normal);
    current_item = item;
    if (std::uint8_t row = Item_Row(current_item)) Paint_Row(row, bar);
    if (win_index < window_slots) Win[win_index].item = current_item;
    Hand_Item_Cell();
}

void Hand_Item_Cell() {
    const Window* window = win_index < window_slots ? &Win[win_index] : nullptr;
    if (!window || !window->menu || !window->item) {
        Platform_Clear_Item_Cell();
        return;
    }
    int row = Row_In_Window(window->top, window->item);
    if (row >= window->bottom || window->left + 1 >= window->right) {
        Platform_Clear_Item_Cell();
        return;
    }
    Platform_Set_Item_Cell(static_cast<std::uint8_t>(window->left + 1), static_cast<std::uint8_t>(row));
}

void Display_Shadow() {
    if (selected_fn) Unselect_Fn();
    For_Shadow_Cells([](std::uint8_t column, std::uint8_t row, std::size_t index) {
        shad_buf[index] = Read_Color(column, row);
        Put_Color(column, row, shadow_color);
    });
}

void Remove_Shadow() {
    For_Shadow_Cells([](std::uint8_t column, std::uint8_t row, std::size_t index) {
        Put_Color(column, row, shad_buf[index]);
    });
}

std::uint8_t Old_Window(std::uint8_t column, std::uint8_t row) {
    if (win_index == empty_stack || win_index >= window_slots) return 0;
    for (int slot = win_index - 1; slot >= 0; --slot) {
        const Window& w = Win[slot];
        if (column >= w.left && column <= w.right && row >= w.top && row <= w.bottom)
            return static_cast<std::uint8_t>(win_index - slot);
    }
    return 0;
}

void Last_Window_Globals() {
    // An empty stack has nothing to take off.
    if (win_index == empty_stack) return;
    win_index = static_cast<std::uint8_t>(win_index - 1);
    if (win_index != empty_stack) Load_Window_Globals(win_index);
    Hand_Item_Cell();
}

void Remove_Window() {
    int count = event.type == event_close_windows ? event.key : 1;
    if (shadow) Remove_Shadow();
    for (; count > 0 && win_index != empty_stack; --count) {
        Restore_Screen(Win[win_index].saved_area);
        Win[win_index].saved_area = nullptr;
        Last_Window_Globals();
    }
}

void Reset_Windows() {
    for (Window& w : Win) {
        Release_Screen(w.saved_area);
        w = Window{};
    }
    win_index = empty_stack;
    std::free(shad_buf);
    shad_buf = nullptr;
    Hand_Item_Cell();
}

void Fill_Top_Slot(Menu* menu, Item* item, Saved_Area* saved_area) {
    Window& slot = Win[win_index];
    slot.menu = menu;
    slot.item = item;
    slot.left = left;
    slot.right = right;
    slot.width = width;
    slot.top = top;
    slot.bottom = bottom;
    slot.height = height;
    slot.saved_area = saved_area;
    Hand_Item_Cell();
}
