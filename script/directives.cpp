// The configuration directives: a line that begins with "#" in the first
// column changes a setting, opens a special block whose item lines follow,
// or hands over to the conditionals and includes.
#include "script/directives.h"

#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "exec/variables.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "script/conditionals.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

constexpr std::uint8_t hot_key_end = special_slots;

[[noreturn]] void Syntax_Error() { Critical_Error(message_syntax_error); }

// A special item with no title and no lines, made the receiver of the
// item lines that follow.
Item* Open_Special_Item(std::uint8_t slot) {
    Item* item = Allocate_Item();
    item->title_length = 0;
    item->number = 0;
    item->next_item = nullptr;
    item->previous_item = nullptr;
    item->first_line = nullptr;
    special_item[slot] = item;
    current_item = item;
    current_text = nullptr;
    return item;
}

// The text after the first "=" of the line, through the variable
// substitution, in a buffer of its own.
void Set_Message(const char* line, char** setting) {
    const char* text = After_Equals(line);
    if (!*text) Critical_Error(message_illegal_value);
    auto* buffer = Allocate_Text(transcription_room);
    Transcribe_String(text, buffer);
    *setting = buffer;
}

void Set_Saver(const char* line, const char* text) {
    if (!Compare(After_Space(text), "message")) Syntax_Error();
    Set_Message(line, &screen_saver_message);
}

// Dark grey on black unless the line gives a colour, whatever was set before.
void Set_Shadow(const char* text) {
    draw_shadow = 1;
    shadow_color = Get_Color(text, 0x08);
}

void Define_Palette(const char* text) {
    static constexpr std::uint8_t Palette::*bytes[] = {
        &Palette::background,  &Palette::text_color,     &Palette::title_color,    &Palette::back_frame_color,
        &Palette::frame_color, &Palette::bar_background, &Palette::bar_text_color,
    };
    Palette& chosen = palette[Get_Palette(text, 0)];
    const char* walk = After_Equals(text);
    for (auto byte : bytes) {
        chosen.*byte = Get_Value(walk, chosen.*byte);
        walk = After_Comma(walk);
    }
}

void Set_Timer(const char* text) {
    std::uint8_t minutes = Get_Value(text, 15);
    // Counted in 8 bits: 255 gives 0, no timer.
    timer = static_cast<std::uint8_t>(minutes + 1);
    timer_holder = timer;
    l_len = 1;
    Open_Special_Item(0);
}

void Set_Function_Key(const char* line, const char* text) {
    std::uint8_t key = Get_Value(text, 0);
    if (key == 0 || key > 10) Critical_Error(message_illegal_value);
    // The title is shorter than the line by at least "#", "f", a digit and "=".
    l_len = static_cast<std::uint8_t>(l_len > 3 ? l_len - 3 : 0);
    std::size_t room = l_len + 1u;
    Item* item = Open_Special_Item(key);
    const char* title = After_Equals(line);
    std::size_t length = strnlen(title, room);
    std::memcpy(item->title, title, length);
    item->title[length] = 0;
    item->title_length = static_cast<std::uint8_t>(length);
}

void Set_Hot_Key(const char* text) {
    if (hot_keys >= hot_key_end) Critical_Error(message_memory_allocation_error);
    l_len = 3;
    Item* item = Open_Special_Item(hot_keys);
    ++hot_keys;
    item->number = Get_Value(text, 0);
    item->title_length = Get_Value(After_Comma(text), 0);
}

void Open_Display_Block(const char* text) {
    auto* block = Allocate_Text_Block();
    if (!first_text_block)
        first_text_block = block;
    else
        current_text_block->next_block = block;
    current_text_block = block;
    block->first_line = nullptr;
    block->next_block = nullptr;
    const char* first = After_Comma(text);
    const char* second = After_Comma(first);
    const char* third = After_Comma(second);
    block->x = Get_Value(first, default_x);
    block->y = Get_Value(second, default_y);
    block->palette_number = Get_Value(third, default_palette);
    // The block's first field has the form of next_line, so the lines that
    // follow link onto it as onto a line; current_item only says that lines
    // may follow.
    current_text = reinterpret_cast<Linked_Text*>(block);
    current_item = reinterpret_cast<Item*>(block);
}

