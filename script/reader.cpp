// The script's lexical rules and the helpers that take a line apart. The
// helpers only read their text; none of them changes it.
#include "script/reader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
constexpr std::uint64_t Holds(std::uint64_t word, char byte) {
    return Platform_Word_Holds(word, static_cast<unsigned char>(byte));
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

// ---- lines split from the file's window

// Where in a group of 16 bytes the bytes stand that end a line (line feed,
// and FFh where it ends lines) and those the rules look at, one bit each
// (bit i for the byte at i). Most lines end within their first group
// holding no byte the rules look at but the CR before the line feed, so
// the kinds are masks rather than a branch on every byte.
constexpr int group_size = 16;
using Group_Bits = std::uint32_t;

struct Group {
    Group_Bits ends;  // line feeds (and FFh where they end lines)
    Group_Bits crs;
    Group_Bits others;  // semicolons, tabs and NULs
};

// `mark` is FFh where it ends lines, else a line feed again.
#if defined(__SSE2__)
Group_Bits Bits_Of(__m128i group, char c) {
    return static_cast<Group_Bits>(_mm_movemask_epi8(_mm_cmpeq_epi8(group, _mm_set1_epi8(c))));
}

[[gnu::always_inline]] inline Group Group_At(const char* bytes, char mark) {
    __m128i group = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    __m128i ends =
        _mm_or_si128(_mm_cmpeq_epi8(group, _mm_set1_epi8('\n')), _mm_cmpeq_epi8(group, _mm_set1_epi8(mark)));
    __m128i others = _mm_or_si128(
        _mm_cmpeq_epi8(group, _mm_set1_epi8(';')),
        _mm_or_si128(_mm_cmpeq_epi8(group, _mm_set1_epi8('\t')), _mm_cmpeq_epi8(group, _mm_setzero_si128())));
    return {static_cast<Group_Bits>(_mm_movemask_epi8(ends)), Bits_Of(group, '\r'),
            static_cast<Group_Bits>(_mm_movemask_epi8(others))};
}
#else
[[gnu::always_inline]] inline Group Group_At(const char* bytes, char mark) {
    Group group{};
    for (int i = 0; i < group_size; ++i) {
        char c = bytes[i];
        Group_Bits bit = Group_Bits{1} << i;
        if (c == '\n' || c == mark) group.ends |= bit;
        if (c == '\r') group.crs |= bit;
        if (c == ';' || c == '\t' || c == 0) group.others |= bit;
    }
    return group;
}
#endif

Group_Bits Below(int bit) { return (Group_Bits{1} << bit) - 1; }

// One line of the window: where its end stands, and what the rules found
// in it.
struct Split_Line {
    char* end;        // its line feed, FFh, or the end of the window
    char* first_cr;   // the CRs that end it begin here; or null
    char* comment;    // the semicolon that begins a comment, or null
    char* first_nul;  // before any comment; or null
    bool tab;         // before any comment
    bool inner_cr;    // a CR with more of the line after it
};

// A CR is dropped where only CRs stand between it and the line's end; one
// at the group's last byte is told by the byte after it.
bool Holds_Inner_Cr(const char* bytes, const Group& group, Group_Bits bits, const char* window_end,
                    bool marks) {
    Group_Bits inner = group.crs & bits & ~((group.crs | group.ends) >> 1);
    for (; inner; inner &= inner - 1) {
        const char* cr = bytes + std::countr_zero(inner);
        if (cr + 1 < window_end && cr[1] != '\r' && cr[1] != '\n' && !(marks && cr[1] == end_mark))
            return true;
    }
    return false;
}

// Whether a quote is open before `at`: quotes are counted only when a
// semicolon makes them matter.
bool Quoted_Before(const char* line_start, const char* at) {
    bool quoted = false;
    for (const char* byte = line_start; byte < at; ++byte) quoted = quoted != (*byte == '"');
    return quoted;
}

// What the rules find in the bytes of `bits` of a group that holds a
// semicolon, tab or NUL.
[[gnu::noinline]] void Rule_Group(const char* line_start, char* bytes, Group_Bits others_found,
                                  Group_Bits bits, Split_Line* line) {
    Group_Bits semicolons = 0;
    Group_Bits tabs = 0;
    Group_Bits nuls = 0;
    for (Group_Bits others = others_found & bits; others; others &= others - 1) {
        int at = std::countr_zero(others);
        Group_Bits bit = Group_Bits{1} << at;
        if (bytes[at] == ';')
            semicolons |= bit;
        else if (bytes[at] == '\t')
            tabs |= bit;
        else
            nuls |= bit;
    }
    Group_Bits before_comment = bits;
    if (allow_comments) {
        for (; semicolons; semicolons &= semicolons - 1) {
            int at = std::countr_zero(semicolons);
            if (!Quoted_Before(line_start, bytes + at)) {
                line->comment = bytes + at;
                before_comment = Below(at);
                break;
            }
        }
    }
    if (tabs & before_comment) line->tab = true;
    if (!line->first_nul && (nuls & before_comment))
        line->first_nul = bytes + std::countr_zero(nuls & before_comment);
}

Split_Line Split(char* at, char* window_end, bool marks) {
    Split_Line line{window_end, nullptr, nullptr, nullptr, false, false};
    char mark = marks ? end_mark : '\n';
    for (char* bytes = at; bytes < window_end; bytes += group_size) {
        auto left = static_cast<std::size_t>(window_end - bytes);
        Group group;
        Group_Bits bits = ~Group_Bits{0};
        if (left >= group_size) {
            group = Group_At(bytes, mark);
        } else {
            // The last bytes of the window: those past them count as none.
            char padded[group_size];
            std::memset(padded, 'x', sizeof padded);
            std::memcpy(padded, bytes, left);
            group = Group_At(padded, mark);
            bits = Below(static_cast<int>(left));
        }
        if (group.ends & bits) {
            int end = std::countr_zero(group.ends & bits);
            line.end = bytes + end;
            bits = Below(end);
        }
        // Every CR of a line without one inside it stands in the run at its
        // end, so the first CR seen begins that run.
        if (group.crs & bits) {
            if (!line.first_cr) line.first_cr = bytes + std::countr_zero(group.crs & bits);
            if (Holds_Inner_Cr(bytes, group, bits, window_end, marks)) line.inner_cr = true;
        }
        if (!line.comment && (group.others & bits)) Rule_Group(at, bytes, group.others, bits, &line);
        if (line.end != window_end) break;
    }
    return line;
}

// Most lines: one that ends within its first group, which holds no byte
// the rules look at but the CRs before its end. False for any other, the
// line then split as above.
[[gnu::always_inline]] inline bool Split_Short(char* at, const Line_Window* window, Split_Line* line) {
    if (window->end - at < group_size) return false;
    Group group = Group_At(at, window->marks ? end_mark : '\n');
    if (!group.ends) return false;
    int end = std::countr_zero(group.ends);
    Group_Bits bits = Below(end);
    Group_Bits crs = group.crs & bits;
    if ((group.others & bits) | (crs & ~((group.crs | group.ends) >> 1))) return false;
    line->end = at + end;
    line->first_cr = crs ? at + std::countr_zero(crs) : nullptr;
    return true;
}

// The next line of the window with the rules applied, in place: its text
// begins at the returned byte and ends with a NUL written after it. Null
// when the line needs the platform's own reading (a CR inside it), the
// window left as it was; `ended` when the line reads as the end of the
// file.
char* Take_From_Window(Line_Window* window, Dos_File* file, bool* ended) {
    char* at = window->at;
    Split_Line split{window->end, nullptr, nullptr, nullptr, false, false};
    if (!Split_Short(at, window, &split)) {
        split = Split(at, window->end, window->marks);
        if (split.inner_cr) return nullptr;
    }
    char* stop = split.end;
    char* content_end = split.first_cr ? split.first_cr : stop;
    bool by_mark = stop < window->end && *stop == end_mark;
    window->at = stop < window->end ? stop + 1 : stop;
    // A line that begins with FFh ends the file, as the end itself does.
    if (by_mark && content_end == at) {
        *ended = true;
        return nullptr;
    }
    // Blanks at the start shrink to the last of them, made a space.
    char* text = at;
    if (at < content_end && Is_Blank(*at)) {
        while (text < content_end && Is_Blank(*text)) ++text;
        --text;
    }
    char* kept_end = split.comment ? split.comment : content_end;
    if (static_cast<std::size_t>(kept_end - text) > line_limit) kept_end = text + line_limit;
    while (kept_end > text && Is_Blank(kept_end[-1])) --kept_end;
    auto used = static_cast<std::size_t>(kept_end - text);
    last_length = used;
    last_text_length =
        split.first_nul ? std::min(used, static_cast<std::size_t>(split.first_nul - text)) : used;
    l_len = static_cast<std::uint8_t>(used);
    ++line_count;
    if (script_checked) {
        Text_Line raw{at, static_cast<std::size_t>(content_end - at), nullptr, 0, false, by_mark};
        Check_Raw_Line(raw, file);
    }
    // The check has seen the line as written; now it becomes program text.
    if (text != at) *text = ' ';
    if (split.tab) std::replace(text, kept_end, '\t', ' ');
    *kept_end = 0;
    return text;
}

}  // namespace

