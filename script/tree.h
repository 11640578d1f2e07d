// The menu tree: menus, items, item lines, display blocks and the table of
// special items, with the anchors the loader moves and the settings the
// directives change. Owned by script/tree.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

struct Item;
struct Linked_Text;

// A window's column or row that puts it in the middle of the screen.
constexpr std::uint8_t centred = 255;

struct Menu {
    std::uint8_t x;  // or centred
    std::uint8_t y;  // or centred
    std::uint8_t palette_number;
    std::uint8_t item_count;
    std::uint8_t label_length;
    Menu* next_menu;
    Item* first_item;
    char* label;  // room for label_length characters and the NUL
};

struct Item {
    std::uint8_t title_length;  // hot keys: the scan code
    std::uint8_t number;        // function keys: footer end column; hot keys: the character code
    Item* next_item;
    Item* previous_item;
    Linked_Text* first_line;  // null: a separator
    char* title;              // room for l_len + 1 characters and the NUL
};

struct Linked_Text {
    Linked_Text* next_line;
    char* text;  // room for l_len characters and the NUL
};

// first_line comes first and has the form of next_line, so that a block can
// stand where the loader expects the line before the next one.
struct Text_Block {
    Linked_Text* first_line;
    Text_Block* next_block;
    std::uint8_t x;
    std::uint8_t y;
    std::uint8_t palette_number;
};

constexpr int special_slots = 30;  // 0 timer, 1-10 F1-F10, 11-29 hot keys

// ---- globals owned by script/tree.cpp

extern Item* special_item[special_slots];

// Anchors.
extern Menu* first_menu;
extern Menu* current_menu;
extern Item* current_item;
extern Linked_Text* current_text;
extern Text_Block* first_text_block;
extern Text_Block* current_text_block;
extern const char* current_file;
extern std::uint16_t line_count;
extern std::uint8_t l_len;

// Settings.
extern std::uint8_t default_x;
extern std::uint8_t default_y;
extern std::uint8_t backdrop_char;
extern std::uint8_t cascade_x;
extern std::uint8_t cascade_y;
extern std::uint16_t exitable;
extern std::uint16_t draw_shadow;
extern std::uint16_t shadow;
extern std::uint16_t cascade;
extern char* backdrop_file;
extern char* backdrop_beside;  // host name of the script file that named it
extern std::uint8_t timer;
extern std::uint8_t timer_holder;
extern std::uint8_t hot_keys;
extern std::uint16_t show_time;
extern std::uint16_t first_run;
extern std::uint16_t do_return;
extern std::uint16_t quick_select;
extern std::uint16_t allow_comments;
extern char* screen_saver_message;
extern char* header_message;
extern std::uint8_t shadow_color;

// Allocators: the record and room for its text sized by l_len. They
// initialise nothing but the text pointer; storage exhausted is fatal 0.
Menu* Allocate_Menu();
Item* Allocate_Item();
Linked_Text* Allocate_Linked_Text();
Text_Block* Allocate_Text_Block();
// Room for a text of the settings (header, saver, backdrop file names),
// kept with the tree; storage exhausted is fatal 0.
char* Allocate_Text(std::size_t room);
// The host's own text of an item line that lost a character on its way in,
// kept beside the tree (such lines are few); null for every other line.
const char* Host_Text_Of(const Linked_Text* line);
void Keep_Host_Text(const Linked_Text* line, const char* host, std::size_t length);
// Releases a temporary record of the query dialogs.
void Free_Menu(Menu* menu);
void Free_Item(Item* item);

// An item is choosable when it has at least one item line.
inline bool Choosable(const Item* item) { return item && item->first_line; }

// Puts every global of the tree and the settings back to its value before
// the script is read (start of the process; tests).
void Reset_Tree();
