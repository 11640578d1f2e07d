// The cells, sent as few bytes as the terminal allows.
#include "platform/terminal/frame.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

constexpr Pen default_pen = {-1, -1, 0};

bool Same_Pen(const Pen& a, const Pen& b) {
    return a.foreground == b.foreground && a.background == b.background && a.attributes == b.attributes;
}

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// The shorter of a fixed move sent n times and the move with a count; ""
// when the terminal has neither.
std::string Steps(const std::string& one, const std::string& format, int n) {
    std::string repeated = one.empty() ? "" : Repeated(one, n);
    std::string counted = format.empty() ? "" : Terminfo_Format(format, n);
    if (repeated.empty()) return counted;
    if (counted.empty()) return repeated;
    return counted.size() < repeated.size() ? counted : repeated;
}

// Keeps the shorter of two moves; an empty candidate means none.
void Keep_Shorter(std::string* best, bool* found, const std::string& candidate) {
    if (!*found || candidate.size() < best->size()) {
        *best = candidate;
        *found = true;
    }
}

// Moves along the row the cursor is on; false when the terminal cannot.
bool Horizontal_Move(const Terminal_Caps& caps, int from, int to, std::string* move) {
    bool found = false;
    if (to == from) {
        move->clear();
        return true;
    }
    if (to > from) {
        std::string right = Steps(caps.cuf1, caps.cuf, to - from);
        if (!right.empty()) Keep_Shorter(move, &found, right);
    } else {
        std::string left = Steps(caps.cub1, caps.cub, from - to);
        if (!left.empty()) Keep_Shorter(move, &found, left);
    }
    if (!caps.cr.empty()) {
        std::string right = to == 0 ? "" : Steps(caps.cuf1, caps.cuf, to);
        if (to == 0 || !right.empty()) Keep_Shorter(move, &found, caps.cr + right);
    }
    if (!caps.hpa.empty()) Keep_Shorter(move, &found, Terminfo_Format(caps.hpa, to));
    return found;
}

// Moves up or down in the column the cursor is in. The line feed of cud1
// keeps the column: the terminal is in raw mode without output processing.
bool Vertical_Move(const Terminal_Caps& caps, int from, int to, std::string* move) {
    bool found = false;
    if (to == from) {
        move->clear();
        return true;
    }
    std::string steps =
        to > from ? Steps(caps.cud1, caps.cud, to - from) : Steps(caps.cuu1, caps.cuu, from - to);
    if (!steps.empty()) Keep_Shorter(move, &found, steps);
    if (!caps.vpa.empty()) Keep_Shorter(move, &found, Terminfo_Format(caps.vpa, to));
    return found;
}

// SGR sequences of the form ESC [ parameters m are merged into one.
class Attribute_Change {
public:
    void Add(const std::string& sequence) {
        if (!sequence.empty() && count < most_pieces) pieces[count++] = &sequence;
    }
    void Flush(std::string* out) const {
        if (count == 0) return;
        bool mergeable = true;
        for (int i = 0; i < count && mergeable; ++i) mergeable = Sgr_Parameters(*pieces[i]).data() != nullptr;
        if (!mergeable) {
            for (int i = 0; i < count; ++i) out->append(*pieces[i]);
            return;
        }
        out->append("\033[");
        for (int i = 0; i < count; ++i) {
            if (i > 0) out->push_back(';');
            std::string_view parameters = Sgr_Parameters(*pieces[i]);
            if (parameters.empty())
                out->push_back('0');
            else
                out->append(parameters);
        }
        out->push_back('m');
    }

private:
    // The parameters of ESC [ parameters m; a null view when the sequence
    // has another form.
    static std::string_view Sgr_Parameters(const std::string& sequence) {
        if (sequence.size() < 3 || sequence.compare(0, 2, "\033[") != 0 || sequence.back() != 'm') return {};
        std::string_view parameters(sequence.data() + 2, sequence.size() - 3);
        for (char c : parameters)
            if (!((c >= '0' && c <= '9') || c == ';')) return {};
        return parameters.empty() ? std::string_view(sequence.data() + 2, 0) : parameters;
    }
    static constexpr int most_pieces = 8;
    const std::string* pieces[most_pieces] = {};
    int count = 0;
};

