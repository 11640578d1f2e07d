// Video set-up, the palettes and colour roles, and the cell primitives. Every
// cell the program draws passes through Store_Cell below, one word per cell.
#include "screen/video.h"

#include <cstddef>
#include <cstdlib>

#include "core/messages.h"
#include "platform/platform.h"

// Set-up settles the display type, the colour roles and the screen size, and the drawing
// primitives then work from those globals. Draw, Put_Color, Fill_Screen and Restore_Screen write
// through Store_Cell or Store_Cells, which pass the cell to the platform and count it in
// cells_stored, while Clear_Text_Screen writes directly and is not counted. Store_Screen and
// Restore_Screen take no rectangle: both read the shared left, right, top and bottom, so these
// must hold the same bounds at both calls. A saved area is heap memory that ends with one
// Restore_Screen or one Release_Screen.
struct Saved_Area {
    std::size_t count;  // cells held, so a restore never reads past them
    std::uint16_t* cells;
};

namespace {

// The high word is the segment and the low word the offset, here 0.
constexpr std::uint32_t color_segment = 0xB8000000u;
constexpr std::uint32_t mono_segment = 0xB0000000u;

// The video settings as the program starts: the standard colour screen of
// 80 x 25 cells; Reset_Video puts them back.
constexpr struct {
    // max_screen_x is a count and max_screen_y an index, so 80 x 25 cells are held as 80 and 24.
    std::uint8_t max_screen_x, max_screen_y;
    std::uint32_t video_start;
    std::uint8_t video_mode, cursor_top, cursor_bottom;
    std::uint16_t color_monitor;
} start = {
    .max_screen_x = 80,
    .max_screen_y = 24,
    .video_start = color_segment,
    .video_mode = 3,
    .cursor_top = 6,
    .cursor_bottom = 7,
    .color_monitor = 1,
};

// The colour roles before a script or a monochrome screen changes them.
constexpr struct {
    // The palette roles are indexes into the palette table, while the other three are finished
    // attribute bytes: 0x13 is background 1 with foreground 3.
    std::uint8_t default_palette, header_palette, error_palette, message_palette;
    std::uint8_t backdrop_color, footer_color, footer_highlight;
} start_roles = {
    .default_palette = 0,
    .header_palette = 1,
    .error_palette = 2,
    .message_palette = 3,
    .backdrop_color = 0x13,
    .footer_color = 0x1F,
    .footer_highlight = 0x71,
};

// The values follow the field order of Palette, so in entry 0 the text is 1 * 16 + 15 = 0x1F and
// the selection bar 7 * 16 + 1 = 0x71. The roles pick entries by number, 8 and 9 for monochrome,
// so the order of the table matters.
constexpr Palette initial_palette[10] = {
    {1, 15, 15, 15, 14, 7, 1},   // menus, colour
    {3, 1, 1, 1, 1, 0, 15},      // header, colour
    {4, 14, 14, 14, 14, 7, 15},  // error box, colour
    {7, 5, 1, 15, 15, 5, 15},    // message boxes, colour
    {0, 3, 3, 8, 7, 7, 0},      {0, 12, 13, 1, 9, 7, 15}, {0, 11, 15, 8, 7, 2, 15},
    {2, 0, 15, 10, 14, 0, 10},  {0, 7, 15, 7, 15, 7, 0},  // menus, monochrome
    {7, 0, 0, 0, 0, 0, 7},                                // header, error and message boxes, monochrome
};

}  // namespace

std::uint8_t max_screen_x = start.max_screen_x;
std::uint8_t max_screen_y = start.max_screen_y;
std::uint32_t video_start = start.video_start;
std::uint8_t video_mode = start.video_mode;
std::uint8_t cursor_top = start.cursor_top;
std::uint8_t cursor_bottom = start.cursor_bottom;
std::uint16_t color_monitor = start.color_monitor;
std::uint16_t resize_pending = 0;

// Listed one by one because an array cannot be initialised from another array.
Palette palette[10] = {initial_palette[0], initial_palette[1], initial_palette[2], initial_palette[3],
                       initial_palette[4], initial_palette[5], initial_palette[6], initial_palette[7],
                       initial_palette[8], initial_palette[9]};
std::uint8_t default_palette = start_roles.default_palette;
std::uint8_t header_palette = start_roles.header_palette;
std::uint8_t error_palette = start_roles.error_palette;
std::uint8_t message_palette = start_roles.message_palette;
std::uint8_t backdrop_color = start_roles.backdrop_color;
std::uint8_t footer_color = start_roles.footer_color;
std::uint8_t footer_highlight = start_roles.footer_highlight;

