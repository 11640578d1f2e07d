// The script's lexical rules and the helpers that take a line apart. The
// helpers only read their text; none of them changes it.
#include "script/reader.h"

#include "core/messages.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "script/tree.h"

namespace {

constexpr int line_limit = line_room - 1;
constexpr char end_mark = static_cast<char>(0xFF);

// The end of the file, or the byte 0xFF, which DOS programs read as it.
bool At_End(int c) { return c < 0 || c == 0xFF; }

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Reads and drops the rest of a line, up to its line feed or the end.
void Drop_Rest_Of_Line(Dos_File* file) {
    int c;
    do c = Platform_Read_Char(file);
    while (c != '\n' && !At_End(c));
}

const char* After_Blanks(const char* text) {
    while (*text == ' ') ++text;
    return text;
}

// Steps past the first `mark` and the blanks after it; the end of the text
// when it holds none.
const char* After_Mark(const char* text, char mark) {
    while (*text && *text != mark) ++text;
    if (!*text) return text;
    return After_Blanks(text + 1);
}

}  // namespace

void Read_Line(char* buffer, Dos_File* file) {
    l_len = 0;
    bool quoted = false;
    int c = Platform_Read_Char(file);
    if (At_End(c)) {
        buffer[0] = end_mark;
        return;
    }
    while (c != '\n' && !At_End(c)) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted && allow_comments) {
            Drop_Rest_Of_Line(file);
            break;
        }
        if (c == '\t') c = ' ';
        bool second_leading_blank = c == ' ' && l_len == 1 && buffer[0] == ' ';
        if (!second_leading_blank && l_len < line_limit) buffer[l_len++] = static_cast<char>(c);
        c = Platform_Read_Char(file);
    }
    while (l_len > 0 && buffer[l_len - 1] == ' ') --l_len;
    buffer[l_len] = 0;
    ++line_count;
}

std::uint16_t Compare(const char* text, const char* keyword) {
    for (; *keyword; ++keyword, ++text) {
        if ((*text | 0x20) != (*keyword | 0x20)) return 0;
        // The end of the text has matched a blank of the keyword; nothing
        // after the terminator is read, so only a final blank matches it.
        if (*text == 0) return keyword[1] == 0 ? 1 : 0;
    }
    return 1;
}

const char* After_Space(const char* text) { return After_Mark(text, ' '); }

const char* After_Equals(const char* text) { return After_Mark(text, '='); }

const char* After_Comma(const char* text) { return After_Mark(text, ','); }

std::uint8_t Get_Value(const char* text, std::uint8_t default_value) {
    while (*text && *text != ',' && !Is_Digit(*text)) ++text;
    if (!Is_Digit(*text)) return default_value;
    // Only the last three digits count, so any run of digits stays small.
    unsigned value = 0;
    for (; Is_Digit(*text); ++text) value = (value * 10 + static_cast<unsigned>(*text - '0')) % 1000;
    if (value > 255) Critical_Error(message_illegal_value);
    return static_cast<std::uint8_t>(value);
}

std::uint8_t Get_Palette(const char* text, std::uint8_t default_palette_number) {
    if (!color_monitor) return default_palette_number;
    std::uint8_t number = Get_Value(text, default_palette_number);
    return number < 10 ? number : default_palette_number;
}

std::uint8_t Get_Color(const char* text, std::uint8_t default_attribute) {
    if (!color_monitor) return default_attribute;
    std::uint8_t background = Get_Value(text, static_cast<std::uint8_t>(default_attribute >> 4));
    std::uint8_t foreground =
        Get_Value(After_Comma(text), static_cast<std::uint8_t>(default_attribute & 0x0F));
    return static_cast<std::uint8_t>((background << 4) | foreground);
}

std::uint16_t Equal_Ignoring_Case(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (Upper(*a) != Upper(*b)) return 0;
    return *a == *b ? 1 : 0;
}
