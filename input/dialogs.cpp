// The modal dialogs: the exit question, the choice list and the entry line.
// Each is an ordinary menu window built from temporary records, pushed on
// the window stack, run with its own event loop, removed and released.
#include "input/dialogs.h"

#include <cstring>

#include "core/messages.h"
#include "exec/variables.h"
#include "input/events.h"
#include "input/navigation.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

// A label never holds more than a script line less its "%".
constexpr std::size_t longest_label = 139;
constexpr std::size_t longest_title = 140;
constexpr std::uint8_t visible_limit = 56;
constexpr std::uint8_t masked_limit = 36;
constexpr std::size_t entry_title_cut = 58;

std::size_t Bounded_Length(const char* text, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit && text[length]) ++length;
    return length;
}

// The length of the prompt: the text up to its first comma.
std::size_t Prompt_Length(const char* prompt_text, std::size_t limit) {
    std::size_t length = 0;
    while (length < limit && prompt_text[length] && prompt_text[length] != ',') ++length;
    return length;
}

// A menu whose label room is sized for exactly this label.
Menu* Temporary_Menu(const char* label, std::size_t length) {
    l_len = static_cast<std::uint8_t>(length);
    Menu* menu = Allocate_Menu();
    std::memcpy(menu->label, label, length);
    menu->label[length] = 0;
    menu->label_length = static_cast<std::uint8_t>(length);
    menu->x = centred;
    menu->y = centred;
    menu->palette_number = 0;
    menu->item_count = 0;
    menu->next_menu = nullptr;
    menu->first_item = nullptr;
    return menu;
}

// An item whose title room holds room characters; the title is copied in
// and the rest of the room cleared.
Item* Temporary_Item(const char* title, std::size_t length, std::size_t room, std::uint8_t number,
                     Linked_Text* first_line) {
    l_len = static_cast<std::uint8_t>(room);
    Item* item = Allocate_Item();
    std::memset(item->title, 0, room + 2);
    std::memcpy(item->title, title, length);
    item->title_length = static_cast<std::uint8_t>(length);
    item->number = number;
    item->next_item = nullptr;
    item->previous_item = nullptr;
    item->first_line = first_line;
    return item;
}

// Appends item at the end of the menu's list.
void Append_Item(Menu* menu, Item* item, Item** last) {
    if (*last) {
        (*last)->next_item = item;
        item->previous_item = *last;
    } else {
        menu->first_item = item;
    }
    *last = item;
}

void Release_Records(Menu* menu) {
    Item* item = menu->first_item;
    while (item) {
        Item* next = item->next_item;
        Free_Item(item);
        item = next;
    }
    Free_Menu(menu);
}

// The line that a dialog item carries only to count as choosable.
Linked_Text* Line_Of_Selection() { return current_item ? current_item->first_line : nullptr; }

// Column, row and palette after the prompt: the first number between two
// commas each, or the default when there is none.
void Read_Placement(const char* prompt_text, std::uint8_t default_column, std::uint8_t default_row,
                    Menu* menu) {
    const char* rest = After_Comma(prompt_text);
    menu->x = Get_Value(rest, default_column);
    rest = After_Comma(rest);
    menu->y = Get_Value(rest, default_row);
    rest = After_Comma(rest);
    menu->palette_number = Get_Palette(rest, current_menu ? current_menu->palette_number : default_palette);
}

bool Is_Continuation(const Linked_Text* line) { return line && line->text[0] == '"'; }

// A choice can be chosen when an equals sign stands after its title.
bool Has_Value(const char* after_title) { return *after_title == '"' && std::strchr(after_title, '='); }

// Control characters (00h to 1Fh, 7Fh) are never part of a value: Ctrl-C
// or Ctrl-Z would put them into file names. The keys among them that mean
// something to the dialog (Enter, Escape, Backspace) come as events of
// their own.
constexpr std::uint8_t first_typeable = 0x20;
constexpr std::uint8_t delete_character = 0x7F;

bool Typeable(std::uint8_t key) { return key >= first_typeable && key != delete_character; }

}  // namespace

std::uint8_t Do_Query_Window(Menu* menu) {
    if (!Windowfy_Menu(menu)) {
        event.type = event_close_windows;
        event.key = 1;
        return 0;
    }
    Display_Menu(nullptr);
    Select(current_item);
    for (;;) {
        Wait_For_Event();
        if (event.type == event_typed_character) Scan_For_Letter(event.key);
        if (Move_Selection()) continue;
        switch (event.type) {
        case event_close_windows:
        case event_run_item:
        case event_run_special_item: {
            std::uint8_t result = current_item ? current_item->number : 0;
            Remove_Window();
            return result;
        }
        default: break;  // Backspace does not close a question
        }
    }
}

