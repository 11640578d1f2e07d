// The background the menu windows float on: the backdrop and its file, the
// header box with the clock, the footer of function keys, the inactivity
// timer and the screen saver with the rebuild after it.
#include "screen/background.h"

#include <cstddef>
#include <cstring>

#include "core/lang/lang.h"
#include "core/messages.h"
#include "input/events.h"
#include "platform/platform.h"
#include "screen/boxes.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/tree.h"

std::uint8_t current_minute = no_minute;
std::uint16_t clock_place = 0;
std::uint8_t selected_fn = 0;

namespace {

// The hour and date the clock last showed: a clock moved on by whole hours
// or days (a new time zone, a machine woken after a day) shows the same
// minute of the hour, and is a new minute all the same.
constexpr std::uint32_t unknown_hour = 0xFFFFFFFF;
std::uint32_t shown_hour_of_year = unknown_hour;
constexpr int clock_field = 33;
constexpr std::size_t clock_text_room = 40;
constexpr int first_function_key = 1;
constexpr int last_function_key = 10;

const Palette& Header_Palette() { return Palette_Of(header_palette); }

// One row of the header box's frame: corners at both ends of the screen.
void Draw_Frame_Row(std::uint8_t row, std::uint8_t first, std::uint8_t middle, std::uint8_t last,
                    std::uint8_t attribute) {
    if (max_screen_x == 0 || row > max_screen_y) return;
    Draw(0, row, first, attribute);
    for (int column = 1; column < max_screen_x - 1; ++column)
        Draw(static_cast<std::uint8_t>(column), row, middle, attribute);
    if (max_screen_x > 1) Draw(static_cast<std::uint8_t>(max_screen_x - 1), row, last, attribute);
}

// Draws text so that its last character lands in column end, moving left,
// then blanks further left until the field of field cells is filled; a text
// longer than the field is drawn whole. Nothing goes left of column floor.
void Draw_Right_Aligned(std::uint8_t row, int end, int field, const char* text, std::size_t length,
                        std::uint8_t attribute, int floor) {
    int column = end;
    for (std::size_t i = length; i > 0 && column >= floor; --i, --column)
        if (column < max_screen_x)
            Draw(static_cast<std::uint8_t>(column), row, static_cast<std::uint8_t>(text[i - 1]), attribute);
    for (int first = end - field + 1; column >= first && column >= floor; --column)
        if (column < max_screen_x) Draw(static_cast<std::uint8_t>(column), row, ' ', attribute);
}

// The whole screen blanked in black with the saver text at its place, each
// cell written once. A text as wide as the screen or wider starts in column
// 0 and is cut at the edge.
void Draw_Saver(const char* text, std::uint8_t attribute) {
    std::size_t length = std::strlen(text);
    std::uint16_t columns_free =
        length < max_screen_x ? static_cast<std::uint16_t>(max_screen_x - length) : 0;
    int start = columns_free ? clock_place % columns_free : 0;
    int text_row = max_screen_y ? clock_place % max_screen_y : 0;
    for (int row = 0; row <= max_screen_y; ++row)
        for (int column = 0; column < max_screen_x; ++column) {
            auto c = static_cast<std::uint8_t>(column);
            auto r = static_cast<std::uint8_t>(row);
            std::size_t offset = static_cast<std::size_t>(column - start);
            if (row == text_row && column >= start && offset < length)
                Draw(c, r, static_cast<std::uint8_t>(text[offset]), attribute);
            else
                Draw(c, r, ' ', 0x00);
        }
}

// The end column of a present function-key entry, 0 for an absent one.
std::uint8_t End_Column(int n) { return special_item[n] ? special_item[n]->number : 0; }

// Entry n's highlight span runs from the end of the nearest present entry
// before it to its own end column - 1.
void Paint_Entry(int n, std::uint8_t attribute) {
    int from = 0;
    for (int k = n - 1; k >= first_function_key; --k)
        if (special_item[k]) {
            from = End_Column(k);
            break;
        }
    Hide_Mouse();
    for (int column = from; column < End_Column(n) && column < max_screen_x; ++column)
        Put_Color(static_cast<std::uint8_t>(column), max_screen_y, attribute);
    Show_Mouse();
}

// Reads the backdrop file byte by byte and hands it to the console in
// pieces ending at line ends, as the console writer takes lines.
void Copy_To_Console(Dos_File* file) {
    char piece[256];
    std::size_t used = 0;
    for (int byte; (byte = Platform_Read_Char(file)) >= 0;) {
        piece[used++] = static_cast<char>(byte);
        if (byte == '\n' || used == sizeof piece) {
            Platform_Console_Write(piece, used);
            used = 0;
        }
    }
    if (used) Platform_Console_Write(piece, used);
}

// The clock text of the edition for this time of day and today's date.
void Clock_Text(std::uint8_t hour, std::uint8_t minute, char (&clock_text)[clock_text_room]) {
    std::uint8_t day_of_week = 0, month = 1, day = 1;
    Platform_Date(&day_of_week, &month, &day);
    Format_Clock(edition, day_of_week, month, day, hour, minute, clock_text);
    clock_text[clock_text_room - 1] = 0;
}

std::uint8_t Clock_Attribute() {
    const Palette& h = Header_Palette();
    return Attribute_Of(h.background, h.text_color);
}

// The clock in its field of the header, when the clock is shown.
void Draw_Clock(const char* clock_text, std::uint8_t attribute) {
    if (!show_time || max_screen_y < 1) return;
    // The clock stays inside the header box: it never covers the left frame.
    Hide_Mouse();
    Draw_Right_Aligned(1, max_screen_x - 3, clock_field, clock_text, std::strlen(clock_text), attribute, 1);
    Show_Mouse();
}

}  // namespace