const char* host_line = nullptr;
bool host_line_lost = false;

const char* Next_Line(Dos_File* file, Line_Window* window, char* room) {
    l_len = 0;
    host_line = nullptr;
    host_line_lost = false;
    last_buffer = nullptr;
    last_length = 0;
    if (window && window->at == window->end) window = Platform_Fill_Line_Window(file);
    if (window) {
        bool ended = false;
        char* line = Take_From_Window(window, file, &ended);
        if (ended) return nullptr;
        if (line) return last_buffer = line;
    }
    Text_Line line{};
    // A line that begins with FFh ends the file, as the end itself does.
    if (!Platform_Read_Line(file, &line) || (line.length == 0 && line.ends_at_mark)) return nullptr;
    last_buffer = room;
    last_length = Take_Line(line.text, line.length, room, &last_text_length);
    l_len = static_cast<std::uint8_t>(last_length);
    if (line.host) {
        Take_Host_Line(line.host, line.host_length, host_buffer);
        host_line = host_buffer;
        host_line_lost = line.lost;
    }
    ++line_count;
    if (script_checked) Check_Raw_Line(line, file);
    return room;
}

const char* Keep_Line(const char* line, char* room) {
    if (line == room) return room;
    std::memcpy(room, line, static_cast<std::size_t>(l_len) + 1);
    if (line == last_buffer) last_buffer = room;
    return room;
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