void Change_Pen(const Terminal_Caps& caps, const Pen& wanted, Frame_State* state, std::string* out) {
    if (state->pen_known && Same_Pen(state->pen, wanted)) return;
    Attribute_Change change;
    Pen now = state->pen;
    // Attributes are only ever switched on: one that must go takes a reset.
    if (!state->pen_known || (now.attributes & ~wanted.attributes) ||
        (wanted.foreground < 0 && now.foreground >= 0) || (wanted.background < 0 && now.background >= 0)) {
        change.Add(caps.reset);
        if (caps.reset_leaves_line_drawing) state->line_drawing = false;
        now = default_pen;
    }
    const struct {
        std::uint8_t bit;
        const std::string& sequence;
    } attributes[] = {{pen_bold, caps.bold},
                      {pen_blink, caps.blink},
                      {pen_reverse, caps.rev},
                      {pen_underline, caps.smul},
                      {pen_dim, caps.dim}};
    for (const auto& attribute : attributes)
        if ((wanted.attributes & attribute.bit) && !(now.attributes & attribute.bit))
            change.Add(attribute.sequence);
    if (wanted.foreground >= 0 && wanted.foreground != now.foreground && wanted.foreground < terminfo_colours)
        change.Add(Terminfo_Colour(caps, true, wanted.foreground));
    if (wanted.background >= 0 && wanted.background != now.background && wanted.background < terminfo_colours)
        change.Add(Terminfo_Colour(caps, false, wanted.background));
    change.Flush(out);
    state->pen = wanted;
    state->pen_known = true;
}

// The bytes a glyph sends, never more than it holds.
std::size_t Glyph_Length(const Glyph& glyph) { return std::min<std::size_t>(glyph.length, sizeof glyph.bytes); }

void Put_Glyph(const Terminal_Caps& caps, const Glyph& glyph, Frame_State* state, std::string* out) {
    if (glyph.line_drawing != state->line_drawing) {
        *out += glyph.line_drawing ? caps.smacs : caps.rmacs;
        state->line_drawing = glyph.line_drawing;
    }
    out->append(glyph.bytes, Glyph_Length(glyph));
}

// Whether the terminal scrolls when its last cell is written: autowrap
// that cannot be switched off and that wraps at once.
bool Last_Cell_Scrolls(const Terminal_Caps& caps) {
    return caps.auto_margins && !caps.wrap_glitch && caps.rmam.empty();
}

// In the last column the cursor waits to wrap, or stays: either way the
// next move says where it goes.
void Cursor_After_Cell(int column, Frame_State* state) {
    if (column + 1 >= state->columns)
        state->cursor_known = false;
    else
        state->cursor_column = column + 1;
}

void Put_Cell(const Terminal_Caps& caps, const Frame_Look& look, std::uint16_t cell, int column,
              Frame_State* state, std::string* out) {
    Change_Pen(caps, look.pens[cell >> 8], state, out);
    Put_Glyph(caps, look.glyphs[cell & 0xFF], state, out);
    Cursor_After_Cell(column, state);
}

// The glyphs of a run of cells drawn one after the other, in the pen and
// the character set already selected, wait here and go out in one append.
struct Glyph_Run {
    char bytes[256];
    std::size_t length = 0;
    bool Add(const Glyph& glyph) {
        const std::size_t count = Glyph_Length(glyph);
        if (length + count > sizeof bytes) return false;
        std::memcpy(bytes + length, glyph.bytes, count);
        length += count;
        return true;
    }
    void Flush(std::string* out) {
        out->append(bytes, length);
        length = 0;
    }
};

void Show_Cursor(const Terminal_Caps& caps, bool visible, Frame_State* state, std::string* out) {
    const int wanted = visible ? 1 : 0;
    if (state->cursor_visible == wanted) return;
    *out += visible ? caps.cnorm : caps.civis;
    state->cursor_visible = wanted;
}

