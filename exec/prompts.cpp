// The item-line commands that talk to the user: "#ask" defines a program
// variable from an entry or a choice list, "#password" lets the item go on
// only after the right answer, "#display" shows a box of text and waits.
#include "exec/prompts.h"

#include <cstdint>
#include <cstring>

#include "core/messages.h"
#include "exec/variables.h"
#include "input/dialogs.h"
#include "input/events.h"
#include "platform/platform.h"
#include "screen/boxes.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

constexpr int most_box_lines = 25;

// Overwrites a buffer that held a typed password, in a way the compiler
// may not leave out.
void Wipe(char* buffer, std::size_t size) {
    volatile char* bytes = buffer;
    for (std::size_t i = 0; i < size; ++i) bytes[i] = 0;
}

bool Ends_Name(char c) { return c == 0 || c == ' ' || c == ','; }

}  // namespace

// Keeps "%name%" in name_room bytes; returns the end of the name in the
// line. Also the name rule of "#floppy".
const char* Command_Variable_Name(const char* line, char* name, std::size_t name_room) {
    const char* start = After_Space(line);
    const char* end = start;
    while (!Ends_Name(*end)) ++end;
    std::size_t length = static_cast<std::size_t>(end - start);
    if (length > name_room - 3) length = name_room - 3;
    name[0] = '%';
    std::memcpy(name + 1, start, length);
    name[length + 1] = '%';
    name[length + 2] = 0;
    return end;
}

void Ask_For_Var(char* line) {
    char name[transcription_room];
    const char* end_of_name = Command_Variable_Name(line, name, sizeof name);
    const char* prompt_text = After_Comma(end_of_name);
    char answer[transcription_room] = {};
    Linked_Text* next = current_text ? current_text->next_line : nullptr;
    bool typed = !(next && next->text[0] == '"');
    if (typed)
        String_Query(prompt_text, answer, 1);
    else
        Choice_Query(prompt_text, answer);
    Define_Variable(name, answer, typed);
}

void Ask_For_Pass(char* line) {
    const char* expected = After_Space(line);
    char answer[transcription_room] = {};
    String_Query(message[message_enter_password], answer, 0);
    if (event.type != event_run_item) {
        Wipe(answer, sizeof answer);
        return;
    }
    // A crypt(3) hash compares exactly; a plain word ignores letter case.
    int hashed = Platform_Password_Check(expected, answer);
    bool right = hashed == password_not_hashed ? Equal_Ignoring_Case(answer, expected) != 0
                                               : hashed == password_matches;
    Wipe(answer, sizeof answer);
    if (right) return;
    Error_Box(message[message_password_not_authorized], message[message_action_aborted]);
    if (event.type != event_run_special_item) {
        event.type = event_close_windows;
        event.key = 1;
    }
}

void Create_Text_Box(char* line) {
    const char* after_first = After_Comma(line);
    const char* after_second = After_Comma(after_first);
    const char* after_third = After_Comma(after_second);
    std::uint8_t column = Get_Value(after_first, centred);
    std::uint8_t row = Get_Value(after_second, centred);
    std::uint8_t palette_number = Get_Palette(after_third, message_palette);

    // The text lines live here until the box is gone; nothing to allocate.
    char texts[most_box_lines][transcription_room];
    const char* lines[most_box_lines + 1];
    int count = 0;
    for (Linked_Text* text = current_text ? current_text->next_line : nullptr;
         text && text->text[0] == '"' && count < most_box_lines; text = text->next_line) {
        Transcribe_String(text->text + 1, texts[count]);
        if (char* closing = std::strchr(texts[count], '"')) *closing = 0;
        lines[count] = texts[count];
        ++count;
    }
    lines[count] = nullptr;

    if (Display_Text_Box(lines, column, row, palette_number)) {
        Pause_Until_Serious_Action();
        Remove_Window();
    }
}
