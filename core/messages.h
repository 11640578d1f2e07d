// The message catalogue of the edition and the fatal-error report. The
// tables are the edition's (core/lang/); this file owns the report.
#pragma once

#include <cstdint>

// Message numbers 0 to 38, the same in every edition.
constexpr int message_count = 39;

// ---- globals defined by the edition's selection (core/lang/edition.cpp)
extern const char* const* message;     // 39 texts
extern const char* const* month_name;  // 13: entry 0 null, 1 January .. 12 December
extern const char* const* day_name;    // 7: 0 Sunday .. 6 Saturday

// Restores the screen, writes the banner, the message and, while a script
// is being loaded, its file and line to standard error; exit code 1.
[[noreturn]] void Critical_Error(int message_number);

// The DOS critical-error handler: fail the call in progress (action 3).
std::uint8_t Crit_Error_Handler();