void Set_Cascade(const char* text) {
    cascade = 1;
    if (default_x == centred) {
        default_x = 10;
        default_y = 4;
    }
    cascade_x = Get_Value(text, cascade_x);
    cascade_y = Get_Value(After_Comma(text), cascade_y);
}

void Set_Footer(const char* text) {
    const char* word = After_Space(text);
    if (Compare(word, "color"))
        footer_color = Get_Color(word, footer_color);
    else if (Compare(word, "highlight"))
        footer_highlight = Get_Color(word, footer_highlight);
    else
        Syntax_Error();
}

// "message palette" and "error palette".
void Set_Role_Palette(const char* text, std::uint8_t* role) {
    const char* word = After_Space(text);
    if (!Compare(word, "palette")) Syntax_Error();
    *role = Get_Palette(word, *role);
}

void Set_Header(const char* line, const char* text) {
    const char* word = After_Space(text);
    if (Compare(word, "palette"))
        header_palette = Get_Palette(word, header_palette);
    else if (Compare(word, "message"))
        Set_Message(line, &header_message);
    else
        Syntax_Error();
}

void Set_Default(const char* line, const char* text) {
    const char* word = After_Space(text);
    if (Compare(word, "palette")) {
        default_palette = Get_Palette(word, default_palette);
    } else if (Compare(word, "placement")) {
        const char* place = After_Equals(line);
        default_x = Get_Value(place, default_x);
        default_y = Get_Value(After_Comma(place), default_y);
    } else {
        Syntax_Error();
    }
}

// A copy of a text in the tree's storage.
char* Copy_Of_Text(const char* text) {
    std::size_t length = std::strlen(text);
    char* copy = Allocate_Text(length + 1);
    std::memcpy(copy, text, length + 1);
    return copy;
}

void Set_Backdrop(const char* line, const char* text, Dos_File* file) {
    const char* word = After_Space(text);
    if (Compare(word, "color")) {
        backdrop_color = Get_Color(word, backdrop_color);
    } else if (Compare(word, "char")) {
        backdrop_char = Get_Value(word, backdrop_char);
    } else if (Compare(word, "file")) {
        // The name is opened as the bytes the script holds, and looked up
        // beside the script file that names it.
        backdrop_file = Copy_Of_Text(Host_Text(After_Equals(line)));
        const char* naming = Platform_File_Name(file);
        backdrop_beside = naming ? Copy_Of_Text(naming) : nullptr;
    } else {
        Syntax_Error();
    }
}

// What a directive does with its line: the whole line, the text after its
// "#", and the file it stands in.
using Directive_Handler = void (*)(const char* line, const char* text, Dos_File* file);

struct Directive {
    const char* keyword;
    Directive_Handler handler;
};

// A directive that only sets a switch.
struct Switch_Directive {
    const char* keyword;
    std::uint16_t* global;
    std::uint16_t value;
};

// The keywords are tested in this order, the switches after the others;
// the first that matches decides, so a keyword that begins like a shorter
// one comes first. "#f" takes a function key's number ("#f1=").
constexpr char function_key_keyword[] = "f";

