// The replay device: a line-oriented script of what a user and the machine
// do, read from the file named by VX_REPLAY, and screen dumps written to the
// file named by VX_REPLAY_OUT (standard error when unset). Every line of the
// script is checked when the device opens, so a mistyped line stops the run
// at once with its line number instead of part-way through a scenario.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "platform/posix.h"
#include "platform/replay/replay.h"

namespace {

// The replay ran out while the program waited for input.
constexpr int replay_ended_code = 124;
// The replay file cannot be read or holds a line the device cannot follow.
constexpr int replay_error_code = 125;

// The screen of a replay that names none, and what a terminal that cannot
// tell its size comes to (the machine's standard screen).
constexpr std::uint8_t standard_columns = 80;
constexpr std::uint8_t standard_rows = 25;

// A formatted 3.5-inch high-density diskette with nothing on it.
constexpr std::uint64_t formatted_diskette_bytes = 1457664;

struct Replay_Clock {
    int year;
    std::uint8_t month, day, hour, minute;
};

enum class Step_Kind : std::uint8_t { KEY, MOUSE, MINUTE, DUMP, RESIZE, CLOCK, DISK, FLOPPY, NETWARE, NETWARE_LOCAL };

// One thing the replay does: an input taken at one wait of the program, or
// a change of the machine that takes effect when it is reached.
struct Step {
    Step_Kind kind = Step_Kind::DUMP;
    // key: char, scan; mouse: column, row, buttons; resize: columns, rows;
    // disk and floppy: drive, answers
    std::uint8_t a = 0, b = 0, c = 0;
    std::uint64_t number = 0;  // minutes to move on; free bytes of a disk
    Replay_Clock clock{};
    Net_Connection connection;
};

Step New_Step(Step_Kind kind) {
    Step step;
    step.kind = kind;
    return step;
}

struct Disk_Answer {
    bool answers;
    std::uint64_t free_bytes;
};

std::FILE* output = nullptr;
std::vector<Step> steps;
std::size_t next_step = 0;
Replay_Clock replay_clock{2026, 1, 5, 9, 0};
// Drive 0 is the current drive, 1 A:, 2 B: ... 26 Z:.
std::array<Disk_Answer, 27> disks{};
// The highest diskette drive named: 0 none, 1 A:, 2 B:.
std::uint8_t diskette_drives = 0;
// The screen size where the replay stands as it is read (the start-up
// size, then each resize), which the positions of mouse lines must lie in.
std::uint8_t reached_columns = standard_columns;
std::uint8_t reached_rows = standard_rows;

// ---------------------------------------------------------------- output

void Close_Output() {
    if (!output) return;
    if (output == stderr)
        std::fflush(output);
    else
        std::fclose(output);
    output = nullptr;
}

[[noreturn]] void Replay_Fail(int line, const std::string& what) {
    std::string text =
        line > 0 ? "replay line " + std::to_string(line) + ": " + what + "\n" : "replay: " + what + "\n";
    std::FILE* to = output ? output : stderr;
    std::fwrite(text.data(), 1, text.size(), to);
    Close_Output();
    Platform_Exit(replay_error_code);
}

void Write_Dump() {
    std::uint8_t columns = Machine_Columns(), rows = Machine_Rows();
    std::uint8_t cursor_column = 0, cursor_row = 0;
    bool shown = false;
    Machine_Cursor(&cursor_column, &cursor_row, &shown);
    std::string text = "--- screen " + std::to_string(columns) + "x" + std::to_string(rows) + " cursor " +
                       std::to_string(cursor_column) + "," + std::to_string(cursor_row) +
                       (shown ? " shown\n" : " hidden\n");
    const std::uint16_t* cells = Machine_Cells();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            char glyph[4];
            auto byte = static_cast<std::uint8_t>(cells[row * columns + column] & 0xFF);
            text.append(glyph, static_cast<std::size_t>(Code_Page_Utf8(Machine_Code_Page(), byte, glyph)));
        }
        text.push_back('\n');
    }
    text += "--- attributes\n";
    static const char hex_digit[] = "0123456789ABCDEF";
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            auto attribute = static_cast<std::uint8_t>(cells[row * columns + column] >> 8);
            text.push_back(hex_digit[attribute >> 4]);
            text.push_back(hex_digit[attribute & 0x0F]);
        }
        text.push_back('\n');
    }
    std::fwrite(text.data(), 1, text.size(), output);
    std::fflush(output);
}