void Display_Backdrop() {
    Fill_Screen(backdrop_char, backdrop_color);
    if (!backdrop_file || !*backdrop_file) return;
    // Beside the script file that named it first, then in the current
    // directory.
    Dos_File* file = Platform_Open_Beside(backdrop_file, backdrop_beside);
    if (!file) file = Platform_Open_Read(backdrop_file);
    if (!file) return;
    Platform_Console_Home();
    Copy_To_Console(file);
    Platform_Close(file);
}

void Display_Header() {
    const Palette& h = Header_Palette();
    std::uint8_t text_attribute = Attribute_Of(h.background, h.text_color);
    std::uint8_t frame_attribute = Attribute_Of(h.background, h.frame_color);
    const char* text = header_message ? header_message : message[message_banner];

    Draw_Frame_Row(0, 0xDA, 0xC4, 0xBF, frame_attribute);
    // A screen of fewer than three rows shows what fits of the header.
    if (max_screen_x > 0 && max_screen_y >= 1) {
        // The text is cut where it would reach the right frame.
        Draw(0, 1, 0xB3, frame_attribute);
        int column = 1;
        if (column < max_screen_x - 1) Draw(static_cast<std::uint8_t>(column++), 1, ' ', text_attribute);
        for (const char* walk = text; *walk && column < max_screen_x - 1; ++walk, ++column)
            Draw(static_cast<std::uint8_t>(column), 1, static_cast<std::uint8_t>(*walk), text_attribute);
        for (; column < max_screen_x - 1; ++column)
            Draw(static_cast<std::uint8_t>(column), 1, ' ', text_attribute);
        if (max_screen_x > 1) Draw(static_cast<std::uint8_t>(max_screen_x - 1), 1, 0xB3, frame_attribute);
    }
    Draw_Frame_Row(2, 0xC0, 0xC4, 0xD9, frame_attribute);
    Update_Time();
}

void Display_Footer() {
    // The entry under the pointer loses its highlight with the new row.
    selected_fn = 0;
    int column = 0;
    bool drawn = false;
    auto put = [&column](std::uint8_t character) {
        if (column < max_screen_x)
            Draw(static_cast<std::uint8_t>(column), max_screen_y, character, footer_color);
        ++column;
    };
    for (int n = first_function_key; n <= last_function_key; ++n) {
        Item* item = special_item[n];
        if (!item) continue;
        put(' ');
        put('F');
        if (n == 10) {
            put('1');
            put('0');
        } else {
            put(static_cast<std::uint8_t>('0' + n));
        }
        put('=');
        put(' ');
        for (const char* walk = item->title; walk && *walk; ++walk) put(static_cast<std::uint8_t>(*walk));
        put(' ');
        // Entries past the row's end keep the row's width as their end.
        if (column > max_screen_x) column = max_screen_x;
        item->number = static_cast<std::uint8_t>(column);
        drawn = true;
    }
    if (!drawn) return;
    for (; column < max_screen_x; ++column)
        Draw(static_cast<std::uint8_t>(column), max_screen_y, ' ', footer_color);
}

