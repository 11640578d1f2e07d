// The modal dialogs: the exit question, the choice list and the entry line.
// Owned by input/dialogs.cpp.
#pragma once

#include <cstdint>

struct Menu;

// Opens a question's menu and waits for an answer: the number of the item
// chosen (0 for none), the window closed again.
std::uint8_t Do_Query_Window(Menu* menu);
void Exit_Query();
// destination: transcription_room bytes; written only when a choice was made (event_run_item).
void Choice_Query(const char* prompt_text, char* destination);
// destination: at least 57 bytes; shown 1 visible, 0 masked.
void String_Query(const char* prompt_text, char* destination, std::uint16_t shown);
