// The records of the menu tree and their allocators. Records live until the
// process ends; only the query dialogs free theirs.
#include "script/tree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "core/messages.h"
#include "platform/platform.h"

namespace {

// The settings as the program starts and before a script's directives
// change them; Reset_Tree puts them back.
constexpr struct {
    std::uint8_t default_x;
    std::uint8_t default_y;
    std::uint8_t backdrop_char;
    std::uint8_t cascade_x;
    std::uint8_t cascade_y;
    std::uint16_t exitable;
    std::uint16_t draw_shadow;
    std::uint16_t shadow;
    std::uint16_t cascade;
    std::uint8_t timer;
    std::uint8_t timer_holder;
    std::uint8_t hot_keys;
    std::uint16_t show_time;
    std::uint16_t first_run;
    std::uint16_t do_return;
    std::uint16_t quick_select;
    std::uint16_t allow_comments;
    std::uint8_t shadow_color;
} start = {
    .default_x = centred,
    .default_y = centred,
    .backdrop_char = 176,
    .cascade_x = 4,
    .cascade_y = 1,
    .exitable = 1,
    .draw_shadow = 0,
    .shadow = 0,
    .cascade = 0,
    .timer = 0,
    .timer_holder = 0,
    .hot_keys = 11,
    .show_time = 1,
    .first_run = 1,
    .do_return = 1,
    .quick_select = 0,
    .allow_comments = 1,
    .shadow_color = 0,
};

}  // namespace

Item* special_item[special_slots];

Menu* first_menu = nullptr;
Menu* current_menu = nullptr;
Item* current_item = nullptr;
Linked_Text* current_text = nullptr;
Text_Block* first_text_block = nullptr;
Text_Block* current_text_block = nullptr;
const char* current_file = nullptr;
std::uint16_t line_count = 0;
std::uint8_t l_len = 0;

std::uint8_t default_x = start.default_x;
std::uint8_t default_y = start.default_y;
std::uint8_t backdrop_char = start.backdrop_char;
std::uint8_t cascade_x = start.cascade_x;
std::uint8_t cascade_y = start.cascade_y;
std::uint16_t exitable = start.exitable;
std::uint16_t draw_shadow = start.draw_shadow;
std::uint16_t shadow = start.shadow;
std::uint16_t cascade = start.cascade;
char* backdrop_file = nullptr;
char* backdrop_beside = nullptr;
std::uint8_t timer = start.timer;
std::uint8_t timer_holder = start.timer_holder;
std::uint8_t hot_keys = start.hot_keys;
std::uint16_t show_time = start.show_time;
std::uint16_t first_run = start.first_run;
std::uint16_t do_return = start.do_return;
std::uint16_t quick_select = start.quick_select;
std::uint16_t allow_comments = start.allow_comments;
char* screen_saver_message = nullptr;
char* header_message = nullptr;
std::uint8_t shadow_color = start.shadow_color;

