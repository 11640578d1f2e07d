// The fatal-error report and the DOS critical-error handler.
#include "core/messages.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "screen/video.h"
#include "script/check.h"
#include "script/tree.h"

namespace {

// The answer to DOS that fails the call in progress.
constexpr std::uint8_t critical_action_fail = 3;

void Write_Text(const char* text) { Platform_Error_Write(text, std::strlen(text)); }

// The most of a wrong word a report repeats.
constexpr std::size_t named_word_limit = 80;

}  // namespace

// The wrong word and the right ones follow the message when word is not null.
void Critical_Error_Naming(int message_number, const char* word, const char* valid) {
    // A script being checked goes on after the error (script/check.cpp).
    if (script_checked && current_file) Note_Load_Error(message_number);
    // A fault while the screen is being restored must not report twice.
    static bool reporting = false;
    if (!reporting) {
        reporting = true;
        Clean_Up();
    }
    if (message_number < 0 || message_number >= message_count)
        message_number = message_memory_allocation_error;
    char line[200];
    Write_Text(message[message_banner]);
    Write_Text("\n\n");
    Write_Text(message[message_number]);
    if (word) {
        Write_Text(": ");
        // The word is the host's bytes, as it was given.
        Platform_Error_Write_Host(word, strnlen(word, named_word_limit));
        Write_Text(" (");
        Write_Text(valid);
        Write_Text(")");
    }
    // The file and line belong to loading: after it current_file is null
    // and the report gives neither.
    if (current_file) {
        std::snprintf(line, sizeof line, "\n  %s - ", message[message_file]);
        Write_Text(line);
        // A file's name is the host's bytes, shown as they are.
        Platform_Error_Write_Host(current_file, std::strlen(current_file));
        if (line_count != 0) {
            std::snprintf(line, sizeof line, "\n  %s - %u", message[message_line],
                          static_cast<unsigned>(line_count));
            Write_Text(line);
        }
    }
    Write_Text("\n\n");
    reporting = false;
    Platform_Exit(exit_stop);
}

void Critical_Error(int message_number) { Critical_Error_Naming(message_number, nullptr, nullptr); }

std::uint8_t Crit_Error_Handler() { return critical_action_fail; }
