// Program variables and the substitution of %name% references: a program
// variable first, then the command interpreter's environment; a name found
// nowhere stays in the text as written.
#include "exec/variables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "platform/platform.h"
#include "script/reader.h"

Variable vars[variable_slots + 1];
std::uint8_t var_number = 0;
char* env_start = nullptr;

namespace {

// Copies at most room - 1 bytes of source and the terminator.
void Copy_Bounded(char* destination, const char* source, std::uint8_t room) {
    // With no room even the terminator would not fit, and room - 1 would turn into a huge length.
    if (room == 0) return;
    std::size_t length = std::strlen(source);
    if (length > static_cast<std::size_t>(room - 1)) length = room - 1u;
    std::memcpy(destination, source, length);
    destination[length] = 0;
}

char* Copy_Of(const char* text) {
    std::size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) Critical_Error(message_memory_allocation_error);
    std::memcpy(copy, text, length + 1);
    return copy;
}

const char* Environment() { return env_start ? env_start : Platform_Environment_Block(); }

}  // namespace

void Transcribe_String(const char* source, char* destination) {
    Transcribe_Marking_Typed(source, destination, nullptr);
}

void Transcribe_Marking_Typed(const char* source, char* destination, bool* typed) {
    std::uint8_t room = transcription_room;
    char* out = destination;
    const char* walk = source;
    while (*walk) {
        if (*walk == '%') {
            // The slot is looked up once: its value as Get_VX_Var gives it.
            const int slot = Slot_Referred_To(walk);
            bool found = slot >= 0;
            if (found) Copy_Bounded(out, vars[slot].value, room);
            const bool from_typed = found && vars[slot].typed;
            if (!found) {
                Find_Env_Var(walk, out, room);
                found = *out != not_found_mark;
            }
            if (found) {
                std::size_t length = std::strlen(out);
                if (typed) std::fill_n(typed + (out - destination), length, from_typed);
                out += length;
                room = static_cast<std::uint8_t>(room - length);
                const char* closing = std::strchr(walk + 1, '%');
                walk = closing ? closing + 1 : walk + std::strlen(walk);
                if (room <= 1) break;
                continue;
            }
        }
        if (room < 2) break;
        if (typed) typed[out - destination] = false;
        *out++ = *walk++;
        --room;
    }
    *out = 0;
}

int Slot_Referred_To(const char* reference) {
    // Empty values are passed over, so a later slot of the same name, or else the environment, can
    // supply the value.
    for (int slot = 0; slot < var_number; ++slot)
        if (vars[slot].value[0] && Compare(reference, vars[slot].name)) return slot;
    return -1;
}

std::uint16_t Get_VX_Var(const char* reference, char* destination, std::uint8_t room) {
    int slot = Slot_Referred_To(reference);
    if (slot < 0) return 0;
    Copy_Bounded(destination, vars[slot].value, room);
    return 1;
}

namespace {

// The entry of the environment a %name% reference names, or null.
const char* Entry_Named(const char* reference) {
    const char* block = Environment();
    // The platform's own block comes with the place of each entry; another
    // block (a test's) is walked entry by entry.
    std::size_t count = 0;
    if (const std::uint32_t* starts = Platform_Environment_Entries(block, &count)) {
        for (std::size_t index = 0; index < count; ++index) {
            const char* entry = block + starts[index];
            if (Fcompare(reference, entry)) return entry;
        }
        return nullptr;
    }
    for (const char* entry = block; *entry; entry += std::strlen(entry) + 1)
        if (Fcompare(reference, entry)) return entry;
    return nullptr;
}

}  // namespace

void Find_Env_Var(const char* reference, char* destination, std::uint8_t room) {
    const char* entry = Entry_Named(reference);
    if (entry) {
        const char* equals = std::strchr(entry, '=');
        Copy_Bounded(destination, equals ? equals + 1 : "", room);
        return;
    }
    if (room > 0) destination[0] = not_found_mark;
}

std::uint16_t Fcompare(const char* reference, const char* entry) {
    const char* name = reference + 1;
    for (; *entry && *entry != '='; ++entry, ++name) {
        // The reference ends before the entry's name does: no match, and
        // nothing is read past its terminator.
        if (*name == 0) return 0;
        // Setting bit 0x20 makes letters match in either case.
        if ((*name | 0x20) != (*entry | 0x20)) return 0;
    }
    // The name must close exactly where the entry's does: "%paths%" against "PATH=" stops at "s"
    // and fails.
    return *name == '%' ? 1 : 0;
}

void Define_Variable(const char* name_with_percents, const char* value, bool typed) {
    // The spare slot, index 9, may still be filled; only a further definition stops here, before
    // writing past the array.
    if (var_number > variable_slots) Critical_Error(message_memory_allocation_error);
    Variable& variable = vars[var_number];
    variable.name = Copy_Of(name_with_percents);
    variable.value = Copy_Of(value);
    variable.typed = typed;
    ++var_number;
}

void Release_Variables() {
    while (var_number > 0) {
        --var_number;
        std::free(vars[var_number].name);
        std::free(vars[var_number].value);
        vars[var_number] = Variable{};
    }
}
