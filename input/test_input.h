// What the tests of this folder share: menus, items and item lines kept in
// the test's own storage (no script loader needed), and the keys a user
// presses, as the keyboard buffer gets them.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>

#include "input/events.h"
#include "platform/device.h"
#include "script/tree.h"
#include "tests/support/fixture.h"

// A key as the BIOS gives it: a character code, or 0 and a scan code.
struct Test_Key {
    std::uint8_t character;
    std::uint8_t scan_code;
};

inline constexpr Test_Key key_enter{0x0D, 0x1C}, key_escape{0x1B, 0x01}, key_backspace{0x08, 0x0E},
    key_up{0, 0x48}, key_down{0, 0x50}, key_left{0, 0x4B}, key_right{0, 0x4D}, key_home{0, 0x47},
    key_end{0, 0x4F}, key_delete{0, 0x53}, key_insert{0, 0x52};
inline constexpr Test_Key Function_Key(int n) { return {0, static_cast<std::uint8_t>(0x3A + n)}; }

inline void Press(Test_Key key) { Fake_Key(key.character, key.scan_code); }
inline void Press(std::initializer_list<Test_Key> keys) {
    for (Test_Key key : keys) Press(key);
}
// Each character of the text as a key.
inline void Type(const std::string& text) {
    for (char c : text) Fake_Key(static_cast<std::uint8_t>(c));
}

// The pointer rests on a backdrop cell away from every window, with no
// button down, as the last poll saw it; no event is left.
inline void Park_Pointer() {
    Reset_Events();
    Machine_Mouse_Cell(75, 22, 0);
    Update_Mouse();
    event = {0, 0};
}

class Test_Tree {
public:
    // A line of text; linked after the given line when there is one.
    Linked_Text* Line(const char* text, Linked_Text* after = nullptr) {
        Linked_Text& line = lines.emplace_back();
        line.next_line = nullptr;
        line.text = Text(text);
        if (after) after->next_line = &line;
        return &line;
    }

    // A menu of the given titles, numbered from 1; a title that begins with
    // "-" is a separator (the "-" is dropped), every other item gets a line.
    Menu* Make_Menu(const char* label, std::initializer_list<const char*> titles, std::uint8_t x = 255,
                    std::uint8_t y = 255, std::uint8_t palette_number = 0) {
        Menu& menu = menus.emplace_back();
        menu.x = x;
        menu.y = y;
        menu.palette_number = palette_number;
        menu.item_count = 0;
        menu.label_length = static_cast<std::uint8_t>(std::strlen(label));
        menu.next_menu = nullptr;
        menu.first_item = nullptr;
        menu.label = Text(label);
        Item* previous = nullptr;
        for (const char* title : titles) {
            bool separator = title[0] == '-';
            if (separator) ++title;
            Item& item = items.emplace_back();
            item.title_length = static_cast<std::uint8_t>(std::strlen(title));
            item.number = ++menu.item_count;
            item.next_item = nullptr;
            item.previous_item = previous;
            item.first_line = separator ? nullptr : Line("echo run");
            item.title = Text(title);
            if (previous)
                previous->next_item = &item;
            else
                menu.first_item = &item;
            previous = &item;
        }
        return &menu;
    }

    static Item* Item_Number(Menu* menu, int n) {
        Item* item = menu->first_item;
        while (item && item->number != n) item = item->next_item;
        return item;
    }

    // A special item with a line in slot n of special_item; hot keys keep
    // their character code in number and their scan code in title_length.
    Item* Special(int slot, std::uint8_t character = 0, std::uint8_t scan_code = 0, const char* title = "Key") {
        Item& item = items.emplace_back();
        item.title_length = scan_code;
        item.number = character;
        item.next_item = nullptr;
        item.previous_item = nullptr;
        item.first_line = Line("echo special");
        item.title = Text(title);
        special_item[slot] = &item;
        if (slot >= 11 && hot_keys <= slot) hot_keys = static_cast<std::uint8_t>(slot + 1);
        return &item;
    }

private:
    char* Text(const char* text) { return texts.emplace_back(text).data(); }

    std::deque<Menu> menus;
    std::deque<Item> items;
    std::deque<Linked_Text> lines;
    std::deque<std::string> texts;
};