// The cursor where the program has it, when it is shown and on the terminal.
void Place_Cursor(const Terminal_Caps& caps, int column, int row, bool visible, int columns, int rows,
                  Frame_State* state, std::string* out) {
    if (visible && column < columns && row < rows) {
        Frame_Move(caps, column, row, state, out);
        Show_Cursor(caps, true, state, out);
    } else {
        Show_Cursor(caps, false, state, out);
    }
}

// Unchanged cells between the cursor and the next change on its row are
// sent again when that costs fewer bytes than moving over them: they need
// the pen and the character set already selected.
constexpr int longest_rewritten_gap = 4;

// Updates longer than this are not tried one attribute after the other.
constexpr std::size_t most_bytes_drawn_by_attribute = 2048;

// Draws only the cells of one attribute byte, or all of them.
constexpr int every_attribute = -1;

bool Drawn_Now(std::uint16_t cell, int attribute) {
    return attribute == every_attribute || (cell >> 8) == attribute;
}

bool Cheaper_To_Rewrite(const Terminal_Caps& caps, const Frame_Look& look, const std::uint16_t* row_cells,
                        const std::uint32_t* row_shown, int column, int columns, int row, int attribute,
                        const Frame_State& state) {
    if (!state.cursor_known || state.cursor_row != row || state.cursor_column != column) return false;
    std::size_t bytes = 0;
    for (int gap = 0; gap < longest_rewritten_gap && column + gap < columns; ++gap) {
        const int at = column + gap;
        if (row_shown[at] != row_cells[at]) {
            std::string move;
            return gap > 0 && Drawn_Now(row_cells[at], attribute) &&
                   Horizontal_Move(caps, column, at, &move) && bytes < move.size();
        }
        const Pen& pen = look.pens[row_cells[at] >> 8];
        const Glyph& glyph = look.glyphs[row_cells[at] & 0xFF];
        if (!state.pen_known || !Same_Pen(pen, state.pen) || glyph.line_drawing != state.line_drawing)
            return false;
        bytes += glyph.length;
    }
    return false;
}

// What one update draws from.
struct Drawing {
    const Terminal_Caps& caps;
    const Frame_Look& look;
    const std::uint16_t* cells;
    int cell_columns;
    int columns, rows;  // the part of the cells on the terminal
    bool skip_last;
};

void Draw_Changes(const Drawing& drawing, int attribute, Frame_State* state, std::string* out) {
    Glyph_Run run;
    for (int row = 0; row < drawing.rows; ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * drawing.cell_columns;
        const std::uint16_t* row_cells = drawing.cells + base;
        std::uint32_t* row_shown = state->shown.data() + base;
        for (int column = 0; column < drawing.columns; ++column) {
            const std::uint16_t cell = row_cells[column];
            const bool changed = row_shown[column] != cell && Drawn_Now(cell, attribute);
            if (!changed && !Cheaper_To_Rewrite(drawing.caps, drawing.look, row_cells, row_shown, column,
                                                drawing.columns, row, attribute, *state))
                continue;
            if (drawing.skip_last && row == state->rows - 1 && column == state->columns - 1) continue;
            row_shown[column] = cell;
            const bool in_place = state->cursor_known && state->cursor_column == column && state->cursor_row == row;
            const Glyph& glyph = drawing.look.glyphs[cell & 0xFF];
            if (in_place && state->pen_known && Same_Pen(state->pen, drawing.look.pens[cell >> 8]) &&
                glyph.line_drawing == state->line_drawing && run.Add(glyph)) {
                Cursor_After_Cell(column, state);
                continue;
            }
            run.Flush(out);
            if (!in_place) Frame_Move(drawing.caps, column, row, state, out);
            Put_Cell(drawing.caps, drawing.look, cell, column, state, out);
        }
    }
    run.Flush(out);
}

// The fewest bytes that drawing row by row can send: the glyph of every
// cell it draws, without a move or a colour.
std::size_t Least_Bytes_Drawn(const Drawing& drawing, const Frame_State& state) {
    std::size_t bytes = 0;
    for (int row = 0; row < drawing.rows; ++row) {
        const std::size_t base = static_cast<std::size_t>(row) * drawing.cell_columns;
        for (int column = 0; column < drawing.columns; ++column) {
            const std::uint16_t cell = drawing.cells[base + column];
            if (state.shown[base + column] == cell) continue;
            if (drawing.skip_last && row == state.rows - 1 && column == state.columns - 1) continue;
            bytes += Glyph_Length(drawing.look.glyphs[cell & 0xFF]);
        }
    }
    return bytes;
}

}  // namespace