// ---------------------------------------------------------------- the clock

bool Leap_Year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::uint8_t Days_In_Month(int year, std::uint8_t month) {
    static const std::uint8_t days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && Leap_Year(year) ? 29 : days[month - 1];
}

// 0 Sunday .. 6 Saturday, of the Gregorian calendar.
std::uint8_t Day_Of_Week(const Replay_Clock& date) {
    static const int month_offset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    int year = date.year - (date.month < 3 ? 1 : 0);
    int day = year + year / 4 - year / 100 + year / 400 + month_offset[date.month - 1] + date.day;
    return static_cast<std::uint8_t>(day % 7);
}

void Move_Clock_On(std::uint64_t minutes) {
    std::uint64_t total = replay_clock.hour * 60ull + replay_clock.minute + minutes;
    std::uint64_t days = total / (24 * 60);
    total %= 24 * 60;
    replay_clock.hour = static_cast<std::uint8_t>(total / 60);
    replay_clock.minute = static_cast<std::uint8_t>(total % 60);
    for (; days > 0; --days) {
        if (++replay_clock.day <= Days_In_Month(replay_clock.year, replay_clock.month)) continue;
        replay_clock.day = 1;
        if (++replay_clock.month <= 12) continue;
        replay_clock.month = 1;
        ++replay_clock.year;
    }
}

// ---------------------------------------------------------------- reading lines

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t') ++at;
        if (at > start) words.push_back(line.substr(start, at - start));
    }
    return words;
}

// A decimal number without sign, at most the given limit.
bool Number(std::string_view word, std::uint64_t limit, std::uint64_t* value) {
    if (word.empty() || word.size() > 20) return false;
    std::uint64_t result = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return false;
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (digit > limit || result > (limit - digit) / 10) return false;
        result = result * 10 + digit;
    }
    *value = result;
    return true;
}

std::uint8_t Small_Number(std::string_view word, std::uint64_t low, std::uint64_t high, int line,
                          const char* what) {
    std::uint64_t value = 0;
    if (!Number(word, high, &value) || value < low)
        Replay_Fail(line, std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                              std::to_string(high) + ": " + std::string(word));
    return static_cast<std::uint8_t>(value);
}

bool Same_Name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// The Unicode characters of UTF-8 text; false when the text is not UTF-8.
bool Decode_Utf8(std::string_view text, std::vector<char32_t>* characters) {
    for (std::size_t at = 0; at < text.size();) {
        auto lead = static_cast<std::uint8_t>(text[at]);
        int length = lead < 0x80             ? 1
                     : (lead & 0xE0) == 0xC0 ? 2
                     : (lead & 0xF0) == 0xE0 ? 3
                     : (lead & 0xF8) == 0xF0 ? 4
                                             : 0;
        if (length == 0 || at + static_cast<std::size_t>(length) > text.size()) return false;
        char32_t character = length == 1 ? lead : lead & (0x7F >> length);
        for (int i = 1; i < length; ++i) {
            auto follow = static_cast<std::uint8_t>(text[at + static_cast<std::size_t>(i)]);
            if ((follow & 0xC0) != 0x80) return false;
            character = (character << 6) | (follow & 0x3F);
        }
        static const char32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (character < smallest[length] || character > 0x10FFFF ||
            (character >= 0xD800 && character <= 0xDFFF))
            return false;
        characters->push_back(character);
        at += static_cast<std::size_t>(length);
    }
    return true;
}

// ---------------------------------------------------------------- key names

