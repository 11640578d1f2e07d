// The Gregorian calendar of the clocks the devices keep and record.
#include "platform/calendar.h"

bool Leap_Year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::uint8_t Days_In_Month(int year, std::uint8_t month) {
    static const std::uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Leap_Year(year) ? 29 : days[month - 1];
}

long Day_Number(int year, int month, int day) {
    if (month <= 2) --year;
    long era = year / 400;
    long of_era = year - era * 400;
    long of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    return era * 146097 + of_era * 365 + of_era / 4 - of_era / 100 + of_year;
}

// Day number 0 is a Wednesday.
std::uint8_t Day_Of_Week(int year, int month, int day) {
    return static_cast<std::uint8_t>((Day_Number(year, month, day) + 3) % 7);
}
