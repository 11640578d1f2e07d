// Text boxes on the window stack, the error box through which every
// non-fatal error reaches the user, and the display blocks of the script
// drawn as boxes on the background.
#include "screen/boxes.h"

#include <cstring>

#include "core/messages.h"
#include "exec/variables.h"
#include "input/events.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/tree.h"

namespace {

constexpr int back_box_lines = 25;

// Set while the "box is too large" error box is being shown: if that box
// cannot be shown either, nothing more is tried.
bool reporting_too_large = false;

// A frame row of the current box: corners and a rule between them.
void Draw_Box_Rule(std::uint8_t row, std::uint8_t first, std::uint8_t last, std::uint8_t attribute) {
    Draw(left, row, first, attribute);
    for (int column = left + 1; column < right; ++column)
        Draw(static_cast<std::uint8_t>(column), row, 0xC4, attribute);
    Draw(right, row, last, attribute);
}

// A line centred between the side frames, each cell written once.
void Draw_Box_Line(std::uint8_t row, const char* line, std::uint8_t text_attribute,
                   std::uint8_t frame_attribute) {
    int length = static_cast<int>(std::strlen(line));
    int pad = (width - length - 1) / 2;
    Draw(left, row, 0xB3, frame_attribute);
    int column = left + 1;
    for (; column <= left + pad && column < right; ++column)
        Draw(static_cast<std::uint8_t>(column), row, ' ', text_attribute);
    for (int i = 0; i < length && column < right; ++i, ++column)
        Draw(static_cast<std::uint8_t>(column), row, static_cast<std::uint8_t>(line[i]), text_attribute);
    for (; column < right; ++column) Draw(static_cast<std::uint8_t>(column), row, ' ', text_attribute);
    Draw(right, row, 0xB3, frame_attribute);
}

// Takes the box's slot back and says why it could not be shown.
void Box_Too_Large() {
    Last_Window_Globals();
    if (reporting_too_large) return;
    reporting_too_large = true;
    Error_Box(message[message_unable_to_display_text_box], message[message_box_too_large]);
    reporting_too_large = false;
}

// A quoted line of a display block: the text after the opening quote with
// its references replaced, up to the next quote, into the caller's room.
void Back_Box_Line(const char* text, char* out) {
    Transcribe_String(text + 1, out);
    out[transcription_room - 1] = 0;
    if (char* quote = std::strchr(out, '"')) *quote = 0;
}

}  // namespace

std::uint16_t Display_Text_Box(const char* const* lines, std::uint8_t column, std::uint8_t row,
                               std::uint8_t palette_number) {
    // Slot 10 is the last there is; a box beyond it cannot be pushed.
    if (win_index != empty_stack && win_index + 1 >= window_slots) return 0;
    win_index = static_cast<std::uint8_t>(win_index + 1);

    int longest = 0, count = 0;
    for (; lines && lines[count]; ++count) {
        int length = static_cast<int>(std::strlen(lines[count]));
        if (length > longest) longest = length;
    }
    int wide = longest + 3, tall = count + 1;
    width = static_cast<std::uint8_t>(wide);
    height = static_cast<std::uint8_t>(tall);

    if (column == centred) column = static_cast<std::uint8_t>((max_screen_x - width) / 2);
    if (row == centred) row = static_cast<std::uint8_t>((max_screen_y - height) / 2);
    right = static_cast<std::uint8_t>(column + width);
    if (right >= max_screen_x) {
        right = static_cast<std::uint8_t>(max_screen_x - 1);
        column = static_cast<std::uint8_t>(right - width);
    }
    bottom = static_cast<std::uint8_t>(row + height);
    if (bottom >= max_screen_y) {
        bottom = static_cast<std::uint8_t>(max_screen_y - 1);
        row = static_cast<std::uint8_t>(bottom - height);
    }
    // The 8-bit tests catch every box that does not fit, except on a screen
    // of one row, where bottom wraps to 255; a size past 8 bits never fits.
    if (column >= right || row >= bottom || right >= max_screen_x || bottom >= max_screen_y || wide > 255 ||
        tall > 255) {
        Box_Too_Large();
        return 0;
    }

    left = column;
    top = row;
    Fill_Top_Slot(nullptr, nullptr, Store_Screen());

    const Palette& p = Palette_Of(palette_number);
    std::uint8_t text_attribute = Attribute_Of(p.background, p.text_color);
    std::uint8_t frame_attribute = Attribute_Of(p.background, p.frame_color);
    Draw_Box_Rule(top, 0xDA, 0xBF, frame_attribute);
    for (int k = 0; k < count; ++k)
        Draw_Box_Line(static_cast<std::uint8_t>(top + 1 + k), lines[k], text_attribute, frame_attribute);
    Draw_Box_Rule(bottom, 0xC0, 0xD9, frame_attribute);
    if (shadow) Display_Shadow();
    last_x = 0;
    return 1;
}

void Error_Box(const char* first_line, const char* second_line) {
    const char* lines[] = {
        message[message_error_line], " ", first_line ? first_line : "", second_line ? second_line : "", " ",
        message[message_press_any_key], nullptr};
    if (!Display_Text_Box(lines, centred, centred, error_palette)) return;
    Pause_Until_Serious_Action();
    Remove_Window();
}

void Display_Back_Boxes() {
    for (current_text_block = first_text_block; current_text_block;
         current_text_block = current_text_block->next_block) {
        // The copies live on the stack, so that nothing is left behind when
        // the error box of a box too large ends the process.
        char texts[back_box_lines][transcription_room];
        const char* lines[back_box_lines + 1] = {};
        int taken = 0;
        for (const Linked_Text* line = current_text_block->first_line; line; line = line->next_line) {
            if (!line->text || line->text[0] != '"') break;
            if (taken < back_box_lines) {
                Back_Box_Line(line->text, texts[taken]);
                lines[taken] = texts[taken];
                ++taken;
            }
        }
        std::uint8_t before = win_index;
        if (Display_Text_Box(lines, current_text_block->x, current_text_block->y,
                             current_text_block->palette_number)) {
            // The box stays on the screen as background and holds no slot.
            Release_Screen(Win[win_index].saved_area);
            Win[win_index].saved_area = nullptr;
            win_index = before;
        }
    }
}

void Display_Back_Boxes_Quietly() {
    reporting_too_large = true;
    Display_Back_Boxes();
    reporting_too_large = false;
}

void Reset_Boxes() { reporting_too_large = false; }