// width and height are differences, not counts: right is left + width, so a window covers width +
// 1 columns.
std::uint8_t left, right, top, bottom, width, height;

std::uint32_t cells_stored = 0;

namespace {

// Resets the roles only; a changed entry of the palette table stays changed until Reset_Video.
void Color_Defaults() {
    default_palette = start_roles.default_palette;
    header_palette = start_roles.header_palette;
    error_palette = start_roles.error_palette;
    message_palette = start_roles.message_palette;
    backdrop_color = start_roles.backdrop_color;
    footer_color = start_roles.footer_color;
    footer_highlight = start_roles.footer_highlight;
}

void Store_Cell(std::uint8_t column, std::uint8_t row, std::uint16_t cell) {
    Platform_Write_Cell(column, row, cell);
    ++cells_stored;
}

// The same cell in `count` places of a row, counted as that many stores.
void Store_Cells(std::uint8_t column, std::uint8_t row, std::uint8_t count, std::uint16_t cell) {
    Platform_Write_Cells(column, row, count, cell);
    cells_stored += count;
}

// Letters compared in any case; the whole word must match.
bool Same_Word(const char* text, const char* word) {
    // Only text is folded, so word must be given in lower case. Both must end together: "mon"
    // fails against "mono" when its terminator meets the last 'o'.
    for (;; ++text, ++word) {
        char a = *text;
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (a != *word) return false;
        if (a == 0) return true;
    }
}

// The cells of the current window's rectangle; an empty one when its bounds
// are crossed.
std::size_t Rectangle_Cells() {
    // Tested before the subtraction, because a negative difference turned into size_t would be a
    // huge count.
    if (right < left || bottom < top) return 0;
    // Both bounds belong to the rectangle: columns 10 to 40 and rows 4 to 12 give 31 * 9 = 279
    // cells.
    return static_cast<std::size_t>(right - left + 1) * static_cast<std::size_t>(bottom - top + 1);
}

}  // namespace

// Starts from colour, lets the word change that, then lets the video mode overrule the word. The
// order matters: with "color" in mode 7 the word chooses the colour segment, and the later mode
// test still ends in monochrome. A null argument counts as no word; a non-empty word other than
// the two is a critical error.
void Get_Video_Info(const char* argument) {
    color_monitor = 1;
    video_start = color_segment;
    Color_Defaults();
    Platform_Set_Active_Page(0);
    // Show_Cursor gives this shape back later, so the set-up has to run before Hide_Cursor changes
    // it.
    Platform_Get_Cursor_Shape(&cursor_top, &cursor_bottom);
    if (!argument) argument = "";
    if (Same_Word(argument, "mono")) {
        video_start = mono_segment;
        Monochrome_Defaults();
    } else if (Same_Word(argument, "color")) {
        video_start = color_segment;
    } else if (*argument) {
        Critical_Error_Naming(message_bad_parameter, argument, "mono|color");
    }
    video_mode = Platform_Video_Mode();
    if (video_mode >= 7) {
        video_start = mono_segment;
        Monochrome_Defaults();
    }
    Read_Screen_Size();
}

void Read_Screen_Size() {
    // The byte is the index of the last row, just what max_screen_y holds: 43 rows arrive as 42.
    std::uint8_t rows_less_one = Platform_Bios_Rows();
    if (rows_less_one == 0) {
        // A BIOS that does not keep the rows byte: the standard screen.
        max_screen_y = 24;
        // The machine's column count is passed over too, so 40 columns without a rows byte still
        // become 80.
        max_screen_x = 80;
    } else {
        max_screen_y = rows_less_one;
        max_screen_x = Platform_Bios_Columns();
    }
}

bool Screen_Resized() {
    if (!Platform_Screen_Resized()) return false;
    resize_pending = 1;
    return true;
}

// Sets the roles and the display flag but not video_start, which Get_Video_Info sets beside each
// call.
void Monochrome_Defaults() {
    color_monitor = 0;
    default_palette = 8;
    header_palette = 9;
    error_palette = 9;
    message_palette = 9;
    backdrop_color = 0x07;
    footer_color = 0x0F;
    footer_highlight = 0x04;
}

// A start line of 16 with an end line of 0 leaves no cursor to see. cursor_top and cursor_bottom
// stay untouched, so Show_Cursor still has the shape to put back.
void Hide_Cursor() { Platform_Set_Cursor_Shape(16, 0, video_mode); }

void Show_Cursor() { Platform_Set_Cursor_Shape(cursor_top, cursor_bottom, video_mode); }

void Put_Cursor(std::uint8_t column, std::uint8_t row) { Platform_Set_Cursor_Position(column, row); }

void Hide_Mouse() { Platform_Mouse_Hide(); }