// Scan codes of the letter keys A to Z.
const std::uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// The scan code of the key that types a character of the keyboard's
// printable set (with or without Shift); 0 for characters of no key.
std::uint8_t Character_Scan(std::uint8_t character) {
    if (character >= 'a' && character <= 'z') return letter_scan[character - 'a'];
    if (character >= 'A' && character <= 'Z') return letter_scan[character - 'A'];
    if (character >= '1' && character <= '9') return static_cast<std::uint8_t>(character - '1' + 0x02);
    static const struct {
        char character;
        std::uint8_t scan;
    } others[] = {{'0', 0x0B},  {'!', 0x02}, {'@', 0x03}, {'#', 0x04}, {'$', 0x05},  {'%', 0x06}, {'^', 0x07},
                  {'&', 0x08},  {'*', 0x09}, {'(', 0x0A}, {')', 0x0B}, {'-', 0x0C},  {'_', 0x0C}, {'=', 0x0D},
                  {'+', 0x0D},  {'[', 0x1A}, {'{', 0x1A}, {']', 0x1B}, {'}', 0x1B},  {';', 0x27}, {':', 0x27},
                  {'\'', 0x28}, {'"', 0x28}, {'`', 0x29}, {'~', 0x29}, {'\\', 0x2B}, {'|', 0x2B}, {',', 0x33},
                  {'<', 0x33},  {'.', 0x34}, {'>', 0x34}, {'/', 0x35}, {'?', 0x35},  {' ', 0x39}};
    for (const auto& other : others)
        if (static_cast<std::uint8_t>(other.character) == character) return other.scan;
    return 0;
}

// The keys of a name each, with their BIOS codes.
const struct {
    const char* name;
    std::uint8_t character, scan;
} named_keys[] = {{"Enter", 0x0D, 0x1C}, {"Esc", 0x1B, 0x01}, {"Backspace", 0x08, 0x0E}, {"Tab", 0x09, 0x0F},
                  {"Space", 0x20, 0x39}, {"Up", 0, 0x48},     {"Down", 0, 0x50},         {"Left", 0, 0x4B},
                  {"Right", 0, 0x4D},    {"Home", 0, 0x47},   {"End", 0, 0x4F},          {"PgUp", 0, 0x49},
                  {"PgDn", 0, 0x51},     {"Ins", 0, 0x52},    {"Del", 0, 0x53}};

// F1 .. F10 alone and with Shift, Ctrl or Alt.
const struct {
    const char* prefix;
    std::uint8_t first_scan;
} function_keys[] = {{"", 0x3B}, {"Shift+", 0x54}, {"Ctrl+", 0x5E}, {"Alt+", 0x68}};
constexpr int function_key_count = 10;

// A key named as on the keyboard: the character code and scan code the
// BIOS puts in its buffer (character 0 for the extended keys).
bool Named_Key(std::string_view name, std::uint8_t* character, std::uint8_t* scan) {
    for (const auto& key : named_keys)
        if (Same_Name(name, key.name)) {
            *character = key.character;
            *scan = key.scan;
            return true;
        }
    for (const auto& group : function_keys) {
        std::string_view prefix = group.prefix;
        if (name.size() < prefix.size() + 2 || !Same_Name(name.substr(0, prefix.size()), prefix)) continue;
        std::string_view rest = name.substr(prefix.size());
        if (rest[0] != 'F' && rest[0] != 'f') continue;
        std::uint64_t number = 0;
        if (!Number(rest.substr(1), function_key_count, &number) || number == 0 || rest[1] == '0') continue;
        *character = 0;
        *scan = static_cast<std::uint8_t>(group.first_scan + number - 1);
        return true;
    }
    // Alt and Ctrl with a letter; Alt with a digit.
    if (name.size() == 5 && Same_Name(name.substr(0, 4), "Alt+")) {
        char c = name[4];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c >= 'A' && c <= 'Z') {
            *character = 0;
            *scan = letter_scan[c - 'A'];
            return true;
        }
        if (c >= '0' && c <= '9') {
            // Alt+1 .. Alt+9 are 78h .. 80h, Alt+0 is 81h.
            *character = 0;
            *scan = static_cast<std::uint8_t>(c == '0' ? 0x81 : 0x78 + (c - '1'));
            return true;
        }
    }
    if (name.size() == 6 && Same_Name(name.substr(0, 5), "Ctrl+")) {
        char c = name[5];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (c >= 'A' && c <= 'Z') {
            *character = static_cast<std::uint8_t>(c - 'A' + 1);
            *scan = letter_scan[c - 'A'];
            return true;
        }
    }
    return false;
}

