// The clock text of the header and the screen saver, in the edition's form.
// It is put together by hand: the header is drawn on the way to the first
// frame, and the C library's formatted printing costs a good part of the
// header's time when it is first called.
#include <cstddef>

#include "core/lang/lang.h"

namespace {

constexpr std::size_t clock_room = 40;

// A day or month number the tables do not hold, or an entry left empty,
// gives an empty name rather than a read outside the table.
const char* Name_Or_Empty(const char* const* table, int entries, int index) {
    if (index < 0 || index >= entries || table[index] == nullptr) return "";
    return table[index];
}

// The clock text being made: what does not fit in clock_room is cut off,
// and the text always ends with its NUL.
struct Clock_Text {
    char* out;
    std::size_t used;
};

void Append(Clock_Text* text, const char* part) {
    for (; *part && text->used + 1 < clock_room; ++part) text->out[text->used++] = *part;
    text->out[text->used] = 0;
}

// A number of the clock (0 to 255), with a leading zero below 10 when
// `two_digits`.
void Append_Number(Clock_Text* text, int number, bool two_digits) {
    char digits[4] = {};
    std::size_t at = 0;
    if (number >= 100) digits[at++] = static_cast<char>('0' + number / 100 % 10);
    if (number >= 10 || two_digits) digits[at++] = static_cast<char>('0' + number / 10 % 10);
    digits[at] = static_cast<char>('0' + number % 10);
    Append(text, digits);
}

}  // namespace

void Format_Clock(const Edition& of, std::uint8_t day_of_week, std::uint8_t month, std::uint8_t day,
                  std::uint8_t hour, std::uint8_t minute, char* out) {
    const char* day_text = Name_Or_Empty(of.day_name, 7, day_of_week);
    const char* month_text = Name_Or_Empty(of.month_name, 13, month);
    Clock_Text text{out, 0};
    out[0] = 0;
    Append(&text, day_text);
    Append(&text, ", ");
    if (!of.twelve_hour_clock) {
        // "Sonntag, 3. Januar, 14:05"
        Append_Number(&text, day, false);
        Append(&text, ". ");
        Append(&text, month_text);
        Append(&text, ", ");
        Append_Number(&text, hour, false);
        Append(&text, ":");
        Append_Number(&text, minute, true);
        return;
    }
    int shown_hour = hour;
    const char* half = " am";
    if (shown_hour >= 12) {
        shown_hour -= 12;
        half = " pm";
    }
    if (shown_hour == 0) shown_hour = 12;
    // "Sunday, January 3, 2:05 pm"
    Append(&text, month_text);
    Append(&text, " ");
    Append_Number(&text, day, false);
    Append(&text, ", ");
    Append_Number(&text, shown_hour, false);
    Append(&text, ":");
    Append_Number(&text, minute, true);
    Append(&text, half);
}
