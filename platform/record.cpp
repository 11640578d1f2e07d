// The recorder. The file is the replay of one process: the runner's header
// lines (comments to the replay device), the machine lines, then answers
// and inputs as they happen. A replay takes a machine line when it reaches
// it on the way to the next input, so an answer the program asked for while
// it took some inputs is put before the first of them: the lines from
// there to the end are held in memory, and a change rewrites the file from
// the changed line on. The file never shrinks: a line that becomes shorter
// (a masked key) leaves blank lines behind. The inputs of one poll of the
// device (as many as a paste brings in one read) go out in one write when
// the poll ends, or once 64 KiB wait; every other line as it happens.
#include "platform/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "platform/platform.h"
#include "platform/replay/replay.h"

namespace {

// The numbers tried for FILE.N before the recorder gives up.
constexpr unsigned max_file_number = 99999;
constexpr mode_t record_mode = 0600;
// The longest first line of a hand-off file taken into the header.
constexpr std::size_t first_line_room = 512;

constexpr std::uint8_t enter_char = 0x0D, escape_char = 0x1B, backspace_char = 0x08;
constexpr std::uint8_t left_button = 1, right_button = 2;
constexpr std::uint8_t last_drive = 26;
constexpr int max_diskette_drives = 2;
constexpr int minutes_per_day = 24 * 60;
// The most minutes one "minute" line of a replay moves the clock on.
constexpr long max_minute_step = 100000000;

struct Held_Line {
    std::string text;     // without the line end
    bool typing = false;  // a "type" line that takes the next typed character
    bool press = false;   // a "mouse" line of one button pressed, which a release makes a "click"
    std::size_t written = 0;  // the bytes it takes in the file, its line end included; 0 before its first write
};

// A key recorded since the program last found none waiting: where its
// text stands, so that it can still be masked while it is in the buffer.
struct Recent_Key {
    std::size_t line;
    std::size_t begin, length;  // bytes of the line's text
    bool types;                 // a key a masked entry would take as a character
};

struct Calendar_Time {
    int year, month, day, hour, minute;
};

struct Disk_State {
    bool answers;
    std::uint64_t free_bytes;
};

int record_fd = -1;
std::uint64_t file_size = 0;
std::vector<Held_Line> held;
std::uint64_t held_end = 0;  // where the last held line ends in the file
// Inputs since the program last found none waiting; answers go in before
// them, at answer_at.
bool batch_open = false;
std::size_t answer_at = 0;
std::vector<Recent_Key> recent_keys;
bool masking = false;
// The screen size the replay has reached: mouse lines must lie inside it.
std::uint8_t recorded_columns = 0, recorded_rows = 0;
Calendar_Time recorded_clock{};
// What the replay's machine answers so far: every drive fails at first.
std::array<Disk_State, last_drive + 1> recorded_disks{};
int recorded_diskettes = 0;

// ---------------------------------------------------------------- the file

// The bytes not yet written while the device is polled, which belong at
// pending_at.
constexpr std::size_t pending_limit = std::size_t{64} << 10;
bool polling = false;
std::string pending;
std::uint64_t pending_at = 0;

bool Write_At(const std::string& bytes, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written =
            pwrite(record_fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

bool Flush_Pending() {
    bool good = record_fd < 0 || pending.empty() || Write_At(pending, pending_at);
    pending.clear();
    return good;
}

// Every write runs on to the end of the file, so it replaces whatever of
// the waiting bytes stands from its offset on.
bool Write_Later(const std::string& bytes, std::uint64_t offset) {
    if (!pending.empty() && offset >= pending_at && offset <= pending_at + pending.size()) {
        pending.resize(static_cast<std::size_t>(offset - pending_at));
        pending += bytes;
    } else {
        if (!Flush_Pending()) return false;
        pending = bytes;
        pending_at = offset;
    }
    return (polling && pending.size() < pending_limit) || Flush_Pending();
}

void Stop_Recording() {
    Flush_Pending();
    if (record_fd >= 0) close(record_fd);
    record_fd = -1;
}

// The lines that can no longer change leave memory: those before the place
// of the next answer, before a key that may still be masked, and before
// the last line.
void Trim_Held() {
    std::size_t keep_from = held.empty() ? 0 : held.size() - 1;
    if (batch_open) keep_from = std::min(keep_from, answer_at);
    if (!recent_keys.empty()) keep_from = std::min(keep_from, recent_keys.front().line);
    if (keep_from == 0) return;
    held.erase(held.begin(), held.begin() + static_cast<std::ptrdiff_t>(keep_from));
    if (batch_open) answer_at -= keep_from;
    for (Recent_Key& key : recent_keys) key.line -= keep_from;
}

// Writes the held lines from one on, in one write; the first `kept` bytes
// of that line stand in the file already and are not written again. Where
// the line starts is counted back from the end, over the lines written
// again: a line that grows at the end (typing) costs only its new bytes,
// however long the batch before it.
void Write_From(std::size_t first, std::size_t kept = 0) {
    if (record_fd < 0) return;
    std::uint64_t at = held_end;
    for (std::size_t i = first; i < held.size(); ++i) at -= held[i].written;
    at += kept;
    std::string bytes(held[first].text, kept);
    bytes += '\n';
    for (std::size_t i = first + 1; i < held.size(); ++i) bytes += held[i].text + '\n';
    while (at + bytes.size() < file_size) {
        held.push_back({});
        bytes += '\n';
    }
    if (!Write_Later(bytes, at)) {
        Stop_Recording();
        return;
    }
    for (std::size_t i = first; i < held.size(); ++i) held[i].written = held[i].text.size() + 1;
    held_end = at + bytes.size();
    file_size = std::max(file_size, held_end);
    Trim_Held();
}

void Append_Line(const std::string& text) {
    if (record_fd < 0) return;
    held.push_back({text});
    Write_From(held.size() - 1);
}

// An input begins the batch when it is the first since the program found
// none waiting.
void Open_Batch(std::size_t line) {
    if (batch_open) return;
    batch_open = true;
    answer_at = line;
}

void Append_Input(const Held_Line& line) {
    if (record_fd < 0) return;
    held.push_back(line);
    Open_Batch(held.size() - 1);
    Write_From(held.size() - 1);
}

void Insert_Answer(const std::string& text) {
    if (record_fd < 0) return;
    std::size_t at = batch_open ? answer_at : held.size();
    held.insert(held.begin() + static_cast<std::ptrdiff_t>(at), Held_Line{text});
    if (batch_open) ++answer_at;
    for (Recent_Key& key : recent_keys)
        if (key.line >= at) ++key.line;
    Write_From(at);
}

// FILE.1, FILE.2, ...: the first that does not exist yet, made for this
// process alone. The file holds what the user typed: only the user reads
// it, and a link planted under its name is never followed.
int Create_Record_File(const char* base) {
    for (unsigned number = 1; number <= max_file_number; ++number) {
        std::string name = std::string(base) + "." + std::to_string(number);
        int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, record_mode);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// ---------------------------------------------------------------- the clock

long Minute_Number(const Calendar_Time& clock) {
    return Day_Number(clock.year, clock.month, clock.day) * minutes_per_day + clock.hour * 60 + clock.minute;
}

Calendar_Time Host_Clock() {
    std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min};
}

// A reading of the device's clock in the year nearest the host's whose
// calendar gives the date the day of the week the device gave it (a
// replay takes the day of the week from the date). The weekdays of a date
// repeat within 28 years.
Calendar_Time With_Year(const Clock_Reading& now) {
    Calendar_Time clock{Host_Clock().year, now.month, now.day, now.hour, now.minute};
    constexpr int calendar_cycle = 28;
    for (int distance = 0; distance <= calendar_cycle; ++distance)
        for (int year : {clock.year - distance, clock.year + distance})
            if (Day_Of_Week(year, now.month, now.day) == now.day_of_week &&
                (now.month != 2 || now.day != 29 || Leap_Year(year))) {
                clock.year = year;
                return clock;
            }
    return clock;
}

Calendar_Time Device_Clock() {
    Clock_Reading now{};
    Platform_Time_Of_Day(&now.hour, &now.minute);
    Platform_Date(&now.day_of_week, &now.month, &now.day);
    return With_Year(now);
}

std::string Clock_Line(const Calendar_Time& clock) {
    char text[40];
    std::snprintf(text, sizeof text, "clock %04d-%02d-%02d %02d:%02d", clock.year, clock.month, clock.day,
                  clock.hour, clock.minute);
    return text;
}

// ---------------------------------------------------------------- the header

std::vector<std::string> Process_Arguments() {
    std::vector<std::string> arguments;
    std::FILE* file = std::fopen("/proc/self/cmdline", "rb");
    if (!file) return arguments;
    std::string word;
    for (int c; (c = std::fgetc(file)) != EOF;) {
        if (c != 0) {
            word.push_back(static_cast<char>(c));
            continue;
        }
        arguments.push_back(word);
        word.clear();
    }
    std::fclose(file);
    return arguments;
}

// An argument that names a file through a directory, with that directory
// as the host finds it: a launcher may hand the script over through a link
// of its own that is gone when the session ends. The file's own name stays,
// so that a script that is itself a link still has its includes looked up
// beside the link.
std::string Lasting_Path(const std::string& argument) {
    std::size_t slash = argument.rfind('/');
    if (slash == std::string::npos) return argument;
    std::string directory = slash == 0 ? "/" : argument.substr(0, slash);
    char* real = realpath(directory.c_str(), nullptr);
    if (!real) return argument;
    std::string path = std::string(real) + (real[1] ? "/" : "") + argument.substr(slash + 1);
    std::free(real);
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? path : argument;
}

// A word as the runner's header lines take it: quoted when it holds a
// blank or is empty; false when no form keeps it.
bool Header_Word(const std::string& word, std::string* out) {
    for (char c : word)
        if (c == '"' || c == '\n' || c == '\r') return false;
    bool quote = word.empty() || word.find_first_of(" \t") != std::string::npos;
    *out += quote ? "\"" + word + "\"" : word;
    return true;
}

// The first line of the hand-off file, which a re-entry reads its windows
// from; false when there is none that a header line can carry.
bool Hand_Off_First_Line(const char* path, std::string* line) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    int c = 0;
    while (line->size() < first_line_room && (c = std::fgetc(file)) != EOF && c != '\n')
        line->push_back(static_cast<char>(c));
    std::fclose(file);
    if (!line->empty() && line->back() == '\r') line->pop_back();
    return line->find_first_of(std::string("\r\0", 2)) == std::string::npos;
}

// What the replay runner needs to start the process again as it started:
// the edition, the arguments, t, and on a re-entry the hand-off file's
// first line (in the runner's working directory, under t's own name).
void Write_Launch_Headers() {
    std::vector<std::string> arguments = Process_Arguments();
    if (!arguments.empty()) {
        std::string program = arguments[0].substr(arguments[0].rfind('/') + 1);
        if (program == "vorlix" || program.rfind("vorlix-", 0) == 0) Append_Line("#! edition: " + program);
        std::string line = "#! args:";
        bool kept = true;
        for (std::size_t i = 1; i < arguments.size() && kept; ++i) {
            line += ' ';
            kept = Header_Word(Lasting_Path(arguments[i]), &line);
        }
        if (kept) Append_Line(line);
    }
    std::string path = Machine_T_Host_Name();
    std::string name = path.substr(path.rfind('/') + 1);
    std::string quoted;
    if (name.empty() || name == "." || name == ".." || !Header_Word(name, &quoted)) return;
    Append_Line("#! env: t=" + name);
    std::size_t length = path.size();
    bool re_entry = length >= 4 && path[length - 4] == '.' && path[length - 1] == 'T';
    std::string first_line;
    if (!re_entry || !Hand_Off_First_Line(path.c_str(), &first_line)) return;
    Append_Line("#! file: " + quoted + " crlf raw");
    Append_Line("#| " + first_line);
}

// A word of a netware line: no blank can stand in one.
bool Net_Word(const std::string& word) {
    return !word.empty() && word.find_first_of(" \t") == std::string::npos;
}

void Write_Machine_Lines() {
    recorded_columns = Machine_Columns();
    recorded_rows = Machine_Rows();
    Append_Line("screen " + std::to_string(Machine_Columns()) + " " + std::to_string(Machine_Rows()));
    Append_Line("mode " + std::to_string(Platform_Video_Mode()));
    Append_Line(Clock_Line(recorded_clock));
    for (const Net_Connection& connection : machine_connections) {
        if (!Net_Word(connection.server) || !Net_Word(connection.user)) {
            Append_Line("# a network connection whose names hold blanks is left out");
            continue;
        }
        std::string line = "netware " + connection.server + " " + connection.user;
        for (const std::string& group : connection.groups)
            if (Net_Word(group)) line += " " + group;
        Append_Line(line);
    }
}

// ---------------------------------------------------------------- keys

bool Types_A_Character(std::uint8_t char_code) {
    return char_code != 0 && char_code != enter_char && char_code != escape_char &&
           char_code != backspace_char;
}

// The key joins the "type" line at the end, or starts one.
void Record_Typed(const std::string& text, bool types) {
    if (!held.empty() && held.back().typing) {
        std::size_t line = held.size() - 1;
        std::size_t begin = held[line].text.size();
        held[line].text += text;
        Open_Batch(line);
        recent_keys.push_back({line, begin, text.size(), types});
        Write_From(line, begin);
        return;
    }
    Held_Line line{"type " + text};
    line.typing = true;
    recent_keys.push_back({held.size(), 5, text.size(), types});
    Append_Input(line);
}

void Mask_Key(Recent_Key& key) {
    std::string& text = held[key.line].text;
    if (text.compare(0, 4, "key ") == 0) {
        text = "key X";
    } else {
        text.replace(key.begin, key.length, "X");
        for (Recent_Key& other : recent_keys)
            if (other.line == key.line && other.begin > key.begin) other.begin = other.begin - key.length + 1;
    }
    key.length = 1;
    key.types = false;
}

}  // namespace

// ---------------------------------------------------------------- start, end

void Record_Start() {
    Stop_Recording();
    held.clear();
    held_end = file_size = 0;
    pending.clear();
    polling = false;
    batch_open = masking = false;
    recent_keys.clear();
    recorded_disks = {};
    recorded_diskettes = 0;
    const char* base = std::getenv("VX_RECORD");
    if (!base || !*base) return;
    recorded_clock = Device_Clock();
    record_fd = Create_Record_File(base);
    if (record_fd < 0) return;
    Calendar_Time now = Host_Clock();
    char stamp[80];
    std::snprintf(stamp, sizeof stamp,
                  "# A session recorded %04d-%02d-%02d %02d:%02d: one process, as a replay.", now.year,
                  now.month, now.day, now.hour, now.minute);
    Append_Line(stamp);
    Write_Launch_Headers();
    Write_Machine_Lines();
}

void Record_Finish(int code) {
    if (record_fd < 0) return;
    Append_Line("#! exit: " + std::to_string(code));
    Stop_Recording();
}

// ---------------------------------------------------------------- inputs

void Record_Key(std::uint8_t char_code, std::uint8_t scan_code) {
    if (record_fd < 0) return;
    bool types = Types_A_Character(char_code);
    if (masking && types) {
        Record_Typed("X", false);
        return;
    }
    std::string text;
    bool typed = false;
    if (!Replay_Key_Text(char_code, scan_code, &text, &typed)) {
        // Only an extended key says which it was: a character may belong to a password.
        char note[80];
        recent_keys.push_back({held.size(), 0, 0, false});
        if (char_code == 0)
            std::snprintf(note, sizeof note, "# a key no replay line gives: scan code %02Xh", scan_code);
        else
            std::snprintf(note, sizeof note, "# a character no replay line gives");
        Append_Line(note);
        return;
    }
    if (typed) {
        Record_Typed(text, types);
        return;
    }
    recent_keys.push_back({held.size(), 4, text.size(), types});
    Append_Input(Held_Line{"key " + text});
}

void Record_Mouse(std::uint8_t column, std::uint8_t row, std::uint8_t buttons) {
    if (record_fd < 0) return;
    column = std::min<std::uint8_t>(column, static_cast<std::uint8_t>(recorded_columns - 1));
    row = std::min<std::uint8_t>(row, static_cast<std::uint8_t>(recorded_rows - 1));
    std::string cell = std::to_string(column) + " " + std::to_string(row);
    // A release where the button went down makes the press a click: the
    // same two steps to the replay, in a line of the same length.
    if (buttons == 0 && !held.empty() && held.back().press &&
        held.back().text.compare(6, cell.size() + 1, cell + " ") == 0) {
        std::size_t line = held.size() - 1;
        held[line].text.replace(0, 5, "click");
        held[line].press = false;
        Open_Batch(line);
        Write_From(line);
        return;
    }
    static const char* const button_names[] = {"", " left", " right", " both"};
    Held_Line line{"mouse " + cell + button_names[buttons & 3]};
    line.press = buttons == left_button || buttons == right_button;
    Append_Input(line);
}

void Record_Resize(std::uint8_t columns, std::uint8_t rows) {
    if (record_fd < 0 || (columns == recorded_columns && rows == recorded_rows)) return;
    recorded_columns = columns;
    recorded_rows = rows;
    Append_Input(Held_Line{"resize " + std::to_string(columns) + " " + std::to_string(rows)});
}

void Record_Clock(const Clock_Reading& now) {
    if (record_fd < 0) return;
    Calendar_Time seen = recorded_clock;
    seen.month = now.month;
    seen.day = now.day;
    seen.hour = now.hour;
    seen.minute = now.minute;
    if (seen.month < recorded_clock.month) ++seen.year;
    long minutes = Minute_Number(seen) - Minute_Number(recorded_clock);
    if (minutes == 0) return;
    if (minutes > 0 && minutes <= max_minute_step) {
        recorded_clock = seen;
        Append_Input(Held_Line{minutes == 1 ? "minute" : "minute " + std::to_string(minutes)});
        return;
    }
    // The clock went back (a change of time zone, or set by hand) or leapt
    // too far: the replay sets it, and a minute of none wakes the program
    // as the turn did.
    recorded_clock = With_Year(now);
    Append_Input(Held_Line{Clock_Line(recorded_clock)});
    Append_Input(Held_Line{"minute 0"});
}

// ---------------------------------------------------------------- answers

void Record_Free_Space(std::uint8_t drive, bool answered, std::uint64_t free_bytes) {
    if (record_fd < 0 || drive > last_drive) return;
    Disk_State& known = recorded_disks[drive];
    if (known.answers == answered && (!answered || known.free_bytes == free_bytes)) return;
    known = {answered, free_bytes};
    char letter = drive == 0 ? '@' : static_cast<char>('A' + drive - 1);
    Insert_Answer(std::string("disk ") + letter + " " + (answered ? std::to_string(free_bytes) : "fail"));
}

void Record_Equipment(std::uint8_t equipment_byte) {
    if (record_fd < 0) return;
    int drives = (equipment_byte & 1) ? ((equipment_byte >> 6) & 3) + 1 : 0;
    drives = std::min(drives, max_diskette_drives);
    // A diskette drive named empty fails its query until an answer says otherwise.
    for (int drive = recorded_diskettes + 1; drive <= drives; ++drive) {
        recorded_disks[static_cast<std::size_t>(drive)] = {false, 0};
        Insert_Answer(std::string("floppy ") + static_cast<char>('A' + drive - 1) + " empty");
    }
    recorded_diskettes = std::max(recorded_diskettes, drives);
}

// ---------------------------------------------------------------- the program's state

void Record_Idle() {
    if (record_fd < 0) return;
    batch_open = false;
    recent_keys.clear();
    Trim_Held();
}

void Record_Poll(bool begins) {
    polling = begins;
    if (!begins && !Flush_Pending()) Stop_Recording();
}

void Record_Masked_Entry(bool open, int waiting) {
    masking = open;
    if (!open || record_fd < 0) return;
    std::size_t first = held.size();
    int left = waiting;
    for (auto key = recent_keys.rbegin(); key != recent_keys.rend() && left > 0; ++key, --left) {
        if (!key->types) continue;
        Mask_Key(*key);
        first = std::min(first, key->line);
    }
    if (first < held.size()) Write_From(first);
}
