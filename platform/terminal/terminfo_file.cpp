// The compiled terminfo entry, read as term(5) lays it out: a header of six
// little-endian 16-bit words (the magic number, the sizes of the names,
// the booleans, the numbers, the string offsets and the string table),
// the names, the booleans (a byte each), a byte to make the numbers start
// on an even offset, the numbers (16-bit, or 32-bit under the magic of
// the wide format), the string offsets (16-bit) and the string table. The
// extended capabilities after that are not needed.
#include "platform/terminal/terminfo_file.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/posix.h"

namespace {

constexpr std::uint16_t magic_16_bit = 0432;
constexpr std::uint16_t magic_32_bit = 01036;
constexpr std::size_t header_size = 12;
// libtinfo reads no larger entry.
constexpr std::size_t largest_entry = 131072;
// The system's directories, in libtinfo's order; the default one stands
// for an empty part of TERMINFO_DIRS.
constexpr const char* system_directories[] = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};
constexpr const char* default_directory = "/usr/share/terminfo";
// libtinfo's fallback screen size.
constexpr int fallback_lines = 24, fallback_columns = 80;

// The standard capabilities the terminal device reads, at their places in
// term(5)'s order.
enum Capability_Kind : std::uint8_t { FLAG, NUMBER, STRING };
struct Capability_Place {
    const char* name;
    Capability_Kind kind;
    std::uint16_t index;
};
constexpr Capability_Place places[] = {
    {"am", FLAG, 1},        {"xenl", FLAG, 4},      {"gn", FLAG, 6},        {"hc", FLAG, 7},
    {"cols", NUMBER, 0},    {"lines", NUMBER, 2},   {"colors", NUMBER, 13}, {"ncv", NUMBER, 15},
    {"cr", STRING, 2},      {"clear", STRING, 5},   {"hpa", STRING, 8},     {"cup", STRING, 10},
    {"cud1", STRING, 11},   {"home", STRING, 12},   {"civis", STRING, 13},  {"cub1", STRING, 14},
    {"cnorm", STRING, 16},  {"cuf1", STRING, 17},   {"cuu1", STRING, 19},   {"smacs", STRING, 25},
    {"blink", STRING, 26},  {"bold", STRING, 27},   {"smcup", STRING, 28},  {"dim", STRING, 30},
    {"rev", STRING, 34},    {"smul", STRING, 36},   {"rmacs", STRING, 38},  {"sgr0", STRING, 39},
    {"rmcup", STRING, 40},  {"kdch1", STRING, 59},  {"kcud1", STRING, 61},  {"kf1", STRING, 66},
    {"kf10", STRING, 67},   {"kf2", STRING, 68},    {"kf3", STRING, 69},    {"kf4", STRING, 70},
    {"kf5", STRING, 71},    {"kf6", STRING, 72},    {"kf7", STRING, 73},    {"kf8", STRING, 74},
    {"kf9", STRING, 75},    {"khome", STRING, 76},  {"kich1", STRING, 77},  {"kcub1", STRING, 79},
    {"knp", STRING, 81},    {"kpp", STRING, 82},    {"kcuf1", STRING, 83},  {"kcuu1", STRING, 87},
    {"rmkx", STRING, 88},   {"smkx", STRING, 89},   {"cub", STRING, 111},   {"cuf", STRING, 112},
    {"cud", STRING, 107},   {"cuu", STRING, 114},   {"vpa", STRING, 127},   {"acsc", STRING, 146},
    {"smam", STRING, 151},  {"rmam", STRING, 152},  {"enacs", STRING, 155}, {"kend", STRING, 164},
    {"kcbt", STRING, 148},  {"kmous", STRING, 355}, {"setaf", STRING, 359}, {"setab", STRING, 360},
};

const Capability_Place* Place_Of(const Terminfo_Entry& entry, const char* name, Capability_Kind kind) {
    for (const Capability_Place& place : places)
        if (place.name[0] == name[0] && place.kind == kind && std::strcmp(place.name, name) == 0) return &place;
    entry.asked_unknown = true;
    return nullptr;
}

