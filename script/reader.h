// Reading script lines and taking them apart. Owned by script/reader.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

struct Dos_File;
struct Line_Window;

constexpr int line_room = 141;  // 140 characters and the NUL

// The next line of the file with the rules applied, NUL-terminated; null
// at the end of the file. `window` is the file's Platform_Line_Window. The
// line stands in the file's own bytes where the rules leave it in place,
// else in `room` (at least 141 bytes); either way it lasts until this file
// is read on.
const char* Next_Line(Dos_File* file, Line_Window* window, char* room);
// The line Next_Line gave last, copied into `room` (at least 141 bytes)
// when it is not there already: for a line whose handler reads on in its
// own file. Returns room.
const char* Keep_Line(const char* line, char* room);
// The line last read as the host wrote it, when that differs from its
// program text (a UTF-8 file, characters beyond ASCII), with the same rules
// applied; else null. Lost: some character of it has no byte of its own.
extern const char* host_line;
extern bool host_line_lost;
// The length of a line's text for its handler: l_len, but never past a NUL
// byte the line may hold; known without measuring for the line last read.
std::size_t Line_Text_Length(const char* line);
// The host text of the line last read from `within` (a pointer into the
// line Next_Line gave) to its end, or `within` when the line's host
// text is its program text. Names of files in a script are these bytes.
const char* Host_Text(const char* within);
// 1 when the text begins with the keyword, letters in either case; a
// blank that ends the keyword also matches the end of the text. Inline:
// loading and the check compare most lines with several keywords, and
// most part from them at the first byte.
inline std::uint16_t Compare(const char* text, const char* keyword) {
    for (; *keyword; ++keyword, ++text) {
        if ((*text | 0x20) != (*keyword | 0x20)) return 0;
        // The end of the text has matched a blank of the keyword; nothing
        // after the terminator is read, so only a final blank matches it.
        if (*text == 0) return keyword[1] == 0 ? 1 : 0;
    }
    return 1;
}
const char* After_Space(const char* text);
const char* After_Equals(const char* text);
const char* After_Comma(const char* text);
// The first number of the text before a comma (its last three digits;
// fatal past 255), or default_value when that field holds none.
std::uint8_t Get_Value(const char* text, std::uint8_t default_value);
std::uint8_t Get_Palette(const char* text, std::uint8_t default_palette_number);
std::uint8_t Get_Color(const char* text, std::uint8_t default_attribute);

// 1 when the two texts are equal as wholes, the letters A to Z compared
// without regard to case and every other byte exactly.
std::uint16_t Equal_Ignoring_Case(const char* a, const char* b);