// A typed character as the edition's keyboard gives it: the code-page byte
// with its key's scan code; false for a character the code page lacks.
bool Typed_Key(char32_t character, std::uint8_t* char_code, std::uint8_t* scan) {
    if (character == '\t') {
        *char_code = 0x09;
        *scan = 0x0F;
        return true;
    }
    if (character < 0x20) return false;
    int byte = Code_Page_Byte(Machine_Code_Page(), character);
    if (byte <= 0) return false;
    *char_code = static_cast<std::uint8_t>(byte);
    *scan = character < 0x80 ? Character_Scan(*char_code) : 0;
    return true;
}

// ---------------------------------------------------------------- the lines

void Add_Key(std::uint8_t character, std::uint8_t scan) {
    Step step = New_Step(Step_Kind::KEY);
    step.a = character;
    step.b = scan;
    steps.push_back(step);
}

void Add_Mouse(std::uint8_t column, std::uint8_t row, std::uint8_t buttons) {
    Step step = New_Step(Step_Kind::MOUSE);
    step.a = column;
    step.b = row;
    step.c = buttons;
    steps.push_back(step);
}

void Expect_Words(const std::vector<std::string_view>& words, std::size_t low, std::size_t high, int line,
                  const char* form) {
    if (words.size() < low || words.size() > high)
        Replay_Fail(line, std::string("expected \"") + form + "\"");
}

Replay_Clock Clock_Line(const std::vector<std::string_view>& words, int line) {
    const char* form = "clock YYYY-MM-DD HH:MM";
    Expect_Words(words, 3, 3, line, form);
    std::string_view date = words[1], time = words[2];
    auto digits = [](std::string_view text, std::size_t at, std::size_t count, int* value) {
        std::uint64_t number = 0;
        if (!Number(text.substr(at, count), 9999, &number)) return false;
        *value = static_cast<int>(number);
        return true;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    if (date.size() != 10 || date[4] != '-' || date[7] != '-' || time.size() != 5 || time[2] != ':' ||
        !digits(date, 0, 4, &year) || !digits(date, 5, 2, &month) || !digits(date, 8, 2, &day) ||
        !digits(time, 0, 2, &hour) || !digits(time, 3, 2, &minute))
        Replay_Fail(line, std::string("expected \"") + form + "\"");
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        day > Days_In_Month(year, static_cast<std::uint8_t>(month)))
        Replay_Fail(line, "no such date: " + std::string(date));
    if (hour > 23 || minute > 59) Replay_Fail(line, "no such time: " + std::string(time));
    return {year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day),
            static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute)};
}

// The drive of a letter: @ the current drive 0, A 1 .. Z 26; -1 for none.
int Drive_Of(std::string_view word) {
    if (word.size() != 1) return -1;
    char c = word[0];
    if (c == '@') return 0;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    return -1;
}

void Apply_Step(const Step& step) {
    switch (step.kind) {
        case Step_Kind::KEY:
            Machine_Push_Key(step.a, step.b);
            break;
        case Step_Kind::MOUSE:
            Machine_Mouse_Cell(step.a, step.b, step.c);
            break;
        case Step_Kind::MINUTE:
            Move_Clock_On(step.number);
            break;
        case Step_Kind::DUMP:
            Write_Dump();
            break;
        case Step_Kind::RESIZE:
            Machine_Resize(step.a, step.b);
            break;
        case Step_Kind::CLOCK:
            replay_clock = step.clock;
            break;
        case Step_Kind::DISK:
            disks[step.a] = {step.b != 0, step.number};
            break;
        case Step_Kind::FLOPPY:
            disks[step.a] = {step.b != 0, step.b ? formatted_diskette_bytes : 0};
            if (step.a > diskette_drives) diskette_drives = step.a;
            break;
        case Step_Kind::NETWARE:
            machine_connections.push_back(step.connection);
            break;
        case Step_Kind::NETWARE_LOCAL: {
            // The host's login, looked up as the terminal device looks it up.
            std::vector<Net_Connection> local;
            Posix_Connections(&local);
            machine_connections.insert(machine_connections.end(), local.begin(), local.end());
            break;
        }
    }
}