void Exit_Query() {
    const char* question = message[message_exit_menu];
    const char* yes = message[message_yes];
    const char* no = message[message_no];
    Linked_Text* line = Line_Of_Selection();

    Menu* menu = Temporary_Menu(question, Bounded_Length(question, longest_label));
    menu->palette_number = message_palette;
    Item* last = nullptr;
    std::size_t yes_length = Bounded_Length(yes, longest_title);
    std::size_t no_length = Bounded_Length(no, longest_title);
    Append_Item(menu, Temporary_Item(yes, yes_length, yes_length, 1, line), &last);
    Append_Item(menu, Temporary_Item(no, no_length, no_length, 2, line), &last);
    menu->item_count = 2;

    std::uint8_t result = Do_Query_Window(menu);
    Release_Records(menu);
    if (result == 1 && event.type == event_run_item) {
        Clean_Up();
        Platform_Exit(exit_stop);
    }
}

void Choice_Query(const char* prompt_text, char* destination) {
    Menu* menu = Temporary_Menu(prompt_text, Prompt_Length(prompt_text, longest_label));
    Read_Placement(prompt_text, default_x, default_y, menu);

    Linked_Text* ask_line = current_text;
    Item* last = nullptr;
    std::uint8_t count = 0;
    for (Linked_Text* line = ask_line ? ask_line->next_line : nullptr; Is_Continuation(line) && count < 255;
         line = line->next_line) {
        const char* title = line->text + 1;
        std::size_t length = 0;
        while (length < longest_title && title[length] && title[length] != '"') ++length;
        ++count;
        Linked_Text* value_line = Has_Value(title + length) ? line : nullptr;
        Append_Item(menu, Temporary_Item(title, length, length, count, value_line), &last);
    }
    menu->item_count = count;

    std::uint8_t result = Do_Query_Window(menu);
    Release_Records(menu);
    if (event.type != event_run_item || result == 0) return;

    Linked_Text* chosen = ask_line;
    for (std::uint8_t n = 0; n < result && chosen; ++n) chosen = chosen->next_line;
    if (!chosen) return;
    const char* value = After_Equals(chosen->text);
    // The caller's buffer holds 139 characters and the NUL.
    std::size_t length = Bounded_Length(value, transcription_room - 1);
    std::memcpy(destination, value, length);
    destination[length] = 0;
}

void String_Query(const char* prompt_text, char* destination, std::uint16_t shown) {
    // Selection characters would widen the window and sit in the entry row.
    std::uint16_t saved_quick_select = quick_select;
    quick_select = 0;
    std::uint8_t limit = shown ? visible_limit : masked_limit;

    // The title is one blank, but its length is the limit, which makes the
    // window wide enough for the entry; its room covers that length.
    Item* item = Temporary_Item(" ", 1, limit, 1, Line_Of_Selection());
    item->title_length = limit;
    Menu* menu = Temporary_Menu(prompt_text, Prompt_Length(prompt_text, entry_title_cut));
    Read_Placement(prompt_text, centred, static_cast<std::uint8_t>(max_screen_y / 2 + 4), menu);
    menu->first_item = item;
    menu->item_count = 1;

    if (!Windowfy_Menu(menu)) {
        Release_Records(menu);
        quick_select = saved_quick_select;
        event.type = event_close_windows;
        event.key = 1;
        return;
    }
    Display_Menu(nullptr);

    const Palette& colours = palette[menu->palette_number < 10 ? menu->palette_number : 0];
    auto attribute = static_cast<std::uint8_t>(colours.background * 16 + colours.text_color);
    const std::uint8_t entry_row = static_cast<std::uint8_t>(top + 3);
    const std::uint8_t entry_column = static_cast<std::uint8_t>(left + 2);
    std::uint8_t length = 0;
    destination[0] = 0;
    Show_Cursor();
    if (!shown) Platform_Masked_Entry(true);

    for (;;) {
        Put_Cursor(static_cast<std::uint8_t>(entry_column + length), entry_row);
        Wait_For_Event();
        switch (event.type) {
        case event_typed_character:
            if (Typeable(event.key) && length < limit) {
                destination[length] = static_cast<char>(event.key);
                destination[length + 1] = 0;
                // A masked entry shows an X for every character, never the character.
                Draw(static_cast<std::uint8_t>(entry_column + length), entry_row, shown ? event.key : 'X',
                     attribute);
                ++length;
            }
            break;
        case event_close_top_window:
            if (length > 0) {
                --length;
                destination[length] = 0;
                Draw(static_cast<std::uint8_t>(entry_column + length), entry_row, ' ', attribute);
            }
            break;
        case event_close_windows:
        case event_run_item:
        case event_run_special_item:
            if (!shown) Platform_Masked_Entry(false);
            Hide_Cursor();
            Remove_Window();
            Release_Records(menu);
            quick_select = saved_quick_select;
            return;
        default: break;
        }
    }
}
