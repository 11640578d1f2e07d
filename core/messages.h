// The message catalogue of the edition and the fatal-error report. The
// tables are the edition's (core/lang/); this file owns the report.
#pragma once

#include <cstdint>

// Message numbers 0 to 38, the same in every edition; beside each, the
// English text.
constexpr int message_count = 39;
constexpr std::uint8_t message_memory_allocation_error = 0;      // "Memory allocation error."
constexpr std::uint8_t message_unable_to_open_file = 1;          // "Unable to open file."
constexpr std::uint8_t message_syntax_error = 2;                 // "Syntax Error."
constexpr std::uint8_t message_illegal_value = 3;                // "Illegal or Missing Value."
constexpr std::uint8_t message_unexpected_menu_structure = 4;    // "Unexpected menu structure."
constexpr std::uint8_t message_unable_to_display_script = 5;     // "Unable to display menu script."
constexpr std::uint8_t message_bad_t_variable = 6;               // "Improper 't' enviroment variable"
constexpr std::uint8_t message_bad_parameter = 7;                // "Bad command line parameter"
constexpr std::uint8_t message_file = 8;                         // "file", label in a fatal report
constexpr std::uint8_t message_line = 9;                         // "line", label in a fatal report
constexpr std::uint8_t message_exit_menu = 10;                   // "Exit Menu?"
constexpr std::uint8_t message_no = 11;                          // "No"
constexpr std::uint8_t message_yes = 12;                         // "Yes"
constexpr std::uint8_t message_enter_password = 13;              // "Please enter password:"
constexpr std::uint8_t message_password_not_authorized = 14;     // "This password is not authorized."
constexpr std::uint8_t message_action_aborted = 15;              // "Action aborted."
constexpr std::uint8_t message_weird_drive_label = 16;           // "Now that's a wierd drive lable."
constexpr std::uint8_t message_cannot_look_there = 17;           // "I can't look there."
constexpr std::uint8_t message_space_required = 18;              // "This option requires %lu K bytes"
constexpr std::uint8_t message_space_on_drive = 19;              // "of free disk space on drive %c:."
constexpr std::uint8_t message_diskette_required = 20;           // "This Application Requires ..."
constexpr std::uint8_t message_insert_diskette = 21;             // "** Please Insert a Formatted ..."
constexpr std::uint8_t message_press_key_when_ready = 22;        // "Press Any Key When Ready,"
constexpr std::uint8_t message_or_escape_to_exit = 23;           // "or Escape to Exit."
constexpr std::uint8_t message_looking_for_diskette = 24;        // "Looking for a Formatted Diskette."
constexpr std::uint8_t message_please_wait = 25;                 // "Please wait."
constexpr std::uint8_t message_no_diskette_found = 26;           // "No Formated Floppy Diskette Was Found."
constexpr std::uint8_t message_floppy_action_aborted = 27;       // "Action Aborted."
constexpr std::uint8_t message_unable_to_display_text_box = 28;  // "Unable to display text box."
constexpr std::uint8_t message_box_too_large = 29;               // "The box is too large."
constexpr std::uint8_t message_error_line = 30;                  // "Error - Error - Error - Error"
constexpr std::uint8_t message_press_any_key = 31;               // "Press any key to continue."
constexpr std::uint8_t message_unable_to_display_menu = 32;      // "Unable to display menu."
constexpr std::uint8_t message_too_many_windows = 33;            // "Only 10 windows can be open at a time."
constexpr std::uint8_t message_menu_too_large = 34;              // "The menu is too large."
constexpr std::uint8_t message_no_choosable_options = 35;        // "The menu has no choosable options."
constexpr std::uint8_t message_unable_to_locate_menu = 36;       // "Unable to locate menu labeled:"
constexpr std::uint8_t message_call_from_launcher = 37;          // "vorlix should be called ..."
constexpr std::uint8_t message_banner = 38;                      // the banner "Vorlix v1.73"

// ---- globals defined by the edition's selection (core/lang/edition.cpp)
extern const char* const* message;     // 39 texts
extern const char* const* month_name;  // 13: entry 0 null, 1 January .. 12 December
extern const char* const* day_name;    // 7: 0 Sunday .. 6 Saturday

// Restores the screen, writes the banner, the message and, while a script
// is being loaded, its file and line to standard error; ends with exit_stop.
[[noreturn]] void Critical_Error(int message_number);
// The same report with the wrong word and the words that are right after
// the message: "Bad command line parameter: blue (mono|color)".
[[noreturn]] void Critical_Error_Naming(int message_number, const char* word, const char* valid);

// The DOS critical-error handler: fail the call in progress (action 3).
std::uint8_t Crit_Error_Handler();
