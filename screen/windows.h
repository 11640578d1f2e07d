// Menu windows and the window stack. Owned by screen/windows.cpp.
#pragma once

#include <cstdint>

#include "screen/video.h"

struct Menu;
struct Item;

struct Window {
    Menu* menu;
    Item* item;
    Saved_Area* saved_area;
    std::uint8_t left;
    std::uint8_t right;
    std::uint8_t width;
    std::uint8_t top;
    std::uint8_t bottom;
    std::uint8_t height;
    std::uint16_t chosen_via;  // chosen_via_own_item, or chosen_via_special_item + slot
};

constexpr int window_slots = 11;
// The value of win_index when no window is open.
constexpr std::uint8_t empty_stack = 255;

// ---- globals owned by screen/windows.cpp
extern Window Win[window_slots];
extern std::uint8_t win_index;  // empty_stack: no window open
extern std::uint8_t* shad_buf;

// Pushes a window for the menu onto the stack, sized and placed, the screen
// under it saved, its home item current; 0 when it cannot open (with a
// message box that says why, unless there is no menu).
std::uint16_t Windowfy_Menu(Menu* menu);
// The frame's width and height a menu's window takes (right - left and
// bottom - top), as Windowfy_Menu sizes it.
void Measure_Menu(const Menu* menu, int* wide, int* tall);
// The columns and rows a screen needs for a menu's window.
void Screen_For_Menu(const Menu* menu, int* columns, int* rows);
// Whether a menu's window fits the screen as it is now.
bool Menu_Fits(const Menu* menu);
// shad_buf sized for the screen as it is now, when shadows are on (shadow
// goes off without room for it).
void Size_Shadow_Buffer();
// Draws the current window: active (bright frame, shadow) with nullptr,
// else inactive behind its submenu with the chosen item marked.
void Display_Menu(Item* chosen);
void Select(Item* item);
// Hands the machine the cell where the selection stands (the first inside
// the frame on the row of the top window's current item), or none when the
// top window is no menu with an item. Select and every change of the stack
// hand it; so does whatever else sets the top window's item.
void Hand_Item_Cell();
void Display_Shadow();
void Remove_Shadow();
// Counts the windows to close to bring a lower window that holds the cell
// to the top; 0 when no window below the top one holds it.
std::uint8_t Old_Window(std::uint8_t column, std::uint8_t row);
// Pops the top window off the stack and loads the one below into the
// current-window globals; the screen under it is not restored.
void Last_Window_Globals();
// Loads a slot into the current-window globals (menu, item, geometry)
// without changing the stack; the rebuild after the screen saver uses it.
void Load_Window_Globals(std::uint8_t slot);
void Remove_Window();
// Fills the top slot from the current-window geometry, with the menu and
// item shown (none for a box) and the saved area under it.
void Fill_Top_Slot(Menu* menu, Item* item, Saved_Area* saved_area);

void Reset_Windows();
