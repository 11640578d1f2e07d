// The fatal-error report and the DOS critical-error handler.
#include "core/messages.h"

#include <cstdio>
#include <cstring>

#include "core/spine.h"
#include "platform/platform.h"
#include "script/tree.h"

namespace {

void Write_Text(const char* text) { Platform_Error_Write(text, std::strlen(text)); }

}  // namespace

void Critical_Error(int message_number) {
    // A fault while the screen is being restored must not report twice.
    static bool reporting = false;
    if (!reporting) {
        reporting = true;
        Clean_Up();
    }
    if (message_number < 0 || message_number >= message_count) message_number = 0;
    char line[200];
    Write_Text(message[38]);
    Write_Text("\n\n");
    Write_Text(message[message_number]);
    // The file and line belong to loading: after it current_file is null
    // and the report gives neither.
    if (current_file) {
        std::snprintf(line, sizeof line, "\n  %s - %s", message[8], current_file);
        Write_Text(line);
        if (line_count != 0) {
            std::snprintf(line, sizeof line, "\n  %s - %u", message[9], static_cast<unsigned>(line_count));
            Write_Text(line);
        }
    }
    Write_Text("\n\n");
    reporting = false;
    Platform_Exit(1);
}

std::uint8_t Crit_Error_Handler() { return 3; }
