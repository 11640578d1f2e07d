// The parts of the terminal device (platform/terminal/terminal.cpp) that
// can be checked without a terminal. The device itself is terminal_device
// in platform/device.h.
#pragma once

#include <cstdint>

// How long a wait for input may block so that the program sees every new
// minute: 0 when the minute of the day (hour * 60 + minute) differs from the
// last one the program saw (*known_minute, which then becomes the present
// one), else the milliseconds until the next minute begins.
int Terminal_Wait_Milliseconds(int minute_of_day, int* known_minute, int second, int millisecond);
