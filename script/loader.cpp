// Loading the menu script into the tree: one pass over the lines, each
// handed by its first character to the handler of its class.
#include "script/loader.h"

#include <cstring>

#include "core/messages.h"
#include "platform/platform.h"
#include "screen/boxes.h"
#include "screen/video.h"
#include "script/check.h"
#include "script/directives.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

constexpr std::size_t name_limit = 80;  // the script name, without ".mnu"
constexpr char suffix[] = ".mnu";
constexpr int engine_line_room = 142;

// The script name as given, with room for the suffix.
char script_name[name_limit + sizeof suffix];

// The files being read, outermost first: a file that is already open is
// never read again inside itself, and the nesting stops where DOS would
// have run out of file handles.
constexpr int open_file_limit = 64;
struct Open_Script {
    Dos_File* file;
    std::uint64_t identity;
};
Open_Script open_scripts[open_file_limit];
int open_count = 0;

// The last item of current_menu. A title line that follows a special block
// is linked here rather than after the block, which is not a menu item.
Item* menu_tail = nullptr;

void Close_Open_Scripts() {
    while (open_count > 0) Platform_Close(open_scripts[--open_count].file);
}

bool Already_Open(std::uint64_t identity) {
    if (identity == 0) return false;
    for (int i = 0; i < open_count; ++i)
        if (open_scripts[i].identity == identity) return true;
    return false;
}

// Opens current_file as written, else with ".mnu" appended (kept in
// `suffixed`, which current_file then names), beside the file `neighbour`
// names, or in the current directory when that is null. Null when neither
// opens.
Dos_File* Open_Suffixed(char* suffixed, std::size_t room, const char* neighbour) {
    auto Open = [neighbour](const char* name) {
        return neighbour ? Platform_Open_Beside(name, neighbour) : Platform_Open_Read(name);
    };
    Dos_File* file = Open(current_file);
    if (file) return file;
    std::size_t length = std::strlen(current_file);
    if (length + sizeof suffix > room) return nullptr;
    std::memcpy(suffixed, current_file, length);
    std::memcpy(suffixed + length, suffix, sizeof suffix);
    file = Open(suffixed);
    if (file) current_file = suffixed;
    return file;
}

// An included file is looked up beside the file that includes it first,
// then in the current directory: a directory an item moved to cannot put
// another user's file into the menu.
Dos_File* Open_Script_File(char* suffixed, std::size_t room) {
    if (open_count > 0) {
        Dos_File* file = Open_Suffixed(suffixed, room, Platform_File_Name(open_scripts[open_count - 1].file));
        if (file) return file;
    }
    return Open_Suffixed(suffixed, room, nullptr);
}

void Hand_To_Handler(const char* line, Dos_File* file) {
    switch (line[0]) {
        case 0:
            break;
        case ' ':
            Parse_Item_Text(line);
            break;
        case '#':
            Parse_Command(line, file);
            break;
        case '%':
            Parse_Menu(line);
            break;
        default:
            Parse_Item(line);
            break;
    }
}

// A checked script shows each line to the check, and an error of one line
// ends only that line.
void Hand_Line_Over(const char* line, Dos_File* file) {
    if (!script_checked) return Hand_To_Handler(line, file);
    Check_Line(line);
    try {
        Hand_To_Handler(line, file);
        Check_Line_Loaded(line);
    } catch (const Load_Rejected&) {
    }
}

// A file that cannot be opened ends loading; a check notes it and goes on
// after the line that named the file.
void Open_Failed() {
    try {
        Critical_Error(message_unable_to_open_file);
    } catch (const Load_Rejected&) {
    }
}

void Load_Script(bool must_open) {
    const char* as_written = current_file;
    char suffixed[name_limit + sizeof suffix];
    Dos_File* file = Open_Script_File(suffixed, sizeof suffixed);
    if (!file) {
        if (must_open) Open_Failed();
        return;
    }
    std::uint64_t identity = Platform_File_Identity(file);
    // A file that includes itself, directly or through others, ends as DOS
    // ends it once no further file can be opened, only at once.
    if (open_count == open_file_limit || Already_Open(identity)) {
        Platform_Close(file);
        Open_Failed();
        current_file = as_written;
        return;
    }
    open_scripts[open_count++] = {file, identity};

    char room[engine_line_room];
    Line_Window* window = Platform_Line_Window(file);
    while (const char* line = Next_Line(file, window, room)) {
        // A conditional ("#if...", "#else") may read on in this file (a
        // section skipped), which moves the bytes a line in place stands in.
        if (line[0] == '#' && (Compare(line + 1, "if") || Compare(line + 1, "else")))
            line = Keep_Line(line, room);
        Hand_Line_Over(line, file);
    }

    Platform_Close(file);
    --open_count;
    current_file = as_written;
}

