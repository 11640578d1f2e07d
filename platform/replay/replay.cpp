// The replay device: a line-oriented script of what a user and the machine
// do, read from the file named by VX_REPLAY, and screen dumps written to the
// file named by VX_REPLAY_OUT (standard error when unset). Every line of the
// script is checked when the device opens, so a mistyped line stops the run
// at once with its line number instead of part-way through a scenario.
#include "platform/replay/replay.h"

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

#include "platform/bios_keys.h"
#include "platform/calendar.h"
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
// The clock of a replay that sets none: Monday 5 January 2026, 09:00.
constexpr Replay_Clock start_clock{2026, 1, 5, 9, 0};
Replay_Clock replay_clock = start_clock;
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
        char32_t character = 0;
        int length = Utf8_Decode(text.data() + at, text.size() - at, &character);
        if (length == 0) return false;
        characters->push_back(character);
        at += static_cast<std::size_t>(length);
    }
    return true;
}

// ---------------------------------------------------------------- key names

// The scan code of the key that types a character of the keyboard's
// printable set (with or without Shift); 0 for characters of no key.
std::uint8_t Character_Scan(std::uint8_t character) {
    const Bios_Row* row = character >= ' ' ? Bios_Row_Typing(character) : nullptr;
    return row ? static_cast<std::uint8_t>(row->normal >> 8) : 0;
}

bool Is_Function_Key(const char* key) { return key[0] == 'F' && key[1] >= '0' && key[1] <= '9'; }

// The keys a key line gives by their names: those of more than one letter
// but the function keys, which go with the groups below.
bool Named_In_Replay(const Bios_Row& row) { return row.key[1] != 0 && !Is_Function_Key(row.key); }

// F1 .. F10 alone and with Shift, Ctrl or Alt.
const struct {
    const char* prefix;
    std::uint16_t Bios_Row::*code;
} function_keys[] = {{"", &Bios_Row::normal},
                     {"Shift+", &Bios_Row::shift},
                     {"Ctrl+", &Bios_Row::ctrl},
                     {"Alt+", &Bios_Row::alt}};
constexpr int function_key_count = 10;