namespace {

// Records made at run time (the query dialogs' temporary ones, which are
// freed again) each have a block of their own. Every block is on one list,
// so that starting over (a test, or a fresh load) releases them all. The
// header keeps the record behind it aligned.
struct alignas(16) Block_Header {
    Block_Header* next;
    Block_Header* previous;
};

Block_Header* blocks = nullptr;

// Records made while a script is read (current_file names it) live as long
// as the process. They are carved in order from large chunks: a header and
// the allocator's rounding for each would cost more than a short item line
// takes. Their texts are carved from chunks of their own, byte by byte,
// so that no record's alignment pads the text before it. The chunks are on
// a list of their own, released with the blocks.
// The first chunk of each kind comes from the heap, where a small script
// touches only the pages it fills; every later one is filled whole, so its
// pages are mapped in one call (a page first touched costs more than the
// records on it take to write). Mapped chunks released are kept for the
// next load.
struct alignas(16) Chunk_Header {
    Chunk_Header* next;
    std::size_t room;
    bool mapped;
};

constexpr std::size_t chunk_size = 64 * 1024;
constexpr std::size_t chunk_room = chunk_size - sizeof(Chunk_Header);
Chunk_Header* chunks = nullptr;        // every chunk of both kinds
Chunk_Header* spare_chunks = nullptr;  // mapped, released, kept for reuse

// Where the records, or the texts, are being carved.
struct Carving {
    Chunk_Header* chunk;  // the newest of its kind
    std::size_t used;     // of that chunk
};
Carving record_carving{};
Carving text_carving{};

std::byte* Chunk_Start(Chunk_Header* chunk) { return reinterpret_cast<std::byte*>(chunk + 1); }

Chunk_Header* New_Chunk(std::size_t room, bool first_of_its_kind) {
    if (room == chunk_room && !first_of_its_kind) {
        if (spare_chunks) {
            Chunk_Header* chunk = spare_chunks;
            spare_chunks = chunk->next;
            return chunk;
        }
        if (void* memory = Platform_Filled_Memory(chunk_size)) {
            auto* chunk = static_cast<Chunk_Header*>(memory);
            chunk->room = room;
            chunk->mapped = true;
            return chunk;
        }
    }
    auto* chunk = static_cast<Chunk_Header*>(std::malloc(sizeof(Chunk_Header) + room));
    if (!chunk) Critical_Error(message_memory_allocation_error);
    chunk->room = room;
    chunk->mapped = false;
    return chunk;
}

[[gnu::noinline]] void Next_Chunk(Carving* carving, std::size_t size) {
    Chunk_Header* chunk = New_Chunk(size > chunk_room ? size : chunk_room, !carving->chunk);
    chunk->next = chunks;
    chunks = chunk;
    carving->chunk = chunk;
    carving->used = 0;
}

void* Carve(Carving* carving, std::size_t size, std::size_t alignment) {
    std::size_t start = (carving->used + alignment - 1) & ~(alignment - 1);
    if (!carving->chunk || start + size > carving->chunk->room) {
        Next_Chunk(carving, size);
        start = 0;
    }
    carving->used = start + size;
    return Chunk_Start(carving->chunk) + start;
}

bool Carved(const void* record) {
    auto address = reinterpret_cast<std::uintptr_t>(record);
    for (Chunk_Header* chunk = chunks; chunk; chunk = chunk->next) {
        auto start = reinterpret_cast<std::uintptr_t>(Chunk_Start(chunk));
        if (address >= start && address < start + chunk->room) return true;
    }
    return false;
}

void Release_Chunks() {
    while (chunks) {
        Chunk_Header* next = chunks->next;
        if (chunks->mapped) {
            chunks->next = spare_chunks;
            spare_chunks = chunks;
        } else {
            std::free(chunks);
        }
        chunks = next;
    }
    record_carving = {};
    text_carving = {};
}

void* Allocate_Block(std::size_t size, std::size_t alignment) {
    if (current_file) return Carve(alignment == 1 ? &text_carving : &record_carving, size, alignment);
    auto* header = static_cast<Block_Header*>(std::malloc(sizeof(Block_Header) + size));
    if (!header) Critical_Error(message_memory_allocation_error);
    header->previous = nullptr;
    header->next = blocks;
    if (blocks) blocks->previous = header;
    blocks = header;
    return header + 1;
}

// A record of the tree itself is never freed on its own; only the query
// dialogs free theirs, which have blocks.
void Free_Block(void* block) {
    if (!block || Carved(block)) return;
    Block_Header* header = static_cast<Block_Header*>(block) - 1;
    if (header->previous)
        header->previous->next = header->next;
    else
        blocks = header->next;
    if (header->next) header->next->previous = header->previous;
    std::free(header);
}

// The record and room for its text: carved apart while a script is read,
// else one block, the record, then the text. The text's pointer is given
// back in `text`.
template <typename Record>
Record* Allocate_With_Text(std::size_t text_room, char** text) {
    if (current_file) {
        auto* record = static_cast<Record*>(Carve(&record_carving, sizeof(Record), alignof(Record)));
        *text = static_cast<char*>(Carve(&text_carving, text_room, 1));
        return record;
    }
    auto* record = static_cast<Record*>(Allocate_Block(sizeof(Record) + text_room, alignof(Record)));
    *text = reinterpret_cast<char*>(record) + sizeof(Record);
    return record;
}

}  // namespace

char* Allocate_Text(std::size_t room) { return static_cast<char*>(Allocate_Block(room, 1)); }

Menu* Allocate_Menu() {
    char* label;
    auto* menu = Allocate_With_Text<Menu>(l_len + 1u, &label);
    menu->label = label;
    menu->label[0] = 0;
    return menu;
}

Item* Allocate_Item() {
    char* title;
    auto* item = Allocate_With_Text<Item>(l_len + 2u, &title);
    item->title = title;
    item->title[0] = 0;
    return item;
}

Linked_Text* Allocate_Linked_Text() {
    char* text;
    auto* line = Allocate_With_Text<Linked_Text>(l_len + 1u, &text);
    line->text = text;
    line->text[0] = 0;
    return line;
}

Text_Block* Allocate_Text_Block() {
    char* none;
    return Allocate_With_Text<Text_Block>(0, &none);
}

void Free_Menu(Menu* menu) { Free_Block(menu); }
void Free_Item(Item* item) { Free_Block(item); }

namespace {

std::unordered_map<const Linked_Text*, const char*> host_texts;

}  // namespace

const char* Host_Text_Of(const Linked_Text* line) {
    if (host_texts.empty()) return nullptr;
    auto found = host_texts.find(line);
    return found == host_texts.end() ? nullptr : found->second;
}

void Keep_Host_Text(const Linked_Text* line, const char* host, std::size_t length) {
    char* copy = Allocate_Text(length + 1);
    std::memcpy(copy, host, length);
    copy[length] = 0;
    host_texts[line] = copy;
}

void Reset_Tree() {
    host_texts.clear();
    Release_Chunks();
    while (blocks) Free_Block(blocks + 1);
    for (Item*& slot : special_item) slot = nullptr;
    first_menu = nullptr;
    current_menu = nullptr;
    current_item = nullptr;
    current_text = nullptr;
    first_text_block = nullptr;
    current_text_block = nullptr;
    current_file = nullptr;
    line_count = 0;
    l_len = 0;
    default_x = start.default_x;
    default_y = start.default_y;
    backdrop_char = start.backdrop_char;
    cascade_x = start.cascade_x;
    cascade_y = start.cascade_y;
    exitable = start.exitable;
    draw_shadow = start.draw_shadow;
    shadow = start.shadow;
    cascade = start.cascade;
    backdrop_file = nullptr;
    backdrop_beside = nullptr;
    timer = start.timer;
    timer_holder = start.timer_holder;
    hot_keys = start.hot_keys;
    show_time = start.show_time;
    first_run = start.first_run;
    do_return = start.do_return;
    quick_select = start.quick_select;
    allow_comments = start.allow_comments;
    screen_saver_message = nullptr;
    header_message = nullptr;
    shadow_color = start.shadow_color;
}
