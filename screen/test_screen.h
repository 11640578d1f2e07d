// What the tests of the screen share: menus, items and display blocks kept
// in the test's own storage, and whole-screen snapshots to compare.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "screen/video.h"
#include "script/tree.h"
#include "tests/support/fixture.h"

class Screen_Tree {
public:
    // A menu of the given titles, numbered from 1; a title that begins with
    // "-" is a separator (the "-" is dropped), every other item gets a line.
    Menu* Make_Menu(const char* label, std::initializer_list<const char*> titles, std::uint8_t x = 255,
                    std::uint8_t y = 255, std::uint8_t palette_number = 0) {
        std::vector<std::string> list(titles.begin(), titles.end());
        return Make_Menu(label, list, x, y, palette_number);
    }

    Menu* Make_Menu(const char* label, const std::vector<std::string>& titles, std::uint8_t x = 255,
                    std::uint8_t y = 255, std::uint8_t palette_number = 0) {
        Menu& menu = menus.emplace_back();
        menu = Menu{x,       y,       palette_number, 0, static_cast<std::uint8_t>(std::strlen(label)),
                    nullptr, nullptr, Text(label)};
        Item* previous = nullptr;
        for (const std::string& entry : titles) {
            bool separator = !entry.empty() && entry[0] == '-';
            const char* title = entry.c_str() + (separator ? 1 : 0);
            Item& item = items.emplace_back();
            item = Item{static_cast<std::uint8_t>(std::strlen(title)), ++menu.item_count, nullptr, previous,
                        separator ? nullptr : Line("echo run"),        Text(title)};
            if (previous)
                previous->next_item = &item;
            else
                menu.first_item = &item;
            previous = &item;
        }
        return &menu;
    }

    // A menu of n choosable items named "Item 1" ...
    Menu* Menu_Of(int n, std::uint8_t x = 255, std::uint8_t y = 255) {
        std::vector<std::string> titles;
        for (int i = 1; i <= n; ++i) titles.push_back("Item " + std::to_string(i));
        return Make_Menu("Menu", titles, x, y);
    }

    static Item* Item_Number(Menu* menu, int n) {
        Item* item = menu->first_item;
        while (item && item->number != n) item = item->next_item;
        return item;
    }

    // The item of function key n with a title, in special_item.
    Item* Function_Key(int n, const char* title) {
        Item& item = items.emplace_back();
        item = Item{static_cast<std::uint8_t>(std::strlen(title)),
                    0,
                    nullptr,
                    nullptr,
                    Line("echo key"),
                    Text(title)};
        special_item[n] = &item;
        return &item;
    }

    // A display block of these lines, linked after the blocks made before.
    Text_Block* Block(std::initializer_list<std::string> lines, std::uint8_t x, std::uint8_t y,
                      std::uint8_t palette_number = 3) {
        return Block(std::vector<std::string>(lines), x, y, palette_number);
    }

    Text_Block* Block(const std::vector<std::string>& lines, std::uint8_t x, std::uint8_t y,
                      std::uint8_t palette_number = 3) {
        Text_Block& block = blocks.emplace_back();
        block = Text_Block{nullptr, nullptr, x, y, palette_number};
        Linked_Text* previous = nullptr;
        for (const std::string& text : lines) {
            Linked_Text* line = Line(text.c_str());
            if (previous)
                previous->next_line = line;
            else
                block.first_line = line;
            previous = line;
        }
        if (last_block)
            last_block->next_block = &block;
        else
            first_text_block = &block;
        last_block = &block;
        return &block;
    }

    char* Text(const std::string& text) { return texts.emplace_back(text).data(); }

private:
    Linked_Text* Line(const char* text) {
        Linked_Text& line = lines.emplace_back();
        line = Linked_Text{nullptr, Text(text)};
        return &line;
    }

    std::deque<Menu> menus;
    std::deque<Item> items;
    std::deque<Linked_Text> lines;
    std::deque<Text_Block> blocks;
    std::deque<std::string> texts;
    Text_Block* last_block = nullptr;
};

// Every cell of the machine's screen, character and attribute.
inline std::vector<std::uint16_t> Snapshot() {
    std::vector<std::uint16_t> cells;
    for (int row = 0; row <= max_screen_y; ++row)
        for (int column = 0; column < max_screen_x; ++column)
            cells.push_back(
                Platform_Read_Cell(static_cast<std::uint8_t>(column), static_cast<std::uint8_t>(row)));
    return cells;
}

// The first cell where two snapshots differ, as "column,row", or "" when
// they are the same.
inline std::string First_Difference(const std::vector<std::uint16_t>& before,
                                    const std::vector<std::uint16_t>& after) {
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (before[i] != after[i])
            return std::to_string(i % max_screen_x) + "," + std::to_string(i / max_screen_x);
    return before.size() == after.size() ? "" : "sizes differ";
}

// True when every key and mouse change handed to the fake machine has been
// taken: reading one more would wait, and the machine ends the run.
inline bool Input_Used_Up() {
    return Exit_Code_Of([] { Platform_Read_Key(); }) == 124;
}

// Characters of columns from..to of a row.
inline std::string Row_Text(std::uint8_t row, int from, int to) {
    return Screen_Row(row).substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from + 1));
}