// A key named as on the keyboard: the character code and scan code the
// BIOS puts in its buffer (character 0 for the extended keys).
bool Named_Key(std::string_view name, std::uint8_t* character, std::uint8_t* scan) {
    auto Give = [&](std::uint16_t code) {
        *character = static_cast<std::uint8_t>(code & 0xFF);
        *scan = static_cast<std::uint8_t>(code >> 8);
        return true;
    };
    for (const Bios_Row& row : bios_rows)
        if (Named_In_Replay(row) && Same_Name(name, row.key)) return Give(row.normal);
    for (const auto& group : function_keys) {
        std::string_view prefix = group.prefix;
        if (name.size() < prefix.size() + 2 || !Same_Name(name.substr(0, prefix.size()), prefix)) continue;
        std::string_view rest = name.substr(prefix.size());
        if (rest[0] != 'F' && rest[0] != 'f') continue;
        std::uint64_t number = 0;
        if (!Number(rest.substr(1), function_key_count, &number) || number == 0 || rest[1] == '0') continue;
        return Give(Bios_Row_Of(("F" + std::to_string(number)).c_str())->*group.code);
    }
    // Alt and Ctrl with a letter; Alt with a digit.
    auto Key_Of = [](char c, bool digits) -> const Bios_Row* {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        const char key[2] = {c, 0};
        return (c >= 'A' && c <= 'Z') || (digits && c >= '0' && c <= '9') ? Bios_Row_Of(key) : nullptr;
    };
    if (name.size() == 5 && Same_Name(name.substr(0, 4), "Alt+")) {
        if (const Bios_Row* row = Key_Of(name[4], true)) return Give(row->alt);
    }
    if (name.size() == 6 && Same_Name(name.substr(0, 5), "Ctrl+")) {
        if (const Bios_Row* row = Key_Of(name[5], false)) return Give(row->ctrl);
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

// One line of the replay as its reader takes it.
struct Replay_Line {
    std::string_view text;                       // the whole line
    const std::vector<std::string_view>& words;  // the first is the line's word
    int line;                                    // its number, from 1
    const char* form;                            // the line's form, for an error
    // The start-up screen and video mode.
    std::uint8_t* columns;
    std::uint8_t* rows;
    std::uint8_t* mode;
};

[[noreturn]] void Form_Expected(const Replay_Line& r) {
    Replay_Fail(r.line, std::string("expected \"") + r.form + "\"");
}

// The screen size and video mode are read once, as on the PC: they hold
// only before the first input.
void Screen_Line(const Replay_Line& r) {
    *r.columns = reached_columns = Small_Number(r.words[1], 1, 255, r.line, "COLS");
    *r.rows = reached_rows = Small_Number(r.words[2], 1, 255, r.line, "ROWS");
}

void Mode_Line(const Replay_Line& r) { *r.mode = Small_Number(r.words[1], 0, 255, r.line, "N"); }

void Clock_Line(const Replay_Line& r) {
    std::string_view date = r.words[1], time = r.words[2];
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
        Form_Expected(r);
    if (year < 1 || month < 1 || month > 12 || day < 1 ||
        day > Days_In_Month(year, static_cast<std::uint8_t>(month)))
        Replay_Fail(r.line, "no such date: " + std::string(date));
    if (hour > 23 || minute > 59) Replay_Fail(r.line, "no such time: " + std::string(time));
    Step step = New_Step(Step_Kind::CLOCK);
    step.clock = {year, static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day),
                  static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute)};
    steps.push_back(step);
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

void Disk_Line(const Replay_Line& r) {
    int drive = Drive_Of(r.words[1]);
    if (drive < 0) Replay_Fail(r.line, "no such drive letter: " + std::string(r.words[1]));
    Step step = New_Step(Step_Kind::DISK);
    step.a = static_cast<std::uint8_t>(drive);
    if (r.words[2] == "fail") {
        step.b = 0;
    } else if (Number(r.words[2], UINT64_MAX, &step.number)) {
        step.b = 1;
    } else {
        Replay_Fail(r.line, "free space must be a number of bytes or fail: " + std::string(r.words[2]));
    }
    steps.push_back(step);
}

void Floppy_Line(const Replay_Line& r) {
    int drive = Drive_Of(r.words[1]);
    if (drive != 1 && drive != 2)
        Replay_Fail(r.line, "diskette drives are A and B: " + std::string(r.words[1]));
    if (r.words[2] != "formatted" && r.words[2] != "empty")
        Replay_Fail(r.line, "a diskette drive is formatted or empty: " + std::string(r.words[2]));
    Step step = New_Step(Step_Kind::FLOPPY);
    step.a = static_cast<std::uint8_t>(drive);
    step.b = r.words[2] == "formatted";
    steps.push_back(step);
}

// "netware local", or a connection of its own.
void Netware_Line(const Replay_Line& r) {
    if (r.words.size() == 2) {
        if (r.words[1] != "local") Form_Expected(r);
        steps.push_back(New_Step(Step_Kind::NETWARE_LOCAL));
        return;
    }
    Step step = New_Step(Step_Kind::NETWARE);
    step.connection.server = std::string(r.words[1]);
    for (char& c : step.connection.server)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    step.connection.user = std::string(r.words[2]);
    for (std::size_t i = 3; i < r.words.size(); ++i) step.connection.groups.emplace_back(r.words[i]);
    steps.push_back(step);
}

void Key_Line(const Replay_Line& r) {
    std::uint8_t character = 0, scan = 0;
    std::vector<char32_t> characters;
    if (!Decode_Utf8(r.words[1], &characters)) Replay_Fail(r.line, "the line is not UTF-8");
    if (characters.size() == 1) {
        // A character the edition's code page lacks cannot be typed.
        if (Typed_Key(characters[0], &character, &scan)) Add_Key(character, scan);
    } else if (Named_Key(r.words[1], &character, &scan)) {
        Add_Key(character, scan);
    } else {
        Replay_Fail(r.line, "unknown key name: " + std::string(r.words[1]));
    }
}

void Type_Line(const Replay_Line& r) {
    // TEXT is all after the word and one blank, blanks and # included.
    std::string_view command = r.words[0];
    std::size_t start = static_cast<std::size_t>(command.data() - r.text.data()) + command.size();
    std::string_view typed = start < r.text.size() ? r.text.substr(start + 1) : std::string_view();
    std::vector<char32_t> characters;
    if (!Decode_Utf8(typed, &characters)) Replay_Fail(r.line, "the line is not UTF-8");
    for (char32_t c : characters) {
        std::uint8_t character = 0, scan = 0;
        if (Typed_Key(c, &character, &scan)) Add_Key(character, scan);
    }
}

void Pointer_Line(const Replay_Line& r, bool click) {
    std::uint8_t column = Small_Number(r.words[1], 0, reached_columns - 1u, r.line, "COL");
    std::uint8_t row = Small_Number(r.words[2], 0, reached_rows - 1u, r.line, "ROW");
    std::uint8_t buttons = click ? 1 : 0;
    if (r.words.size() == 4) {
        std::string_view name = r.words[3];
        if (name == "left")
            buttons = 1;
        else if (name == "right")
            buttons = 2;
        else if (!click && name == "none")
            buttons = 0;
        else if (!click && name == "both")
            buttons = 3;
        else
            Replay_Fail(r.line, "unknown mouse button: " + std::string(name));
    }
    Add_Mouse(column, row, buttons);
    if (click) Add_Mouse(column, row, 0);
}

void Mouse_Line(const Replay_Line& r) { Pointer_Line(r, false); }

void Click_Line(const Replay_Line& r) { Pointer_Line(r, true); }

void Minute_Line(const Replay_Line& r) {
    Step step = New_Step(Step_Kind::MINUTE);
    step.number = 1;
    if (r.words.size() == 2 && !Number(r.words[1], 100000000, &step.number))
        Replay_Fail(r.line, "N must be a number of minutes: " + std::string(r.words[1]));
    steps.push_back(step);
}

void Dump_Line(const Replay_Line&) { steps.push_back(New_Step(Step_Kind::DUMP)); }

// 0 0 is a terminal that cannot tell its size.
void Resize_Line(const Replay_Line& r) {
    Step step = New_Step(Step_Kind::RESIZE);
    step.a = Small_Number(r.words[1], 0, 255, r.line, "COLS");
    step.b = Small_Number(r.words[2], 0, 255, r.line, "ROWS");
    if ((step.a == 0) != (step.b == 0)) Replay_Fail(r.line, "COLS and ROWS are both 0 or neither");
    reached_columns = step.a ? step.a : standard_columns;
    reached_rows = step.b ? step.b : standard_rows;
    steps.push_back(step);
}

// The kinds of line: the word that starts it, how many words it has (its
// own word included) and the form an error names, and its reader. Lines of
// the start-up machine stand before the first input line.
const struct {
    const char* word;
    std::size_t fewest, most;
    const char* form;
    void (*reader)(const Replay_Line&);
    bool start_only;
} line_kinds[] = {
    {"screen", 3, 3, "screen COLS ROWS", Screen_Line, true},
    {"mode", 2, 2, "mode N", Mode_Line, true},
    {"clock", 3, 3, "clock YYYY-MM-DD HH:MM", Clock_Line, false},
    {"disk", 3, 3, "disk L FREE", Disk_Line, false},
    {"floppy", 3, 3, "floppy L formatted", Floppy_Line, false},
    {"netware", 2, SIZE_MAX, "netware SERVER USER GROUP...", Netware_Line, false},
    {"key", 2, 2, "key NAME", Key_Line, false},
    {"type", 1, SIZE_MAX, "type TEXT", Type_Line, false},
    {"mouse", 3, 4, "mouse COL ROW [BUTTONS]", Mouse_Line, false},
    {"click", 3, 4, "click COL ROW [left/right]", Click_Line, false},
    {"minute", 1, 2, "minute [N]", Minute_Line, false},
    {"dump", 1, 1, "dump", Dump_Line, false},
    {"resize", 3, 3, "resize COLS ROWS", Resize_Line, false},
};

// Reads one line of the replay into steps, or into the start-up screen and
// mode.
void Read_Replay_Line(std::string_view text, int line, bool input_seen, std::uint8_t* columns,
                      std::uint8_t* rows, std::uint8_t* mode) {
    std::vector<std::string_view> words = Words(text);
    if (words.empty() || words[0][0] == '#') return;
    for (const auto& kind : line_kinds) {
        if (words[0] != kind.word) continue;
        if (kind.start_only && input_seen)
            Replay_Fail(line, std::string(kind.word) + " must stand before the first input line");
        const Replay_Line replay_line{text, words, line, kind.form, columns, rows, mode};
        if (words.size() < kind.fewest || words.size() > kind.most) Form_Expected(replay_line);
        kind.reader(replay_line);
        return;
    }
    Replay_Fail(line, "unknown line: " + std::string(text));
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
    replay_clock = start_clock;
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
        Read_Replay_Line(one, line, input_seen, columns, rows, mode);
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
    now->day_of_week = Day_Of_Week(replay_clock.year, replay_clock.month, replay_clock.day);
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
    for (const Bios_Row& row : bios_rows)
        if (Named_In_Replay(row) && Gives_The_Key(row.key)) return true;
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
