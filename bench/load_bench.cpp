// Loading speed of the menu script: scripts of 1 000, 10 000, 100 000 and
// 1 000 000 lines are generated and loaded with Parse on a machine without
// a screen. The peer is the line reader alone on the same file, so the
// ratio shows what building the tree costs over reading the text; the cost
// per line against the 10 000-line script shows that loading stays linear.
// The last column counts the pages the first load of each script touched
// for the first time, per 1 000 lines (later loads in the process reuse
// them).
//
// Beside them, in the same run on the same processor: the line reader as
// it was before files were read whole (one call to the file layer for every
// byte, through the C library's stream), kept here for the comparison, and
// Parse of the same script written in UTF-8 with characters beyond ASCII.
// Last, the check of the same script (what "vorlix --check" does after its
// start), against its loading: the check loads it as Parse does and reads
// its text a second time for what loading drops.
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/messages.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "script/check.h"
#include "script/loader.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

// A machine with nothing attached: an 80 x 25 colour screen that is never
// shown, no input, no disks.
void Quiet_Open(std::uint8_t* columns, std::uint8_t* rows, std::uint8_t* mode) {
    *columns = 80;
    *rows = 25;
    *mode = 3;
}
void Quiet_Show() {}
void Quiet_Poll(bool) {}
void Quiet_Clock(Clock_Reading* now) { *now = {9, 0, 1, 1, 5}; }
bool Quiet_Free_Space(std::uint8_t, std::uint64_t*) { return false; }
std::uint8_t Quiet_Equipment() { return 0; }
void Quiet_Close() {}

const Device quiet_device = {Quiet_Open,       Quiet_Show,      Quiet_Poll, Quiet_Clock,
                             Quiet_Free_Space, Quiet_Equipment, Quiet_Close};

// ---------------------------------------------------------------- the old reader

// A file read one byte per call, CRs dropped, ending at Ctrl-Z. The call is
// kept out of line, as the call across the platform door was.
struct Old_File {
    std::FILE* stream;
    bool ended;
};

[[gnu::noinline]] int Old_Read_Char(Old_File* file) {
    if (file->ended) return -1;
    for (;;) {
        int c = getc_unlocked(file->stream);
        if (c == EOF || c == 0x1A) {
            file->ended = true;
            return -1;
        }
        if (c != '\r') return c;
    }
}

bool Old_At_End(int c) { return c < 0 || c == 0xFF; }

// The line rules, byte by byte as the reader applied them.
bool Old_Read_Line(char* buffer, Old_File* file) {
    int length = 0;
    bool quoted = false;
    int c = Old_Read_Char(file);
    if (Old_At_End(c)) return false;
    while (c != '\n' && !Old_At_End(c)) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted && allow_comments) {
            do c = Old_Read_Char(file);
            while (c != '\n' && !Old_At_End(c));
            break;
        }
        if (c == '\t') c = ' ';
        bool second_leading_blank = c == ' ' && length == 1 && buffer[0] == ' ';
        if (!second_leading_blank && length < line_room - 1) buffer[length++] = static_cast<char>(c);
        c = Old_Read_Char(file);
    }
    while (length > 0 && buffer[length - 1] == ' ') --length;
    buffer[length] = 0;
    return true;
}