void Update_Time() {
    std::uint8_t hour = 0, minute = 0;
    Platform_Time_Of_Day(&hour, &minute);
    std::uint8_t day_of_week = 0, month = 1, day = 1;
    Platform_Date(&day_of_week, &month, &day);
    constexpr std::uint32_t days_per_month_field = 32, hours_per_day = 24;
    const std::uint32_t hour_of_year = (month * days_per_month_field + day) * hours_per_day + hour;
    const bool same_hour = shown_hour_of_year == unknown_hour || hour_of_year == shown_hour_of_year;
    if (minute == current_minute && same_hour) return;
    current_minute = minute;
    shown_hour_of_year = hour_of_year;
    char clock_text[clock_text_room] = {};
    Clock_Text(hour, minute, clock_text);
    std::uint8_t attribute = Clock_Attribute();

    if (timer != 0) {
        timer = static_cast<std::uint8_t>(timer - 1);
        if (timer == 0) {
            event.type = event_run_special_item;
            event.key = 0;  // the timer item's slot
        }
    }

    if (timer == 0 && timer_holder != 0) {
        const char* text = screen_saver_message ? screen_saver_message : clock_text;
        Hide_Mouse();
        Draw_Saver(text, attribute);
        Show_Mouse();
        return;
    }
    Draw_Clock(clock_text, attribute);
}

void Show_Clock() {
    // While the timer has run out the screen belongs to the saver.
    if (timer == 0 && timer_holder != 0) return;
    std::uint8_t hour = 0, minute = 0;
    Platform_Time_Of_Day(&hour, &minute);
    char clock_text[clock_text_room] = {};
    Clock_Text(hour, minute, clock_text);
    Draw_Clock(clock_text, Clock_Attribute());
}

void Select_Fn(std::uint8_t column) {
    int n = first_function_key;
    for (; n <= last_function_key; ++n)
        if (special_item[n] && End_Column(n) > column) break;
    if (n == selected_fn) return;
    Unselect_Fn();
    if (n > last_function_key) return;
    selected_fn = static_cast<std::uint8_t>(n);
    Paint_Entry(n, footer_highlight);
}

void Unselect_Fn() {
    if (selected_fn == 0) return;
    if (selected_fn <= last_function_key) Paint_Entry(selected_fn, footer_color);
    selected_fn = 0;
}

void Screen_Saver() {
    current_minute = no_minute;
    shadow = 0;
    // Input reloads timer from timer_holder; without a timer nothing could
    // ever end the wait, so there is none.
    while (timer == 0 && timer_holder != 0) {
        Update_Time();
        Update_Mouse();
        if (Platform_Key_Waiting()) Get_Key_Input();
        // The saver fills the terminal at once, whatever size it takes; the
        // windows are laid out again when the main loop has them back.
        if (Screen_Resized()) {
            Read_Screen_Size();
            current_minute = no_minute;
        }
        clock_place = static_cast<std::uint16_t>(clock_place + 1);
    }
    Hide_Mouse();
    std::uint8_t s = win_index;

    Display_Backdrop();
    Display_Header();
    Display_Footer();
    // A display block that no longer fits the resized screen waits for the
    // main loop's new layout, without an error box.
    if (resize_pending)
        Display_Back_Boxes_Quietly();
    else
        Display_Back_Boxes();

    if (s != empty_stack && s < window_slots) {
        if (do_return) {
            for (std::uint8_t k = 0; k < s; ++k) {
                Load_Window_Globals(k);
                Display_Menu(Win[k].item);
            }
            Load_Window_Globals(s);
        } else {
            for (int k = s; k >= 1; --k) {
                Release_Screen(Win[k].saved_area);
                Win[k].saved_area = nullptr;
            }
            win_index = 0;
            Load_Window_Globals(0);
        }
    }
    shadow = draw_shadow;
    // A size taken while the saver ran needs a shadow buffer to match.
    if (resize_pending) Size_Shadow_Buffer();
    current_minute = no_minute;
    event.type = event_none;
    event.key = 0;
}

void Reset_Background() {
    current_minute = no_minute;
    shown_hour_of_year = unknown_hour;
    clock_place = 0;
    selected_fn = 0;
}
