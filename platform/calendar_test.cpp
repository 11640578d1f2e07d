// The calendar of the device clocks: weekdays across the century and
// leap-year rules, and the day numbers the recorder counts minutes by.
#include "platform/calendar.h"

#include <gtest/gtest.h>

namespace {

TEST(Calendar, WeekdaysAndMonthLengths) {
    const struct {
        int year, month, day;
        int weekday;  // 0 Sunday
        int month_days;
    } cases[] = {
        {1, 1, 1, 1, 31},       // the first day of the calendar, a Monday
        {1900, 2, 28, 3, 28},   // a century that is no leap year
        {2000, 2, 29, 2, 29},   // one that is
        {2024, 2, 29, 4, 29},   // an ordinary leap year
        {2026, 1, 5, 1, 31},    // the replay's own start date
        {2027, 1, 3, 0, 31},    // a Sunday
        {2099, 12, 31, 4, 31},  // the end of the century
        {2100, 3, 1, 1, 31},    // after a February of 28 days
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Day_Of_Week(c.year, c.month, c.day), c.weekday) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(Days_In_Month(c.year, static_cast<std::uint8_t>(c.month)), c.month_days) << c.year;
    }
}

TEST(Calendar, DayNumbersFollowEachOtherOverMonthAndYearEnds) {
    EXPECT_EQ(Day_Number(2024, 3, 1) - Day_Number(2024, 2, 28), 2);
    EXPECT_EQ(Day_Number(2023, 3, 1) - Day_Number(2023, 2, 28), 1);
    EXPECT_EQ(Day_Number(2027, 1, 1) - Day_Number(2026, 12, 31), 1);
    EXPECT_EQ(Day_Number(2001, 1, 1) - Day_Number(2000, 1, 1), 366);
}

}  // namespace