std::uint16_t Word_At(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::int32_t Number_At(const Terminfo_Entry& entry, std::size_t index) {
    if (!entry.wide_numbers) return static_cast<std::int16_t>(Word_At(entry.bytes, entry.numbers_at + index * 2));
    std::uint32_t value = 0;
    for (int byte = 3; byte >= 0; --byte)
        value = (value << 8) | static_cast<unsigned char>(entry.bytes[entry.numbers_at + index * 4 + byte]);
    return static_cast<std::int32_t>(value);
}

// The header and the places of the sections; false for a file libtinfo
// would refuse.
bool Lay_Out(Terminfo_Entry* entry) {
    const std::string& bytes = entry->bytes;
    if (bytes.size() < header_size) return false;
    const std::uint16_t magic = Word_At(bytes, 0);
    if (magic != magic_16_bit && magic != magic_32_bit) return false;
    entry->wide_numbers = magic == magic_32_bit;
    const auto name_size = static_cast<std::int16_t>(Word_At(bytes, 2));
    const auto bools = static_cast<std::int16_t>(Word_At(bytes, 4));
    const auto numbers = static_cast<std::int16_t>(Word_At(bytes, 6));
    const auto strings = static_cast<std::int16_t>(Word_At(bytes, 8));
    const auto table = static_cast<std::int16_t>(Word_At(bytes, 10));
    if (name_size < 1 || bools < 0 || numbers < 0 || strings < 0 || table < 0) return false;
    entry->bool_count = static_cast<std::uint16_t>(bools);
    entry->number_count = static_cast<std::uint16_t>(numbers);
    entry->string_count = static_cast<std::uint16_t>(strings);
    entry->table_size = static_cast<std::uint16_t>(table);
    entry->bools_at = header_size + static_cast<std::size_t>(name_size);
    entry->numbers_at = entry->bools_at + entry->bool_count;
    if (entry->numbers_at % 2) ++entry->numbers_at;
    entry->offsets_at = entry->numbers_at + entry->number_count * (entry->wide_numbers ? 4u : 2u);
    entry->table_at = entry->offsets_at + entry->string_count * 2u;
    return entry->table_at + entry->table_size <= bytes.size();
}

// The file's bytes, as many as libtinfo reads at the most; sized by the
// file, so that no more memory is touched than it holds.
bool Read_File(const std::string& path, std::string* bytes) {
    // Only a regular file: a FIFO under TERMINFO would hold the start.
    struct stat info {};
    int fd = Posix_Open_Regular(path.c_str(), &info);
    if (fd < 0) return false;
    if (info.st_size <= 0) {
        close(fd);
        return false;
    }
    bytes->resize(std::min(static_cast<std::size_t>(info.st_size), largest_entry));
    std::size_t got = 0;
    while (got < bytes->size()) {
        ssize_t count = read(fd, bytes->data() + got, bytes->size() - got);
        if (count <= 0) break;
        got += static_cast<std::size_t>(count);
    }
    close(fd);
    bytes->resize(got);
    return got > 0;
}

// The entry's file under one directory: its first letter's directory, or
// that letter in hexadecimal (as on file systems that ignore case).
bool Read_Under(const std::string& directory, const std::string& kind, std::string* bytes) {
    if (directory.empty()) return false;
    struct stat info {};
    if (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    if (Read_File(directory + "/" + kind[0] + "/" + kind, bytes)) return true;
    constexpr char hex_digits[] = "0123456789abcdef";
    const auto letter = static_cast<unsigned char>(kind[0]);
    const char hex[] = {hex_digits[letter >> 4], hex_digits[letter & 0x0F], '\0'};
    return Read_File(directory + "/" + hex + "/" + kind, bytes);
}

bool Search(const std::string& kind, std::string* bytes) {
    // The environment names directories only for a program running with
    // its user's own rights.
    uid_t real_user = 0, effective_user = 0, saved_user = 0;
    gid_t real_group = 0, effective_group = 0, saved_group = 0;
    const bool own_rights = getresuid(&real_user, &effective_user, &saved_user) == 0 &&
                            getresgid(&real_group, &effective_group, &saved_group) == 0 &&
                            real_user == effective_user && real_group == effective_group;
    if (own_rights) {
        const char* terminfo = std::getenv("TERMINFO");
        if (terminfo && *terminfo && Read_Under(terminfo, kind, bytes)) return true;
        const char* home = std::getenv("HOME");
        if (home && *home && Read_Under(std::string(home) + "/.terminfo", kind, bytes)) return true;
        if (const char* dirs = std::getenv("TERMINFO_DIRS")) {
            std::string list = dirs;
            for (std::size_t start = 0; start <= list.size();) {
                std::size_t end = list.find(':', start);
                if (end == std::string::npos) end = list.size();
                std::string directory = list.substr(start, end - start);
                if (Read_Under(directory.empty() ? default_directory : directory, kind, bytes)) return true;
                start = end + 1;
            }
        }
    }
    for (const char* directory : system_directories)
        if (Read_Under(directory, kind, bytes)) return true;
    return false;
}

bool Acceptable_Name(const std::string& kind) {
    return !kind.empty() && kind != "." && kind != ".." && kind.find('/') == std::string::npos &&
           kind.size() < 256;
}

}  // namespace

bool Terminfo_Read_Entry(const std::string& kind, Terminfo_Entry* entry) {
    *entry = Terminfo_Entry{};
    // A one-character CC has libtinfo rewrite the strings' command character.
    const char* command_character = std::getenv("CC");
    if (command_character && std::strlen(command_character) == 1) return false;
    if (!Acceptable_Name(kind) || !Search(kind, &entry->bytes) || !Lay_Out(entry)) return false;
    return !Terminfo_Entry_Flag(*entry, "gn") && !Terminfo_Entry_Flag(*entry, "hc");
}

const char* Terminfo_Entry_String(const Terminfo_Entry& entry, const char* name) {
    const Capability_Place* place = Place_Of(entry, name, STRING);
    if (!place || place->index >= entry.string_count) return nullptr;
    const auto offset = static_cast<std::int16_t>(Word_At(entry.bytes, entry.offsets_at + place->index * 2u));
    if (offset < 0 || offset >= entry.table_size) return nullptr;
    const char* text = entry.bytes.data() + entry.table_at + offset;
    // A string that runs past the table is none.
    if (!std::memchr(text, 0, entry.table_size - static_cast<std::size_t>(offset))) return nullptr;
    return text;
}

int Terminfo_Entry_Number(const Terminfo_Entry& entry, const char* name) {
    const Capability_Place* place = Place_Of(entry, name, NUMBER);
    if (!place || place->index >= entry.number_count) return -1;
    std::int32_t value = Number_At(entry, place->index);
    return value < 0 ? -1 : value;
}

bool Terminfo_Entry_Flag(const Terminfo_Entry& entry, const char* name) {
    const Capability_Place* place = Place_Of(entry, name, FLAG);
    if (!place || place->index >= entry.bool_count) return false;
    return entry.bytes[entry.bools_at + place->index] == 1;
}

void Terminfo_Screen_Size(const Terminfo_Entry& entry, int fd, int* lines, int* columns) {
    *lines = *columns = 0;
    winsize size{};
    // Only a terminal answers this (as libtinfo asks isatty first).
    if (ioctl(fd, TIOCGWINSZ, &size) == 0) {
        *lines = size.ws_row;
        *columns = size.ws_col;
    }
    auto from_environment = [](const char* variable, int* value) {
        const char* text = std::getenv(variable);
        if (!text || !*text) return;
        char* end = nullptr;
        long number = std::strtol(text, &end, 10);
        if (*end == 0 && number > 0 && number <= 0x7FFF) *value = static_cast<int>(number);
    };
    from_environment("LINES", lines);
    from_environment("COLUMNS", columns);
    if (*lines <= 0) *lines = Terminfo_Entry_Number(entry, "lines");
    if (*columns <= 0) *columns = Terminfo_Entry_Number(entry, "cols");
    if (*lines <= 0) *lines = fallback_lines;
    if (*columns <= 0) *columns = fallback_columns;
}
