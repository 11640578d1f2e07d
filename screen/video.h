// Video set-up, the palettes and colour roles, and the cell primitives
// through which all screen output passes. Owned by screen/video.cpp.
#pragma once

#include <cstdint>

struct Palette {
    std::uint8_t background;
    std::uint8_t text_color;
    std::uint8_t title_color;
    std::uint8_t back_frame_color;
    std::uint8_t frame_color;
    std::uint8_t bar_background;
    std::uint8_t bar_text_color;
};

// A saved rectangle of the screen: the cells row by row (screen/video.cpp).
struct Saved_Area;

// ---- globals owned by screen/video.cpp
extern std::uint8_t max_screen_x;  // number of columns
extern std::uint8_t max_screen_y;  // index of the last row
extern std::uint32_t video_start;  // B800:0000 colour, B000:0000 monochrome
extern std::uint8_t video_mode;
extern std::uint8_t cursor_top;
extern std::uint8_t cursor_bottom;
extern std::uint16_t color_monitor;
// The machine's screen has changed size and the screen is not laid out
// again at that size yet.
extern std::uint16_t resize_pending;

extern Palette palette[10];
extern std::uint8_t default_palette;
extern std::uint8_t header_palette;
extern std::uint8_t error_palette;
extern std::uint8_t message_palette;
extern std::uint8_t backdrop_color;
extern std::uint8_t footer_color;
extern std::uint8_t footer_highlight;

// The rectangle of the current window (all bounds inclusive); owned here
// because the save and restore primitives read them.
extern std::uint8_t left, right, top, bottom, width, height;

void Get_Video_Info(const char* argument);
// max_screen_x and max_screen_y from the BIOS data area, as the video
// set-up reads them; again after every change of the screen's size.
void Read_Screen_Size();
// Asks the machine whether its screen has changed size: true once per
// change, and resize_pending is then set until the screen is laid out again.
bool Screen_Resized();
void Monochrome_Defaults();
void Hide_Cursor();
void Show_Cursor();
void Put_Cursor(std::uint8_t column, std::uint8_t row);
void Hide_Mouse();
void Show_Mouse();
// Blanks on light grey over the whole screen the machine has, whatever the
// video set-up found (the first clear comes before it).
void Clear_Text_Screen();
// The screen restored before every end of the process: cleared screen,
// cursor at 0,0 and shown, mouse pointer hidden.
void Clean_Up();
void Draw(std::uint8_t column, std::uint8_t row, std::uint8_t character, std::uint8_t attribute);
std::uint8_t Read_Color(std::uint8_t column, std::uint8_t row);
void Put_Color(std::uint8_t column, std::uint8_t row, std::uint8_t attribute);
void Fill_Screen(std::uint8_t character, std::uint8_t attribute);
Saved_Area* Store_Screen();
void Restore_Screen(Saved_Area* area);
// Releases a saved area without writing it back.
void Release_Screen(Saved_Area* area);

// The palette numbered n; a number past the table gives palette 0 rather
// than a read beyond it.
const Palette& Palette_Of(std::uint8_t number);
// An attribute byte: background * 16 + foreground.
std::uint8_t Attribute_Of(std::uint8_t background, std::uint8_t foreground);

// Cells stored through the primitives since the last reset: a redraw of an
// area adds exactly one per cell of it (tests and benchmarks read it).
extern std::uint32_t cells_stored;

// Puts the video globals, palettes and colour roles back to their values
// before Get_Video_Info (tests).
void Reset_Video();