bool Input_Step(Step_Kind kind) {
    return kind == Step_Kind::KEY || kind == Step_Kind::MOUSE || kind == Step_Kind::MINUTE ||
           kind == Step_Kind::DUMP || kind == Step_Kind::RESIZE;
}

// Reads one line of the replay into steps. The screen size and video mode
// are read once, as on the PC: they hold only before the first input.
void Read_Line(std::string_view text, int line, bool input_seen, std::uint8_t* columns, std::uint8_t* rows,
               std::uint8_t* mode) {
    std::vector<std::string_view> words = Words(text);
    if (words.empty() || words[0][0] == '#') return;
    std::string_view command = words[0];
    if (command == "screen" || command == "mode") {
        if (input_seen) Replay_Fail(line, std::string(command) + " must stand before the first input line");
        if (command == "screen") {
            Expect_Words(words, 3, 3, line, "screen COLS ROWS");
            *columns = reached_columns = Small_Number(words[1], 1, 255, line, "COLS");
            *rows = reached_rows = Small_Number(words[2], 1, 255, line, "ROWS");
        } else {
            Expect_Words(words, 2, 2, line, "mode N");
            *mode = Small_Number(words[1], 0, 255, line, "N");
        }
        return;
    }
    if (command == "clock") {
        Step step = New_Step(Step_Kind::CLOCK);
        step.clock = Clock_Line(words, line);
        steps.push_back(step);
    } else if (command == "disk") {
        Expect_Words(words, 3, 3, line, "disk L FREE");
        int drive = Drive_Of(words[1]);
        if (drive < 0) Replay_Fail(line, "no such drive letter: " + std::string(words[1]));
        Step step = New_Step(Step_Kind::DISK);
        step.a = static_cast<std::uint8_t>(drive);
        if (words[2] == "fail") {
            step.b = 0;
        } else if (Number(words[2], UINT64_MAX, &step.number)) {
            step.b = 1;
        } else {
            Replay_Fail(line, "free space must be a number of bytes or fail: " + std::string(words[2]));
        }
        steps.push_back(step);
    } else if (command == "floppy") {
        Expect_Words(words, 3, 3, line, "floppy L formatted");
        int drive = Drive_Of(words[1]);
        if (drive != 1 && drive != 2)
            Replay_Fail(line, "diskette drives are A and B: " + std::string(words[1]));
        if (words[2] != "formatted" && words[2] != "empty")
            Replay_Fail(line, "a diskette drive is formatted or empty: " + std::string(words[2]));
        Step step = New_Step(Step_Kind::FLOPPY);
        step.a = static_cast<std::uint8_t>(drive);
        step.b = words[2] == "formatted";
        steps.push_back(step);
    } else if (command == "netware" && words.size() == 2 && words[1] == "local") {
        steps.push_back(New_Step(Step_Kind::NETWARE_LOCAL));
    } else if (command == "netware") {
        Expect_Words(words, 3, SIZE_MAX, line, "netware SERVER USER GROUP...");
        Step step = New_Step(Step_Kind::NETWARE);
        step.connection.server = std::string(words[1]);
        for (char& c : step.connection.server)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        step.connection.user = std::string(words[2]);
        for (std::size_t i = 3; i < words.size(); ++i) step.connection.groups.emplace_back(words[i]);
        steps.push_back(step);
    } else if (command == "key") {
        Expect_Words(words, 2, 2, line, "key NAME");
        std::uint8_t character = 0, scan = 0;
        std::vector<char32_t> characters;
        if (!Decode_Utf8(words[1], &characters)) Replay_Fail(line, "the line is not UTF-8");
        if (characters.size() == 1) {
            // A character the edition's code page lacks cannot be typed.
            if (Typed_Key(characters[0], &character, &scan)) Add_Key(character, scan);
        } else if (Named_Key(words[1], &character, &scan)) {
            Add_Key(character, scan);
        } else {
            Replay_Fail(line, "unknown key name: " + std::string(words[1]));
        }
    } else if (command == "type") {
        // TEXT is all after the word and one blank, blanks and # included.
        std::size_t start = static_cast<std::size_t>(command.data() - text.data()) + command.size();
        std::string_view typed = start < text.size() ? text.substr(start + 1) : std::string_view();
        std::vector<char32_t> characters;
        if (!Decode_Utf8(typed, &characters)) Replay_Fail(line, "the line is not UTF-8");
        for (char32_t c : characters) {
            std::uint8_t character = 0, scan = 0;
            if (Typed_Key(c, &character, &scan)) Add_Key(character, scan);
        }
    } else if (command == "mouse" || command == "click") {
        bool click = command == "click";
        Expect_Words(words, 3, 4, line, click ? "click COL ROW [left/right]" : "mouse COL ROW [BUTTONS]");
        std::uint8_t column = Small_Number(words[1], 0, reached_columns - 1u, line, "COL");
        std::uint8_t row = Small_Number(words[2], 0, reached_rows - 1u, line, "ROW");
        std::uint8_t buttons = click ? 1 : 0;
        if (words.size() == 4) {
            std::string_view name = words[3];
            if (name == "left")
                buttons = 1;
            else if (name == "right")
                buttons = 2;
            else if (!click && name == "none")
                buttons = 0;
            else if (!click && name == "both")
                buttons = 3;
            else
                Replay_Fail(line, "unknown mouse button: " + std::string(name));
        }
        Add_Mouse(column, row, buttons);
        if (click) Add_Mouse(column, row, 0);
    } else if (command == "minute") {
        Expect_Words(words, 1, 2, line, "minute [N]");
        Step step = New_Step(Step_Kind::MINUTE);
        step.number = 1;
        if (words.size() == 2 && !Number(words[1], 100000000, &step.number))
            Replay_Fail(line, "N must be a number of minutes: " + std::string(words[1]));
        steps.push_back(step);
    } else if (command == "dump") {
        Expect_Words(words, 1, 1, line, "dump");
        steps.push_back(New_Step(Step_Kind::DUMP));
    } else if (command == "resize") {
        // 0 0 is a terminal that cannot tell its size.
        Expect_Words(words, 3, 3, line, "resize COLS ROWS");
        Step step = New_Step(Step_Kind::RESIZE);
        step.a = Small_Number(words[1], 0, 255, line, "COLS");
        step.b = Small_Number(words[2], 0, 255, line, "ROWS");
        if ((step.a == 0) != (step.b == 0)) Replay_Fail(line, "COLS and ROWS are both 0 or neither");
        reached_columns = step.a ? step.a : standard_columns;
        reached_rows = step.b ? step.b : standard_rows;
        steps.push_back(step);
    } else {
        Replay_Fail(line, "unknown line: " + std::string(text));
    }
}