double Time_Old_Read_Lines(const std::string& name) {
    auto start = std::chrono::steady_clock::now();
    Old_File file{std::fopen(name.c_str(), "rb"), false};
    if (!file.stream) return 0;
    char line[line_room];
    while (Old_Read_Line(line, &file)) {
    }
    std::fclose(file.stream);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One menu of a typical script: items with lines, a separator, comments,
// a submenu line, a run-time conditional, parse-time conditionals (one
// branch skipped) and a display block.
const char* const menu_block[] = {
    "; --- menu %d ---",
    "%%Menu %d,10,5,1",
    "Editor          ; the first item",
    "  cd \"$HOME\"",
    "\tvi notes.txt",
    "Disk usage",
    " df -h",
    " #space c: 1,500",
    "-- Tools --",
    "Tools",
    " %%Menu %d",
    "#if %%HOME%%",
    "Home",
    " ls -l %%HOME%%",
    "#else",
    "Never",
    " echo skipped",
    "#endif",
    "Member",
    " #if_member staff",
    " echo staff",
    " #endif",
    "#display,1,2,3",
    " \"A back box",
    " \"of two lines",
    "",
};
constexpr int block_lines = sizeof menu_block / sizeof menu_block[0];

// The same menus in UTF-8: each menu's title and first item hold letters
// beyond ASCII, one of which the code page lacks.
const char* const utf8_lines[] = {"%%Men\xC3\xBC %d,10,5,1", "Editor \xE2\x80\x93 Gr\xC3\xB6\xC3\x9F" "e ; the first item"};

std::string Generate(const std::filesystem::path& directory, int lines, bool utf8) {
    std::string name =
        (directory / ("bench-" + std::to_string(lines) + (utf8 ? "-utf8" : "") + ".mnu")).string();
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return "";
    std::fputs("#header message = Bench %USER%\n#default palette 2\n#timer 10\n #display\n \"idle\n", file);
    int written = 5;
    for (int menu = 0; written < lines; ++menu)
        for (int i = 0; i < block_lines && written < lines; ++i, ++written) {
            std::fprintf(file, utf8 && i >= 1 && i <= 2 ? utf8_lines[i - 1] : menu_block[i], menu);
            std::fputs("\r\n", file);
        }
    std::fclose(file);
    return name;
}

double Seconds_Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double Time_Parse(const std::string& name) {
    Reset_Tree();
    auto start = std::chrono::steady_clock::now();
    Parse(name.c_str());
    return Seconds_Since(start);
}

// The check with its report made, as the command makes it; the count of
// diagnostics found is kept for the table.
std::size_t diagnostics_found = 0;
double Time_Check(const std::string& name) {
    // The tree of the run before goes outside the time, as for Parse.
    Reset_Tree();
    auto start = std::chrono::steady_clock::now();
    std::vector<Diagnostic> found;
    Check_Script(name.c_str(), false, &found);
    std::string report = Text_Report(found);
    diagnostics_found = found.size();
    return Seconds_Since(start);
}

double Time_Read_Lines(const std::string& name) {
    auto start = std::chrono::steady_clock::now();
    Dos_File* file = Platform_Open_Read(name.c_str());
    if (!file) return 0;
    char room[line_room];
    Line_Window* window = Platform_Line_Window(file);
    while (Next_Line(file, window, room)) {
    }
    Platform_Close(file);
    return Seconds_Since(start);
}

// The page faults of the process so far: each is a page of memory touched
// for the first time.
long Minor_Faults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Every figure of the run on the processor it started on.
void Pin_To_One_Processor() {
    int processor = sched_getcpu();
    if (processor < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(processor, &set);
    sched_setaffinity(0, sizeof set, &set);
}

// "--profile": only Parse of the 1 000 000-line script, ten times, for a
// profiler to look at loading alone.
bool profile_only = false;

int Run() {
    Pin_To_One_Processor();
    Machine_Start(CODE_PAGE_437, &quiet_device);
    Get_Video_Info("");
    char pattern_room[4096];
    std::snprintf(pattern_room, sizeof pattern_room, "%s",
                  (std::filesystem::temp_directory_path() / "vorlix-bench-XXXXXX").string().c_str());
    if (!mkdtemp(pattern_room)) {
        std::fprintf(stderr, "cannot make a temporary directory\n");
        return 1;
    }
    std::filesystem::path directory = pattern_room;

    std::printf("%10s %16s %16s %10s %14s %16s %12s %16s %10s %12s %6s %10s\n", "lines", "Parse lines/s",
                "Next_Line l/s", "ratio", "ns/line vs 10k", "old reader l/s", "new vs old", "Parse UTF-8 l/s",
                "check s", "check/Parse", "found", "pages/1k");
    // Every size is measured before the table is printed: the cost per
    // line is given against the 10 000-line script's.
    struct Row {
        int lines;
        double parse, read, old_read, utf8_parse, check;
        std::size_t found;
        long pages;
    };
    std::vector<Row> rows;
    double reference_cost = 0;
    if (profile_only) {
        std::string name = Generate(directory, 1000000, false);
        double best = 1e9;
        for (int run = 0; run < 10; ++run) best = std::min(best, Time_Parse(name));
        std::printf("Parse, 1000000 lines: %.1f ns a line\n", best * 1e9 / 1000000);
        std::filesystem::remove_all(directory);
        return 0;
    }
    for (int lines : {1000, 10000, 100000, 1000000}) {
        std::string name = Generate(directory, lines, false);
        std::string utf8_name = Generate(directory, lines, true);
        if (name.empty() || utf8_name.empty()) {
            std::fprintf(stderr, "cannot write the script of %d lines\n", lines);
            return 1;
        }
        // The best of a few runs; more of them for the smallest script,
        // which loads in a few tens of microseconds.
        int runs = lines < 10000 ? 30 : 3;
        Row row{lines, 1e9, 1e9, 1e9, 1e9, 1e9, 0, 0};
        for (int run = 0; run < runs; ++run) {
            long faults_before = Minor_Faults();
            row.parse = std::min(row.parse, Time_Parse(name));
            long pages = Minor_Faults() - faults_before;
            // Later runs may be given the pages the first one left.
            if (run == 0) row.pages = pages;
            row.read = std::min(row.read, Time_Read_Lines(name));
            row.old_read = std::min(row.old_read, Time_Old_Read_Lines(name));
            row.utf8_parse = std::min(row.utf8_parse, Time_Parse(utf8_name));
            row.check = std::min(row.check, Time_Check(name));
        }
        row.found = diagnostics_found;
        if (lines == 10000) reference_cost = row.parse / lines;
        rows.push_back(row);
    }
    for (const Row& row : rows) {
        double lines = row.lines;
        std::printf("%10d %16.0f %16.0f %9.2fx %13.2fx %16.0f %11.2fx %16.0f %10.3f %11.2fx %6zu %10.1f\n", row.lines,
                    lines / row.parse, lines / row.read, row.parse / row.read, row.parse / lines / reference_cost,
                    lines / row.old_read, row.old_read / row.read, lines / row.utf8_parse, row.check,
                    row.check / row.parse, row.found, static_cast<double>(row.pages) * 1000 / lines);
    }
    std::filesystem::remove_all(directory);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    profile_only = argc > 1 && std::string(argv[1]) == "--profile";
    try {
        return Run();
    } catch (const Process_End& end) {
        // A fatal error of loading: its report is what standard error holds.
        std::fputs(Machine_Error_Output().c_str(), stderr);
        return end.code;
    }
}