constexpr Directive directives[] = {
    {"if ", [](const char*, const char* text, Dos_File* file) { Parse_If(text, file); }},
    {"if_member ", [](const char*, const char* text, Dos_File* file) { Parse_If_Member(text, file); }},
    {"if_username ", [](const char*, const char* text, Dos_File* file) { Parse_If_Username(text, file); }},
    {"else", [](const char*, const char*, Dos_File* file) { Parse_Else(file); }},
    {"endif", [](const char*, const char*, Dos_File*) {}},
    {"palette", [](const char*, const char* text, Dos_File*) { Define_Palette(text); }},
    {"timer", [](const char*, const char* text, Dos_File*) { Set_Timer(text); }},
    {"saver ", [](const char* line, const char* text, Dos_File*) { Set_Saver(line, text); }},
    {function_key_keyword,
     [](const char* line, const char* text, Dos_File*) { Set_Function_Key(line, text); }},
    {"key", [](const char*, const char* text, Dos_File*) { Set_Hot_Key(text); }},
    {"footer ", [](const char*, const char* text, Dos_File*) { Set_Footer(text); }},
    {"include_if_exist", [](const char*, const char* text, Dos_File*) { IncludeExist(text); }},
    {"include", [](const char*, const char* text, Dos_File*) { Include(text); }},
    {"message ", [](const char*, const char* text, Dos_File*) { Set_Role_Palette(text, &message_palette); }},
    {"error ", [](const char*, const char* text, Dos_File*) { Set_Role_Palette(text, &error_palette); }},
    {"display", [](const char*, const char* text, Dos_File*) { Open_Display_Block(text); }},
    {"header ", [](const char* line, const char* text, Dos_File*) { Set_Header(line, text); }},
    {"default ", [](const char* line, const char* text, Dos_File*) { Set_Default(line, text); }},
    {"cascade", [](const char*, const char* text, Dos_File*) { Set_Cascade(text); }},
    {"shadow", [](const char*, const char* text, Dos_File*) { Set_Shadow(text); }},
    {"backdrop ", [](const char* line, const char* text, Dos_File* file) { Set_Backdrop(line, text, file); }},
};

// For each first letter, the first directive whose keyword begins with it,
// and for each directive the next one with the same first letter, in the
// order of the table: a line is compared only with the keywords of its
// first letter, in the order they are tested.
constexpr std::size_t directive_count = sizeof directives / sizeof directives[0];
constexpr std::uint8_t no_directive = 255;
constexpr int letters = 26;

struct Directive_Index {
    std::uint8_t first[letters];
    std::uint8_t next[directive_count];
};

constexpr Directive_Index Index_Directives() {
    Directive_Index index{};
    for (std::uint8_t& first : index.first) first = no_directive;
    for (std::size_t at = directive_count; at-- > 0;) {
        int letter = directives[at].keyword[0] - 'a';
        index.next[at] = index.first[letter];
        index.first[letter] = static_cast<std::uint8_t>(at);
    }
    return index;
}

constexpr Directive_Index directive_index = Index_Directives();

constexpr bool Keywords_Begin_With_Letters() {
    for (const Directive& directive : directives)
        if (directive.keyword[0] < 'a' || directive.keyword[0] > 'z') return false;
    return directive_count < no_directive;
}
static_assert(Keywords_Begin_With_Letters(), "each keyword begins with a small letter");

constexpr Switch_Directive switches[] = {
    {"notime", &show_time, 0}, {"nocomments", &allow_comments, 0}, {"comments", &allow_comments, 1},
    {"noexit", &exitable, 0},  {"quickselect", &quick_select, 1},  {"noreturn", &do_return, 0},
};

// Whether the text begins with the keyword, whose first letter the index
// has matched already; the function key's keyword only with a digit after
// it.
bool Matches(const char* text, const char* keyword) {
    if (!Compare(text, keyword)) return false;
    return keyword != function_key_keyword || (text[1] >= '0' && text[1] <= '9');
}

}  // namespace

void Parse_Command(const char* line, Dos_File* file) {
    const char* text = line + 1;
    int letter = (*text | 0x20) - 'a';
    if (letter >= 0 && letter < letters)
        for (std::uint8_t at = directive_index.first[letter]; at != no_directive; at = directive_index.next[at])
            if (Matches(text, directives[at].keyword)) return directives[at].handler(line, text, file);
    for (const Switch_Directive& directive : switches)
        if (Compare(text, directive.keyword)) {
            *directive.global = directive.value;
            return;
        }
    Syntax_Error();
}
