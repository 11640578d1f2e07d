// The terminal device's input decoder on arbitrary bytes, as the terminal
// may send them: the first byte picks the family, the code page and the
// ways characters and mouse reports are encoded; the rest is decoded as
// the device decodes it: once as all there is, once with more input said
// to follow, as when a read ends inside a sequence.
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/terminal/keys.h"

namespace {

// A locale's characters for bytes 80h-FFh, as the device builds them
// without UTF-8 (Latin-1 here).
struct Latin1 {
    char32_t characters[128];
    Latin1() {
        for (int byte = 0; byte < 128; ++byte) characters[byte] = static_cast<char32_t>(0x80 + byte);
    }
};
const Latin1 latin1;

// Decodes bytes[0, size) as the device does and checks what it may give.
// With more to follow only a tail shorter than the longest sequence may
// wait: a buffer that never empties would stop the keyboard for good.
void Decode_All(const std::uint8_t* bytes, std::size_t size, bool more_may_follow,
                const Key_Reading& reading) {
    std::uint8_t buttons_held = 0;
    std::size_t used = 0;
    while (used < size) {
        Terminal_Event event{};
        const std::size_t left = size - used;
        const std::size_t taken =
            Decode_Terminal_Bytes(bytes + used, left, more_may_follow, reading, buttons_held, &event);
        if (taken > left) std::abort();
        if (taken == 0) {
            if (!more_may_follow || left >= longest_key_sequence) std::abort();
            return;
        }
        switch (event.kind) {
            case Terminal_Event::NOTHING:
                break;
            case Terminal_Event::KEY:
                if (event.char_code == 0 && event.scan_code == 0) std::abort();
                break;
            case Terminal_Event::MOUSE:
                if (event.buttons > 3) std::abort();
                buttons_held = event.buttons;
                break;
            default:
                std::abort();
        }
        used += taken;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const Terminal_Family families[] = {FAMILY_XTERM, FAMILY_RXVT, FAMILY_LINUX};
    static const Code_Page pages[] = {CODE_PAGE_437, CODE_PAGE_865, CODE_PAGE_KAMENICKY};
    const std::uint8_t choice = data[0];
    // Keys of a description (the QNX console's) in forms that mean other
    // keys, or nothing, elsewhere.
    static Described_Key described[3];
    static const std::size_t described_count = [] {
        std::size_t count = 0;
        for (const auto& [key, bytes] :
             {std::pair<const char*, const char*>{"Del", "\033[P"}, {"End", "\033[Y"}, {"F5", "\033OT"}})
            if (Describe_Key(key, bytes, &described[count])) ++count;
        return count;
    }();
    const bool with_description = (choice & 0x80) != 0;
    Key_Reading reading{families[choice % 3],
                        pages[(choice / 3) % 3],
                        (choice & 0x10) == 0,
                        (choice & 0x20) ? latin1.characters : nullptr,
                        (choice & 0x40) != 0,
                        with_description ? described : nullptr,
                        with_description ? described_count : 0};
    Decode_All(data + 1, size - 1, false, reading);
    Decode_All(data + 1, size - 1, true, reading);
    return 0;
}
