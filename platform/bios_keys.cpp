// Look-ups in the table of the PC keyboard's keys.
#include "platform/bios_keys.h"

#include <cstring>

// Both look-ups scan bios_rows in order and give the first match or null; the first characters are
// compared before strcmp is called.
const Bios_Row* Bios_Row_Of(const char* key) {
    for (const Bios_Row& row : bios_rows)
        if (row.key[0] == key[0] && std::strcmp(row.key, key) == 0) return &row;
    return nullptr;
}

const Bios_Row* Bios_Row_Typing(char32_t character) {
    if (character == 0 || character > 0x7E) return nullptr;
    // Unshifted codes go first, so a character found in both columns gives its unshifted row.
    for (const Bios_Row& row : bios_rows)
        if ((row.normal & 0xFF) == character) return &row;
    for (const Bios_Row& row : bios_rows)
        if ((row.shift & 0xFF) == character) return &row;
    return nullptr;
}
