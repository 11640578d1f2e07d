// The command interpreter's environment block as the program sees it, and
// the write-back of an entry the program rewrote in place: the entries as
// program text where they convert without loss, the value of t looked up
// to place the write-back file beside it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/device.h"
#include "platform/machine_state.h"
#include "platform/platform.h"

extern char** environ;

// The entries handed back to the launcher by this process, one a line: the
// write-back file is written whole at every entry.
std::string written_back;

namespace {

std::vector<char> environment_block;
// Where each entry of the block begins.
std::vector<std::uint32_t> entry_starts;

// Offsets in the block of the entries kept as the host's bytes: converted,
// they would not give the host's text back.
std::vector<std::size_t> host_entries;

}  // namespace

// An entry as program text when it converts without loss; false when it
// stays as it came.
bool Program_Entry(const char* entry, std::size_t length, std::string* text) {
    text->clear();
    for (std::size_t i = 0; i < length;) {
        auto byte = static_cast<unsigned char>(entry[i]);
        if (byte < 0x80) {
            text->push_back(static_cast<char>(byte));
            ++i;
            continue;
        }
        char32_t character;
        int used = Utf8_Decode(entry + i, length - i, &character);
        bool lost = used == 0;
        if (!lost) text->push_back(static_cast<char>(Host_Character_Byte(code_page, character, &lost)));
        if (lost) return false;
        i += static_cast<std::size_t>(used);
    }
    return true;
}

void Build_Environment_Block() {
    environment_block.clear();
    host_entries.clear();
    entry_starts.clear();
    std::string text;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::size_t length = std::strlen(*entry);
        entry_starts.push_back(static_cast<std::uint32_t>(environment_block.size()));
        if (machine_host_utf8 && Program_Entry(*entry, length, &text)) {
            environment_block.insert(environment_block.end(), text.begin(), text.end());
        } else {
            if (machine_host_utf8) host_entries.push_back(environment_block.size());
            environment_block.insert(environment_block.end(), *entry, *entry + length);
        }
        environment_block.push_back(0);
    }
    environment_block.push_back(0);
    environment_block.push_back(0);
}

namespace {

// The entry of the block that holds `entry` (a pointer into it), kept as
// the host's bytes.
bool Host_Entry(const char* entry) {
    const char* block = environment_block.data();
    if (entry < block || entry >= block + environment_block.size()) return false;
    auto offset = static_cast<std::size_t>(entry - block);
    for (std::size_t start : host_entries)
        if (offset >= start && offset <= start + std::strlen(block + start)) return true;
    return false;
}

// Whether a text is the value of an entry kept as the host's bytes, as the
// value stands now: a file name taken from it names the host's file.
bool Came_As_Host(const char* text) {
    for (std::size_t start : host_entries) {
        const char* equals = std::strchr(environment_block.data() + start, '=');
        if (equals && std::strcmp(equals + 1, text) == 0) return true;
    }
    return false;
}

// Program text as host text into a string.
std::string Host_Form(const char* text, std::size_t count) {
    std::string host;
    host.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto byte = static_cast<std::uint8_t>(text[i]);
        if (byte < 0x80 || !machine_host_utf8) {
            host.push_back(static_cast<char>(byte));
            continue;
        }
        char glyph[4];
        host.append(glyph, static_cast<std::size_t>(Code_Page_Utf8(code_page, byte, glyph)));
    }
    return host;
}

std::string Directory_Of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool Same_Directory(const std::string& a, const std::string& b) {
    struct stat first {}, second {};
    return stat(Directory_Of(a).c_str(), &first) == 0 && stat(Directory_Of(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Replaces a file of the directory of t by new content: a fresh file
// beside it renamed into its place, so that a link there is replaced, never
// followed, and the file is never seen half written. The old file goes
// first: the launcher reads the file only after the program has ended, and
// a rename over an existing file makes some file systems (ext4) write the
// new one out at once, which every choice of an item would wait for.
void Replace_Beside_T(const std::string& path, const std::string& content) {
    std::string t_name = Machine_T_Host_Name();
    if (t_name.empty() || !Same_Directory(path, t_name)) return;
    std::string pattern = path + ".XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) return;
    Remember_Created(pattern);
    bool good = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    good = close(fd) == 0 && good;
    if (good) unlink(path.c_str());
    if (!good || std::rename(pattern.c_str(), path.c_str()) != 0) unlink(pattern.c_str());
    Forget_Created(pattern);
}

}  // namespace

std::string Machine_T_Host_Name() {
    const char* entry = Platform_T_Entry();
    if (!entry || entry[1] != '=') return "";
    return Host_Entry(entry) ? std::string(entry + 2) : Host_Form(entry + 2, std::strlen(entry + 2));
}

char* Platform_Environment_Block() {
    if (environment_block.empty()) Build_Environment_Block();
    return environment_block.data();
}

const std::uint32_t* Platform_Environment_Entries(const char* block, std::size_t* count) {
    *count = 0;
    if (environment_block.empty() || block != environment_block.data()) return nullptr;
    *count = entry_starts.size();
    return entry_starts.data();
}

void Platform_Environment_Write_Back(const char* entry) { Platform_Environment_Write_Back_Entries(&entry, 1); }

void Platform_Environment_Write_Back_Entries(const char* const* entries, std::size_t count) {
    const char* path = std::getenv("VXENV");
    if (!path || !*path) return;
    bool added = false;
    for (std::size_t index = 0; index < count; ++index) {
        const char* entry = entries[index];
        if (!entry) continue;
        // Each entry goes back as the host's text: converted, or exactly as
        // it came when conversion would have lost something.
        written_back += Host_Entry(entry) ? std::string(entry) : Host_Form(entry, std::strlen(entry));
        written_back += '\n';
        added = true;
    }
    if (added) Replace_Beside_T(path, written_back);
}

char* Platform_T_Entry() {
    for (char* entry = Platform_Environment_Block(); *entry; entry += std::strlen(entry) + 1)
        if ((entry[0] == 't' || entry[0] == 'T') && (entry[1] == '=' || entry[1] == 0)) return entry;
    return nullptr;
}

bool Platform_Host_Text(const char* text, char* host, std::size_t room) {
    std::string converted = Came_As_Host(text) ? std::string(text) : Host_Form(text, std::strlen(text));
    if (converted.size() >= room) return false;
    std::memcpy(host, converted.c_str(), converted.size() + 1);
    return true;
}
