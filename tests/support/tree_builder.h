// Menus, items, item lines and display blocks kept in a test's own storage,
// so that a test builds exactly the tree it needs without the loader.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "script/tree.h"

class Test_Tree {
public:
    // A line of text; linked after the given line when there is one.
    Linked_Text* Line(const char* text, Linked_Text* after = nullptr) {
        Linked_Text& line = lines.emplace_back();
        line = Linked_Text{nullptr, Text(text)};
        if (after) after->next_line = &line;
        return &line;
    }

    // A menu of the given titles, numbered from 1; a title that begins with
    // "-" is a separator (the "-" is dropped), every other item gets a line.
    Menu* Make_Menu(const char* label, std::initializer_list<const char*> titles, std::uint8_t x = 255,
                    std::uint8_t y = 255, std::uint8_t palette_number = 0) {
        return Make_Menu(label, std::vector<std::string>(titles.begin(), titles.end()), x, y, palette_number);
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

    // A special item with a line in slot n of special_item; hot keys keep
    // their character code in number and their scan code in title_length.
    Item* Special(int slot, std::uint8_t character = 0, std::uint8_t scan_code = 0, const char* title = "Key") {
        Item& item = items.emplace_back();
        item = Item{scan_code, character, nullptr, nullptr, Line("echo special"), Text(title)};
        special_item[slot] = &item;
        if (slot >= 11 && hot_keys <= slot) hot_keys = static_cast<std::uint8_t>(slot + 1);
        return &item;
    }

    // The item of function key n with a title, in special_item.
    Item* Function_Key(int n, const char* title) {
        Item& item = items.emplace_back();
        item = Item{static_cast<std::uint8_t>(std::strlen(title)), 0, nullptr, nullptr, Line("echo key"),
                    Text(title)};
        special_item[n] = &item;
        return &item;
    }

    // A display block of these lines, linked after the blocks made before.
    Text_Block* Block(std::initializer_list<std::string> block_lines, std::uint8_t x, std::uint8_t y,
                      std::uint8_t palette_number = 3) {
        return Block(std::vector<std::string>(block_lines), x, y, palette_number);
    }

    Text_Block* Block(const std::vector<std::string>& block_lines, std::uint8_t x, std::uint8_t y,
                      std::uint8_t palette_number = 3) {
        Text_Block& block = blocks.emplace_back();
        block = Text_Block{nullptr, nullptr, x, y, palette_number};
        Linked_Text* previous = nullptr;
        for (const std::string& text : block_lines) {
            Linked_Text* line = Line(text.c_str(), previous);
            if (!previous) block.first_line = line;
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
    std::deque<Menu> menus;
    std::deque<Item> items;
    std::deque<Linked_Text> lines;
    std::deque<Text_Block> blocks;
    std::deque<std::string> texts;
    Text_Block* last_block = nullptr;
};
