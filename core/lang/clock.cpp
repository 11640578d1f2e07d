// The clock text of the header and the screen saver, in the edition's form.
#include <cstdio>

#include "core/lang/lang.h"

namespace {

constexpr int clock_room = 40;

// A day or month number the tables do not hold, or an entry left empty,
// gives an empty name rather than a read outside the table.
const char* Name_Or_Empty(const char* const* table, int entries, int index) {
    if (index < 0 || index >= entries || table[index] == nullptr) return "";
    return table[index];
}

}  // namespace

void Format_Clock(const Edition& of, std::uint8_t day_of_week, std::uint8_t month, std::uint8_t day,
                  std::uint8_t hour, std::uint8_t minute, char* out) {
    const char* day_text = Name_Or_Empty(of.day_name, 7, day_of_week);
    const char* month_text = Name_Or_Empty(of.month_name, 13, month);
    if (!of.twelve_hour_clock) {
        std::snprintf(out, clock_room, "%s, %d. %s, %d:%02d", day_text, day, month_text, hour, minute);
        return;
    }
    int shown_hour = hour;
    const char* half = " am";
    if (shown_hour >= 12) {
        shown_hour -= 12;
        half = " pm";
    }
    if (shown_hour == 0) shown_hour = 12;
    std::snprintf(out, clock_room, "%s, %s %d, %d:%02d%s", day_text, month_text, day, shown_hour, minute,
                  half);
}
