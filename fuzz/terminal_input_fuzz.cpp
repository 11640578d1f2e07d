// The terminal device's input decoder on arbitrary input. Curses hands the
// device characters, key codes by name and mouse events, so the bytes are
// read as a stream of those pieces: most bytes are characters as they
// stand (escape sequences that curses does not know arrive this way),
// marker bytes bring a wide character, a key name, a mouse event. The
// stream is then decoded as the device decodes it, whole and with more
// input said to follow.
#include <curses.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/terminal/keys.h"

namespace {

constexpr std::uint8_t wide_marker = 0xF0;
constexpr std::uint8_t key_marker = 0xF1;
constexpr std::uint8_t named_key_marker = 0xF2;
constexpr std::uint8_t mouse_marker = 0xF3;

// Names curses gives, so that the fuzzer need not find them letter by letter.
const char* const curses_names[] = {
    "KEY_UP",    "KEY_DOWN",  "KEY_LEFT",   "KEY_RIGHT",     "KEY_HOME",  "KEY_END",   "KEY_PPAGE",
    "KEY_NPAGE", "KEY_IC",    "KEY_DC",     "KEY_BACKSPACE", "KEY_ENTER", "KEY_BTAB",  "KEY_SR",
    "KEY_SF",    "KEY_SLEFT", "KEY_SRIGHT", "KEY_SHOME",     "KEY_SEND",  "KEY_SIC",   "KEY_SDC",
    "KEY_A1",    "KEY_C3",    "KEY_FIND",   "KEY_LL",        "KEY_F(1)",  "KEY_F(13)", "KEY_F(25)",
    "KEY_F(49)", "KEY_F(61)", "KEY_F(72)",  "KEY_F(73)",     "KEY_F(0)",  "KEY_F(-1)", "KEY_F(12",
    "kLFT5",     "kRIT3",     "kUP9",       "kDN1",          "kHOM",      "kEND10",    "KEY_RESIZE",
    "KEY_MOUSE", "",
};

struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t Byte() { return at < size ? data[at++] : 0; }
};

std::vector<Terminal_Input> Pieces_Of(Reader& reader) {
    std::vector<Terminal_Input> pieces;
    while (reader.at < reader.size) {
        Terminal_Input piece{};
        std::uint8_t byte = reader.Byte();
        if (byte == wide_marker) {
            piece.kind = Terminal_Input::CHARACTER;
            for (int i = 0; i < 3; ++i) piece.character = (piece.character << 8) | reader.Byte();
        } else if (byte == key_marker) {
            piece.kind = Terminal_Input::KEY;
            const char* name = curses_names[reader.Byte() % (sizeof curses_names / sizeof curses_names[0])];
            std::strncpy(piece.name, name, sizeof piece.name - 1);
        } else if (byte == named_key_marker) {
            piece.kind = Terminal_Input::KEY;
            std::size_t length = reader.Byte() % sizeof piece.name;
            for (std::size_t i = 0; i < length && i + 1 < sizeof piece.name; ++i)
                piece.name[i] = static_cast<char>(reader.Byte());
        } else if (byte == mouse_marker) {
            piece.kind = Terminal_Input::MOUSE;
            piece.column = static_cast<std::int8_t>(reader.Byte()) * 3;
            piece.row = static_cast<std::int8_t>(reader.Byte()) * 3;
            std::uint64_t states[2];
            std::uint64_t state = 0;
            for (int i = 0; i < 4; ++i) state = (state << 8) | reader.Byte();
            int count = Split_Mouse_Clicks(state, states);
            if (count < 1 || count > 2) std::abort();
            for (int i = 0; i < count; ++i) {
                piece.mouse_state = states[i];
                pieces.push_back(piece);
            }
            continue;
        } else {
            piece.kind = Terminal_Input::CHARACTER;
            piece.character = byte;
        }
        pieces.push_back(piece);
    }
    return pieces;
}

// Decodes the pieces as the device does. Without more to follow every
// piece is taken; with more to follow only a short tail may wait, since a
// full buffer that never empties would stop the keyboard for good.
void Decode_All(const std::vector<Terminal_Input>& pieces, bool more_may_follow, Code_Page code_page) {
    std::uint8_t buttons_held = 0;
    std::size_t used = 0;
    while (used < pieces.size()) {
        Terminal_Event event{};
        std::size_t left = pieces.size() - used;
        std::size_t taken = Decode_Terminal_Input(pieces.data() + used, left, more_may_follow, code_page,
                                                  buttons_held, &event);
        if (taken > left) std::abort();
        if (taken == 0) {
            if (!more_may_follow || left > 64) std::abort();
            return;
        }
        if (event.kind != Terminal_Event::NOTHING && event.kind != Terminal_Event::KEY &&
            event.kind != Terminal_Event::MOUSE)
            std::abort();
        if (event.kind == Terminal_Event::MOUSE) {
            if (event.buttons > 3) std::abort();
            buttons_held = event.buttons;
        }
        used += taken;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const Code_Page pages[] = {CODE_PAGE_437, CODE_PAGE_865, CODE_PAGE_KAMENICKY};
    Code_Page code_page = pages[data[0] % 3];
    Reader reader{data + 1, size - 1};
    std::vector<Terminal_Input> pieces = Pieces_Of(reader);
    Decode_All(pieces, false, code_page);
    Decode_All(pieces, true, code_page);
    return 0;
}
