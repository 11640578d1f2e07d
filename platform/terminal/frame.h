// The output path: what must be sent so that the terminal shows the cells.
// The terminal's cells, cursor and colours are kept as last sent, and an
// update holds only what changed: the cheapest cursor moves, the colour
// changes merged into one sequence, no reset after the update. Owned by
// platform/terminal/frame.cpp; nothing here needs a terminal.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/terminal/render.h"
#include "platform/terminal/terminfo.h"

// A code-page byte as the terminal draws it: the bytes to send, in the
// line-drawing set or not.
struct Glyph {
    char bytes[4];
    std::uint8_t length;
    bool line_drawing;
};

// How the device draws: each byte's glyph and each attribute byte's pen.
struct Frame_Look {
    Glyph glyphs[256];
    Pen pens[256];
};

// The terminal as last sent to.
struct Frame_State {
    int columns, rows;                 // the terminal's own size
    int cell_columns;                  // the width of the cell array shown
    std::vector<std::uint32_t> shown;  // the cell shown at each place, unknown_cell where not known
    int cursor_column, cursor_row;
    bool cursor_known;
    Pen pen;
    bool pen_known;
    bool line_drawing;   // the line-drawing set is selected
    int cursor_visible;  // 1 shown, 0 hidden, -1 not known
};

constexpr std::uint32_t unknown_cell = 0xFFFFFFFF;

// A fresh state for a terminal of this size: nothing on it is known.
void Frame_Forget(Frame_State* state, int columns, int rows);

// Appends to *out what brings the terminal from *state to the cells
// (row-major, cell_columns wide) and the cursor, and updates *state.
// Cells outside the terminal are left out.
void Frame_Update(const Terminal_Caps& caps, const Frame_Look& look, const std::uint16_t* cells,
                  int cell_columns, int cell_rows, int cursor_column, int cursor_row, bool cursor_visible,
                  Frame_State* state, std::string* out);

// Appends the cheapest move of the cursor to a place.
void Frame_Move(const Terminal_Caps& caps, int column, int row, Frame_State* state, std::string* out);
