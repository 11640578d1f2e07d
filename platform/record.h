// The recorder: with VX_RECORD=FILE, a session on the terminal is written as
// a replay file (the format of platform/replay/) that reproduces it. Each
// process writes a file of its own, FILE.1, FILE.2, ... (the next free
// number): first the machine as the process found it, then each answer of
// the machine and each input, every line as soon as it happens (the inputs
// of one poll of the device when that poll ends). Owned by
// platform/record.cpp; the machine (platform/machine.cpp) feeds it.
#pragma once

#include <cstdint>

#include "platform/device.h"

// Opens the next free FILE.N when VX_RECORD names FILE and writes the
// machine lines: the launcher's state (arguments, t and the window path of
// the hand-off file) as the replay runner's header lines, the screen, the
// video mode, the clock and the network connections. Without VX_RECORD, or
// when no file can be made, nothing is recorded.
void Record_Start();
// Writes the exit code as a header line and closes the file.
void Record_Finish(int code);

// Inputs as the machine takes them from the device.
void Record_Key(std::uint8_t char_code, std::uint8_t scan_code);
void Record_Mouse(std::uint8_t column, std::uint8_t row, std::uint8_t buttons);
void Record_Resize(std::uint8_t columns, std::uint8_t rows);
// Every clock reading the program makes: a new minute is an input.
void Record_Clock(const Clock_Reading& now);

// Answers of the machine. They stand before the inputs the program has been
// given since it last found none waiting, so that a replay holds them by
// the time the program asks again.
void Record_Free_Space(std::uint8_t drive, bool answered, std::uint64_t free_bytes);
void Record_Equipment(std::uint8_t equipment_byte);

// The program found no input waiting: what comes next is a new batch.
void Record_Idle();
// The device is polled for input (true) and the poll is over (false): the
// inputs it brings are written together at its end.
void Record_Poll(bool begins);
// A masked entry opens or closes. While it is open, keys that type a
// character are recorded as X; on opening, so are the last `waiting` keys
// recorded, which are still in the keyboard buffer.
void Record_Masked_Entry(bool open, int waiting);