// Copies `length` bytes of text and the NUL.
void Copy_Text(char* destination, const char* source, std::size_t length) {
    std::memcpy(destination, source, length);
    destination[length] = 0;
}

}  // namespace

void Parse(const char* name) {
    if (!name) Critical_Error(message_unable_to_open_file);
    // Files a fatal error left open before (tests load again in one process).
    Close_Open_Scripts();
    for (Item*& slot : special_item) slot = nullptr;
    first_menu = nullptr;
    first_text_block = nullptr;
    current_menu = nullptr;
    current_item = nullptr;
    current_text = nullptr;
    current_text_block = nullptr;
    menu_tail = nullptr;
    line_count = 0;
    std::size_t length = std::strlen(name);
    if (length > name_limit) {
        // The name does not fit: it cannot be opened as given.
        current_file = name;
        Critical_Error(message_unable_to_open_file);
    }
    Copy_Text(script_name, name, length);
    current_file = script_name;

    Parse_Engine();

    for (Item*& slot : special_item)
        if (slot && !slot->first_line) slot = nullptr;
    current_file = nullptr;
}

void Parse_Engine() { Load_Script(true); }

void Parse_Engine_Exist() { Load_Script(false); }

void Parse_Menu(const char* line) {
    std::size_t length = Line_Text_Length(line);
    const char* label = line + 1;
    std::size_t label_length = 0;
    while (label_length + 1 < length && label[label_length] != ',') ++label_length;
    l_len = static_cast<std::uint8_t>(label_length);

    Menu* menu = Allocate_Menu();
    if (!first_menu)
        first_menu = menu;
    else
        current_menu->next_menu = menu;
    current_menu = menu;
    menu->first_item = nullptr;
    menu->next_menu = nullptr;
    menu->item_count = 0;
    menu->label_length = static_cast<std::uint8_t>(label_length);
    Copy_Text(menu->label, label, label_length);
    current_item = nullptr;
    menu_tail = nullptr;

    const char* first = After_Comma(line);
    const char* second = After_Comma(first);
    const char* third = After_Comma(second);
    menu->x = Get_Value(first, default_x);
    menu->y = Get_Value(second, default_y);
    menu->palette_number = Get_Palette(third, default_palette);
}

void Parse_Item(const char* line) {
    if (!first_menu) Critical_Error(message_unexpected_menu_structure);
    std::size_t length = Line_Text_Length(line);
    l_len = static_cast<std::uint8_t>(length);
    Item* item = Allocate_Item();

    Item* before = menu_tail;
    if (!before) {
        current_menu->first_item = item;
    } else {
        before->next_item = item;
    }
    item->previous_item = before;
    item->next_item = nullptr;
    item->first_line = nullptr;
    item->title_length = static_cast<std::uint8_t>(length);
    Copy_Text(item->title, line, length);
    current_item = item;
    menu_tail = item;
    current_text = nullptr;

    // The count stops at 255: a wrapped count would let a menu far taller
    // than any screen pass for a small one.
    if (current_menu->item_count < 255) ++current_menu->item_count;
    item->number = current_menu->item_count;
}

void Parse_Item_Text(const char* line) {
    if (!current_item) Critical_Error(message_unexpected_menu_structure);
    std::size_t length = Line_Text_Length(line);
    l_len = static_cast<std::uint8_t>(length);
    Linked_Text* text = Allocate_Linked_Text();
    if (!current_text)
        current_item->first_line = text;
    else
        current_text->next_line = text;
    current_text = text;
    text->next_line = nullptr;
    Copy_Text(text->text, line + (length > 0 ? 1 : 0), length > 0 ? length - 1 : 0);
    // A command that lost a character keeps the host's own text for the
    // shell.
    if (host_line_lost && length > 0) {
        const char* host = Host_Text(line + 1);
        Keep_Host_Text(text, host, std::strlen(host));
    }
}

Menu* Find_Menu(Linked_Text* line) {
    while (line && line->text[0] != '%') {
        if (line->text[0] != '#' || Compare(line->text, "#if")) return nullptr;
        line = line->next_line;
    }
    if (!line) return nullptr;
    const char* label = line->text + 1;
    for (Menu* menu = first_menu; menu; menu = menu->next_menu)
        if (Equal_Ignoring_Case(menu->label, label)) return menu;
    Error_Box(message[message_unable_to_locate_menu], label);
    return nullptr;
}