// Only a regular file is a replay: a FIFO would block the opening, and a
// device such as /dev/zero would never end.
bool Read_File(const char* name, std::string* text) {
    struct stat info {};
    int fd = Posix_Open_Regular(name, &info);
    if (fd < 0) return false;
    bool good = true;
    char buffer[4096];
    for (ssize_t n; good && (n = read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        good = n > 0;
        if (good) text->append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return good;
}

// ---------------------------------------------------------------- the device

void Replay_Open(std::uint8_t* columns, std::uint8_t* rows, std::uint8_t* mode) {
    Close_Output();
    steps.clear();
    next_step = 0;
    replay_clock = {2026, 1, 5, 9, 0};
    disks = {};
    diskette_drives = 0;
    const char* out_name = std::getenv("VX_REPLAY_OUT");
    if (out_name && *out_name) {
        output = std::fopen(out_name, "wb");
        if (!output) Replay_Fail(0, std::string("cannot write ") + out_name);
    } else {
        output = stderr;
    }
    const char* name = std::getenv("VX_REPLAY");
    std::string text;
    if (!name || !*name || !Read_File(name, &text))
        Replay_Fail(0, std::string("cannot read ") + (name ? name : ""));
    *columns = reached_columns = standard_columns;
    *rows = reached_rows = standard_rows;
    *mode = 3;
    bool input_seen = false;
    int line = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string_view one(text.data() + at, end - at);
        if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
        ++line;
        std::size_t before = steps.size();
        Read_Line(one, line, input_seen, columns, rows, mode);
        for (std::size_t i = before; i < steps.size(); ++i)
            input_seen = input_seen || Input_Step(steps[i].kind);
        at = end + 1;
    }
    // What stands before the first input describes the machine at start-up.
    while (next_step < steps.size() && !Input_Step(steps[next_step].kind)) Apply_Step(steps[next_step++]);
}

void Replay_Show() {}

// Each wait takes the next input; the machine lines on the way take effect
// as they are reached.
void Replay_Poll(bool wait) {
    if (!wait) return;
    while (next_step < steps.size()) {
        const Step& step = steps[next_step++];
        Apply_Step(step);
        if (Input_Step(step.kind)) return;
    }
    Write_Dump();
    Platform_Exit(replay_ended_code);
}

void Replay_Clock_Reading(Clock_Reading* now) {
    now->hour = replay_clock.hour;
    now->minute = replay_clock.minute;
    now->day_of_week = Day_Of_Week(replay_clock);
    now->month = replay_clock.month;
    now->day = replay_clock.day;
}

bool Replay_Free_Space(std::uint8_t drive, std::uint64_t* free_bytes) {
    if (drive >= disks.size() || !disks[drive].answers) return false;
    *free_bytes = disks[drive].free_bytes;
    return true;
}

std::uint8_t Replay_Equipment_Byte() {
    if (diskette_drives == 0) return 0;
    return static_cast<std::uint8_t>(1 | ((diskette_drives - 1) << 6));
}

}  // namespace

