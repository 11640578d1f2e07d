// Loading speed of the menu script: scripts of 10 000, 100 000 and
// 1 000 000 lines are generated and loaded with Parse on a machine without
// a screen. The peer is the line reader alone on the same file, so the
// ratio shows what building the tree costs over reading the text; the cost
// per line against the smallest script shows that loading stays linear.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/messages.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "screen/video.h"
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

std::string Generate(const std::filesystem::path& directory, int lines) {
    std::string name = (directory / ("bench-" + std::to_string(lines) + ".mnu")).string();
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return "";
    std::fputs("#header message = Bench %USER%\n#default palette 2\n#timer 10\n #display\n \"idle\n", file);
    int written = 5;
    for (int menu = 0; written < lines; ++menu)
        for (int i = 0; i < block_lines && written < lines; ++i, ++written) {
            std::fprintf(file, menu_block[i], menu);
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

double Time_Read_Lines(const std::string& name) {
    auto start = std::chrono::steady_clock::now();
    Dos_File* file = Platform_Open_Read(name.c_str());
    if (!file) return 0;
    char line[line_room];
    do Read_Line(line, file);
    while (static_cast<unsigned char>(line[0]) != 0xFF);
    Platform_Close(file);
    return Seconds_Since(start);
}

int Run() {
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

    std::printf("%10s %16s %16s %10s %14s\n", "lines", "Parse lines/s", "Read_Line l/s", "ratio",
                "ns/line vs 10k");
    double first_cost = 0;
    for (int lines : {10000, 100000, 1000000}) {
        std::string name = Generate(directory, lines);
        if (name.empty()) {
            std::fprintf(stderr, "cannot write the script of %d lines\n", lines);
            return 1;
        }
        // The best of a few runs; the largest once, it speaks for itself.
        int runs = lines >= 1000000 ? 1 : 3;
        double parse = 1e9, read = 1e9;
        for (int run = 0; run < runs; ++run) {
            double p = Time_Parse(name);
            double r = Time_Read_Lines(name);
            if (p < parse) parse = p;
            if (r < read) read = r;
        }
        double cost = parse / lines * 1e9;
        if (first_cost == 0) first_cost = cost;
        std::printf("%10d %16.0f %16.0f %9.2fx %13.2fx\n", lines, lines / parse, lines / read, parse / read,
                    cost / first_cost);
    }
    std::filesystem::remove_all(directory);
    return 0;
}

}  // namespace

int main() {
    try {
        return Run();
    } catch (const Process_End& end) {
        // A fatal error of loading: its report is what standard error holds.
        std::fputs(Machine_Error_Output().c_str(), stderr);
        return end.code;
    }
}
