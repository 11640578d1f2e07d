// A scripted machine for tests and fuzz targets: a device that hands out
// queued keys, mouse changes and clock steps one per wait of the program,
// with a clock, disks and diskette drives set by the caller, and the reset
// of every area to its state before start-up.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// One input the device hands out at a wait of the program.
struct Fake_Input {
    enum Kind : std::uint8_t { KEY, MOUSE, MINUTE, RESIZE, NEW_DAY } kind;
    // key: char, scan; mouse: column, row, buttons; resize: columns, rows;
    // new day: day of the week, month, day
    std::uint8_t a, b, c;
};

// Starts the machine on the device with no input queued, the clock at
// Monday, January 5, 9:00, no disk and no diskette drive. When the queue
// runs out while the program waits, the process ends with this code, the
// one a replay ends with.
constexpr int fake_input_ended = 124;
void Start_Fake_Device(std::uint8_t columns, std::uint8_t rows, std::uint8_t mode,
                       Code_Page code_page = CODE_PAGE_437);
void Fake_Queue(const Fake_Input& input);
void Fake_Key(std::uint8_t char_code, std::uint8_t scan_code = 0);
void Fake_Mouse(std::uint8_t column, std::uint8_t row, std::uint8_t buttons = 0);
void Fake_Minute();
// The clock turns to 0:00 of this date at that wait (the date that follows
// the one before, as the caller gives it).
void Fake_New_Day(std::uint8_t day_of_week, std::uint8_t month, std::uint8_t day);
// The terminal changes size (Machine_Resize) at that wait.
void Fake_Resize(std::uint8_t columns, std::uint8_t rows);
void Fake_Clock(std::uint8_t hour, std::uint8_t minute, std::uint8_t day_of_week = 1, std::uint8_t month = 1,
                std::uint8_t day = 5);
// The free-space query of a drive number answers these bytes (drives not
// given fail).
void Fake_Disk(std::uint8_t drive, std::uint64_t free_bytes);
void Fake_Equipment(std::uint8_t equipment_byte);

// Every area's globals back at their values before start-up.
void Reset_Every_Area();

// Runs f and returns the exit code it ended the process with, or -1 when
// it returned.
template <typename F>
int Exit_Code_Of(F f) {
    try {
        f();
    } catch (const Process_End& end) {
        return end.code;
    }
    return -1;
}