bool Replay_Key_Text(std::uint8_t char_code, std::uint8_t scan_code, std::string* text, bool* typed) {
    const Code_Page code_page = Machine_Code_Page();
    if (char_code >= ' ') {
        char32_t glyph = Code_Page_Glyph(code_page, char_code);
        std::uint8_t character = 0, scan = 0;
        if (Typed_Key(glyph, &character, &scan) && character == char_code) {
            char utf8[4];
            text->assign(utf8, static_cast<std::size_t>(Code_Page_Utf8(code_page, char_code, utf8)));
            *typed = true;
            return true;
        }
    }
    *typed = false;
    // The program reads the character of a key, or the scan code of a key
    // without one: a name that gives the same is the same key to it.
    auto Gives_The_Key = [&](const std::string& name) {
        std::uint8_t character = 0, scan = 0;
        if (!Named_Key(name, &character, &scan)) return false;
        if (char_code ? character != char_code : character != 0 || scan != scan_code) return false;
        *text = name;
        return true;
    };
    for (const auto& key : named_keys)
        if (Gives_The_Key(key.name)) return true;
    for (const auto& group : function_keys)
        for (int number = 1; number <= function_key_count; ++number)
            if (Gives_The_Key(std::string(group.prefix) + "F" + std::to_string(number))) return true;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if (Gives_The_Key(std::string("Alt+") + letter) || Gives_The_Key(std::string("Ctrl+") + letter))
            return true;
    for (char digit = '0'; digit <= '9'; ++digit)
        if (Gives_The_Key(std::string("Alt+") + digit)) return true;
    return false;
}

const Device replay_device = {Replay_Open,       Replay_Show,           Replay_Poll, Replay_Clock_Reading,
                              Replay_Free_Space, Replay_Equipment_Byte, Close_Output};