void Frame_Forget(Frame_State* state, int columns, int rows) {
    state->columns = columns;
    state->rows = rows;
    state->cell_columns = 0;
    state->shown.clear();
    state->cursor_known = false;
    state->cursor_column = state->cursor_row = 0;
    state->pen = default_pen;
    state->pen_known = false;
    state->line_drawing = false;
    state->cursor_visible = -1;
}

void Frame_Move(const Terminal_Caps& caps, int column, int row, Frame_State* state, std::string* out) {
    if (state->cursor_known && state->cursor_column == column && state->cursor_row == row) return;
    std::string best =
        column == 0 && row == 0 && !caps.home.empty() ? caps.home : Terminfo_Format(caps.cup, row, column);
    if (state->cursor_known) {
        std::string vertical, horizontal;
        if (Vertical_Move(caps, state->cursor_row, row, &vertical) &&
            Horizontal_Move(caps, state->cursor_column, column, &horizontal) &&
            vertical.size() + horizontal.size() < best.size())
            best = vertical + horizontal;
    }
    *out += best;
    state->cursor_column = column;
    state->cursor_row = row;
    state->cursor_known = true;
}

void Frame_Update(const Terminal_Caps& caps, const Frame_Look& look, const std::uint16_t* cells,
                  int cell_columns, int cell_rows, int cursor_column, int cursor_row, bool cursor_visible,
                  Frame_State* state, std::string* out) {
    const std::size_t size = static_cast<std::size_t>(cell_columns) * cell_rows;
    if (state->cell_columns != cell_columns || state->shown.size() != size) {
        state->cell_columns = cell_columns;
        state->shown.assign(size, unknown_cell);
    }
    const int rows = std::min(cell_rows, state->rows);
    const int columns = std::min(cell_columns, state->columns);
    const Drawing drawing = {caps, look, cells, cell_columns, columns, rows, Last_Cell_Scrolls(caps)};
    if (Least_Bytes_Drawn(drawing, *state) >= most_bytes_drawn_by_attribute) {
        // Too long to be tried one attribute after the other: drawn row by
        // row straight into the output, without a copy of the state.
        Draw_Changes(drawing, every_attribute, state, out);
        Place_Cursor(caps, cursor_column, cursor_row, cursor_visible, columns, rows, state, out);
        return;
    }
    // Row by row, or one attribute after the other (fewer colour changes
    // where windows of different colours lie side by side): whichever is
    // shorter.
    Frame_State by_rows = *state;
    std::string by_rows_out;
    Draw_Changes(drawing, every_attribute, &by_rows, &by_rows_out);
    std::string by_attributes_out;
    bool first_seen[256] = {};
    std::uint8_t order[256];
    int attributes = 0;
    for (std::size_t i = 0; i < size; ++i)
        if (state->shown[i] != cells[i] && !first_seen[cells[i] >> 8]) {
            first_seen[cells[i] >> 8] = true;
            order[attributes++] = static_cast<std::uint8_t>(cells[i] >> 8);
        }
    // A whole screen is drawn row by row: its colours change along every
    // row anyway.
    const bool worth_trying = attributes > 1 && by_rows_out.size() < most_bytes_drawn_by_attribute;
    Frame_State by_attributes;
    if (worth_trying) by_attributes = *state;
    for (int i = 0; worth_trying && i < attributes && by_attributes_out.size() < by_rows_out.size(); ++i)
        Draw_Changes(drawing, order[i], &by_attributes, &by_attributes_out);
    if (worth_trying && by_attributes_out.size() < by_rows_out.size()) {
        *state = std::move(by_attributes);
        *out += by_attributes_out;
    } else {
        *state = std::move(by_rows);
        *out += by_rows_out;
    }
    Place_Cursor(caps, cursor_column, cursor_row, cursor_visible, columns, rows, state, out);
}
