// The script's lexical rules and the helpers that take a line apart. The
// helpers only read their text; none of them changes it.
#include "script/reader.h"

#include <algorithm>
#include <cstring>

#include "core/messages.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "script/check.h"
#include "script/tree.h"

namespace {

constexpr std::size_t line_limit = line_room - 1;
constexpr char end_mark = static_cast<char>(0xFF);
// A character of host text takes at most four bytes.
constexpr std::size_t host_line_room = line_limit * 4 + 1;

char host_buffer[host_line_room];
// The buffer the last line was read into and the length it was given.
const char* last_buffer = nullptr;
std::size_t last_length = 0;
std::size_t last_text_length = 0;

bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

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

// Whether any of eight bytes is `byte`.
constexpr std::uint64_t every_byte = 0x0101010101010101u;
constexpr std::uint64_t high_bits = 0x8080808080808080u;
constexpr std::uint64_t Holds(std::uint64_t word, char byte) {
    std::uint64_t difference = word ^ (every_byte * static_cast<unsigned char>(byte));
    return (difference - every_byte) & ~difference & high_bits;
}

// A NUL ends the text of its line for the handlers (see Line_Text_Length),
// so the reader notes where the first one stands.
bool Is_Ruled(char c) { return c == '"' || c == ';' || c == '\t' || c == 0; }

bool Is_Blank(char c) { return c == ' ' || c == '\t'; }

// The first quote, semicolon, tab or NUL from `at` on, or `count`.
std::size_t Next_Ruled(const char* from, std::size_t at, std::size_t count) {
    for (std::uint64_t word; at + sizeof word <= count; at += sizeof word) {
        std::memcpy(&word, from + at, sizeof word);
        if (Holds(word, '"') | Holds(word, ';') | Holds(word, '\t') | Holds(word, 0)) break;
    }
    while (at < count && !Is_Ruled(from[at])) ++at;
    return at;
}

std::size_t Without_Trailing_Blanks(const char* text, std::size_t used) {
    while (used > 0 && text[used - 1] == ' ') --used;
    return used;
}

// The rules of a script line: a ";" outside quotes begins a comment where
// comments are allowed, a tab is a blank, blanks at the start shrink to
// one, 140 characters are kept, and the blanks at the end are dropped.
// Returns the length kept in `out`, and in `text_length` the length before
// the first NUL. Program text: the runs of bytes between the ones the rules
// look at are copied whole.
std::size_t Take_Line(const char* from, std::size_t count, char* out, std::size_t* text_length) {
    std::size_t at = 0;
    std::size_t used = 0;
    std::size_t first_nul = line_room;
    if (count > 0 && Is_Blank(from[0])) {
        out[used++] = ' ';
        while (at < count && Is_Blank(from[at])) ++at;
    }
    bool quoted = false;
    while (at < count) {
        std::size_t next = Next_Ruled(from, at, count);
        std::size_t run = std::min(next - at, line_limit - used);
        std::memcpy(out + used, from + at, run);
        used += run;
        if (next == count) break;
        char c = from[next];
        at = next + 1;
        if (c == ';' && !quoted && allow_comments) break;
        if (c == '"') quoted = !quoted;
        if (c == 0 && used < first_nul) first_nul = used;
        if (used < line_limit) out[used++] = c == '\t' ? ' ' : c;
    }
    used = Without_Trailing_Blanks(out, used);
    out[used] = 0;
    *text_length = std::min(used, first_nul);
    return used;
}

// The same rules for host text, where a character may take several bytes.
std::size_t Take_Host_Line(const char* from, std::size_t count, char* out) {
    std::size_t used = 0;
    std::size_t characters = 0;
    bool quoted = false;
    bool keeping = true;
    for (std::size_t i = 0; i < count; ++i) {
        char c = from[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted && allow_comments) {
            break;
        } else if (c == '\t') {
            c = ' ';
        }
        if (Platform_Host_Continues(c)) {
            if (keeping) out[used++] = c;
            continue;
        }
        if (c == ' ' && used == 1 && out[0] == ' ') continue;
        keeping = characters < line_limit;
        if (keeping) {
            out[used++] = c;
            ++characters;
        }
    }
    used = Without_Trailing_Blanks(out, used);
    out[used] = 0;
    return used;
}

}  // namespace

const char* host_line = nullptr;
bool host_line_lost = false;

bool At_End_Of_File(const char* line) { return line[0] == end_mark; }

void Read_Line(char* buffer, Dos_File* file) {
    l_len = 0;
    host_line = nullptr;
    host_line_lost = false;
    last_buffer = buffer;
    last_length = 0;
    Text_Line line{};
    // A line that begins with FFh ends the file, as the end itself does.
    if (!Platform_Read_Line(file, &line) || (line.length == 0 && line.ends_at_mark)) {
        buffer[0] = end_mark;
        return;
    }
    last_length = Take_Line(line.text, line.length, buffer, &last_text_length);
    l_len = static_cast<std::uint8_t>(last_length);
    if (line.host) {
        Take_Host_Line(line.host, line.host_length, host_buffer);
        host_line = host_buffer;
        host_line_lost = line.lost;
    }
    ++line_count;
    if (script_checked) Check_Raw_Line(line, file);
}

std::size_t Line_Text_Length(const char* line) {
    if (line == last_buffer && l_len == last_length) return last_text_length;
    return strnlen(line, l_len);
}

const char* Host_Text(const char* within) {
    if (!host_line || !last_buffer || within < last_buffer || within > last_buffer + last_length) return within;
    auto characters = static_cast<std::size_t>(within - last_buffer);
    const char* host = host_line;
    for (; characters > 0 && *host; --characters) {
        ++host;
        while (Platform_Host_Continues(*host)) ++host;
    }
    return host;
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
