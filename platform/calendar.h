// The Gregorian calendar of the clocks the devices keep and record. Owned by
// platform/calendar.cpp.
#pragma once

#include <cstdint>

bool Leap_Year(int year);
// month 1 to 12.
std::uint8_t Days_In_Month(int year, std::uint8_t month);
// Days since 1 March of year 0.
long Day_Number(int year, int month, int day);
// 0 Sunday .. 6 Saturday.
std::uint8_t Day_Of_Week(int year, int month, int day);