void Show_Mouse() { Platform_Mouse_Show(); }

void Clear_Text_Screen() {
    std::uint8_t columns = Platform_Bios_Columns();
    std::uint8_t last_row = Platform_Bios_Rows();
    // The counter is an int because a byte could never pass a last row of 255.
    for (int row = 0; row <= last_row; ++row)
        Platform_Write_Cells(0, static_cast<std::uint8_t>(row), columns, 0x0720);
    Platform_Set_Cursor_Position(0, 0);
}

void Clean_Up() {
    Clear_Text_Screen();
    Put_Cursor(0, 0);
    Show_Cursor();
    Hide_Mouse();
}

void Draw(std::uint8_t column, std::uint8_t row, std::uint8_t character, std::uint8_t attribute) {
    // 'Q' (0x51) with attribute 0x1E becomes the word 0x1E51.
    Store_Cell(column, row, static_cast<std::uint16_t>(attribute << 8 | character));
}

std::uint8_t Read_Color(std::uint8_t column, std::uint8_t row) {
    return static_cast<std::uint8_t>(Platform_Read_Cell(column, row) >> 8);
}

void Put_Color(std::uint8_t column, std::uint8_t row, std::uint8_t attribute) {
    // Read first because a store replaces the whole word; the mask then keeps the character and
    // drops the old attribute.
    std::uint16_t cell = Platform_Read_Cell(column, row);
    Store_Cell(column, row, static_cast<std::uint16_t>(attribute << 8 | (cell & 0xFF)));
}

void Fill_Screen(std::uint8_t character, std::uint8_t attribute) {
    auto cell = static_cast<std::uint16_t>(attribute << 8 | character);
    // max_screen_y is the last index, hence the <=, while max_screen_x is a count and so the
    // length of a row.
    for (int row = 0; row <= max_screen_y; ++row) Store_Cells(0, static_cast<std::uint8_t>(row), max_screen_x, cell);
}

// The caller owns the result and must hand it to Restore_Screen or Release_Screen.
Saved_Area* Store_Screen() {
    auto* area = static_cast<Saved_Area*>(std::malloc(sizeof(Saved_Area)));
    if (!area) Critical_Error(message_memory_allocation_error);
    area->count = Rectangle_Cells();
    // One word more than needed, so an empty rectangle still has a buffer.
    area->cells = static_cast<std::uint16_t*>(std::malloc((area->count + 1) * sizeof(std::uint16_t)));
    if (!area->cells) {
        std::free(area);
        Critical_Error(message_memory_allocation_error);
    }
    std::size_t next = 0;
    // For crossed bounds count is 0 and the loop ends before any read. Otherwise count is exactly
    // the size of the rectangle, so the inner loop needs no test of its own.
    for (int row = top; row <= bottom && next < area->count; ++row)
        for (int column = left; column <= right; ++column)
            area->cells[next++] =
                Platform_Read_Cell(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row));
    return area;
}

// Writes into the rectangle that is current now, then frees the area, so the caller must drop its
// pointer. Remove_Window therefore restores before Last_Window_Globals loads the bounds of the
// window below.
void Restore_Screen(Saved_Area* area) {
    if (!area) return;
    std::size_t next = 0;
    for (int row = top; row <= bottom && next < area->count; ++row)
        for (int column = left; column <= right && next < area->count; ++column)
            Store_Cell(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row),
                       area->cells[next++]);
    Release_Screen(area);
}

void Release_Screen(Saved_Area* area) {
    if (!area) return;
    std::free(area->cells);
    std::free(area);
}

const Palette& Palette_Of(std::uint8_t number) { return palette[number < 10 ? number : 0]; }

std::uint8_t Attribute_Of(std::uint8_t background, std::uint8_t foreground) {
    // Background 1 with foreground 14 gives 30, or 0x1E. The sum is cut to a byte, so background
    // 16 comes out like background 0.
    return static_cast<std::uint8_t>(background * 16 + foreground);
}

// Changes only the variables: the machine's own mode, cursor and cells stay as they are.
void Reset_Video() {
    max_screen_x = start.max_screen_x;
    max_screen_y = start.max_screen_y;
    video_start = start.video_start;
    video_mode = start.video_mode;
    cursor_top = start.cursor_top;
    cursor_bottom = start.cursor_bottom;
    color_monitor = start.color_monitor;
    resize_pending = 0;
    for (int i = 0; i < 10; ++i) palette[i] = initial_palette[i];
    Color_Defaults();
    // To Rectangle_Cells, bounds that are all 0 mean the single cell 0,0 and not an empty
    // rectangle.
    left = right = top = bottom = width = height = 0;
    cells_stored = 0;
}
