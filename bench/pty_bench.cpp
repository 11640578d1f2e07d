// Vorlix against dialog and whiptail in a pseudo-terminal of 80 x 25, as
// a user meets them: the first frame, one Down arrow, Escape, a resize, a hand-off
// through the launcher and back, waiting idle with the clock shown, the
// peak resident size; and, without a screen, the loading speed (the
// numbers of the loading benchmark). Every figure is the median of the
// rounds; the programs take turns within each round, in alternating order,
// so that a drift of the machine falls on all of them.
//
// vorlix_pty_bench --vorlix PATH --vxrun PATH [--load-bench PATH]
//                  [--floor PATH] [--runs N] [--idle SECONDS] [--quiet MS]
//                  [--paste KIB] [--reference NAME=PATH]...
//
// The first frames are timed twice: from just before the fork, and from
// the moment the child calls exec (noted by the child in memory shared
// with this program), which leaves out what forkpty costs here. The floor
// (a static program that writes Vorlix's first frame in one write) runs
// in the same rounds. Ratios are taken round by round, between figures of
// the same round, and given as their median and range.
//
// Each reference is another build of Vorlix (an earlier tree, another way
// of linking), measured in the same rounds on the first frame, the Down
// arrow and the opening of a submenu, this build and the references taking
// turns in the order.
//
// The table goes to standard output as Markdown. Nothing here fails on a
// time: the verdict column only says whether a target was met.
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <vterm.h>

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;

struct Settings {
    std::string vorlix;
    std::string vxrun;
    std::string load_bench;
    std::string floor;
    int runs = 7;
    int paste_kib = 1024;
    int idle_seconds = 10;
    int quiet_ms = 30;
    std::vector<std::pair<std::string, std::string>> references;  // name, program
};
Settings settings;

// ---------------------------------------------------------------- children

// A program in its own pseudo-terminal, and everything it wrote so far.
struct Child {
    pid_t pid = -1;
    int master = -1;
    Clock::time_point started;
    Clock::time_point last_byte;
    std::string output;
    bool hung_up = false;
    bool reaped = false;
    int status = 0;
    long peak_kilobytes = 0;
    int exec_slot = -1;
};

// Where each child notes the moment it calls exec: memory shared with the
// children, one slot a start, taken in turn.
constexpr int exec_slots = 1024;
std::int64_t* exec_clock = nullptr;
int next_exec_slot = 0;

void Share_Exec_Clock() {
    void* shared = mmap(nullptr, exec_slots * sizeof(std::int64_t), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        std::perror("mmap");
        std::exit(1);
    }
    exec_clock = static_cast<std::int64_t*>(shared);
}

std::optional<Clock::time_point> Exec_Time(const Child& child) {
    if (child.exec_slot < 0 || exec_clock[child.exec_slot] == 0) return std::nullopt;
    return Clock::time_point(Clock::duration(exec_clock[child.exec_slot]));
}

Child Spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment) {
    Child child;
    winsize size{};
    size.ws_row = screen_rows;
    size.ws_col = screen_columns;
    child.exec_slot = next_exec_slot++ % exec_slots;
    exec_clock[child.exec_slot] = 0;
    child.started = Clock::now();
    child.last_byte = child.started;
    child.pid = forkpty(&child.master, nullptr, nullptr, &size);
    if (child.pid == 0) {
        setenv("TERM", "xterm-256color", 1);
        setenv("LANG", "C.UTF-8", 1);
        unsetenv("LC_ALL");
        unsetenv("NO_COLOR");
        unsetenv("COLUMNS");
        unsetenv("LINES");
        unsetenv("ESCDELAY");
        for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        exec_clock[child.exec_slot] = Clock::now().time_since_epoch().count();
        execvp(args[0], args.data());
        _exit(127);
    }
    if (child.pid < 0) {
        std::perror("forkpty");
        std::exit(1);
    }
    fcntl(child.master, F_SETFL, fcntl(child.master, F_GETFL) | O_NONBLOCK);
    return child;
}

// Takes what the child has written; false once the terminal is hung up.
bool Drain(Child& child) {
    char buffer[65536];
    for (;;) {
        ssize_t got = read(child.master, buffer, sizeof buffer);
        if (got > 0) {
            child.output.append(buffer, static_cast<std::size_t>(got));
            child.last_byte = Clock::now();
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && errno == EAGAIN) return true;
        child.hung_up = true;
        return false;
    }
}

// Waits at most the given time for output of any of the children.
void Pump(std::vector<Child*> children, double milliseconds) {
    std::vector<pollfd> sources;
    for (Child* child : children)
        if (!child->hung_up) sources.push_back({child->master, POLLIN, 0});
    if (sources.empty()) {
        usleep(static_cast<useconds_t>(milliseconds * 1000));
        return;
    }
    int timeout = std::max(0, static_cast<int>(std::ceil(milliseconds)));
    if (poll(sources.data(), sources.size(), timeout) <= 0) return;
    for (Child* child : children)
        if (!child->hung_up) Drain(*child);
}

double Since(Clock::time_point start, Clock::time_point end) { return Milliseconds(end - start).count(); }

// Reads until the text has appeared at or after the offset (any byte at all
// when the text is empty) and nothing more came for the quiet window, or the
// terminal hung up. The answer is the time of the last byte, so the quiet
// window is not part of it.
std::optional<Clock::time_point> Wait_Settled(Child& child, std::size_t offset, const std::string& text,
                                              double limit_ms = 10000) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(limit_ms));
    for (;;) {
        bool seen = text.empty() ? child.output.size() > offset : child.output.find(text, offset) != std::string::npos;
        Clock::time_point now = Clock::now();
        if (seen && (child.hung_up || Since(child.last_byte, now) >= settings.quiet_ms)) return child.last_byte;
        if (child.hung_up || now >= deadline) return std::nullopt;
        double wait = seen ? settings.quiet_ms - Since(child.last_byte, now) : Since(now, deadline);
        Pump({&child}, std::min(wait, Since(now, deadline)) + 0.5);
    }
}

// Waits until the terminal hangs up (the program and whatever shares the
// terminal ended); the answer is the time of the last byte.
std::optional<Clock::time_point> Wait_Hang_Up(Child& child, double limit_ms = 10000) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(limit_ms));
    while (!child.hung_up && Clock::now() < deadline) Pump({&child}, 50);
    if (!child.hung_up) return std::nullopt;
    return child.last_byte;
}

// Sends the bytes; while the terminal's input is full, takes the child's
// output, so that neither side waits for the other.
void Type(Child& child, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size() && !child.hung_up) {
        ssize_t written = write(child.master, bytes.data() + sent, bytes.size() - sent);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && errno == EAGAIN) {
            pollfd ready = {child.master, POLLIN | POLLOUT, 0};
            if (poll(&ready, 1, 100) > 0 && (ready.revents & POLLIN)) Drain(child);
            continue;
        }
        if (written <= 0) return;
        sent += static_cast<std::size_t>(written);
    }
}

// Down as xterm sends it: ESC O B once the program asked for application
// cursor keys, ESC [ B otherwise.
std::string Down_Key(const Child& child) {
    std::size_t on = child.output.rfind("\033[?1h");
    std::size_t off = child.output.rfind("\033[?1l");
    bool application = on != std::string::npos && (off == std::string::npos || off < on);
    return application ? "\033OB" : "\033[B";
}

// Ends the child (it may have ended already) and keeps its peak resident
// size, which the kernel reports per child with its end. The signal goes to
// the child's whole process group, so that the launcher's program ends with it
// (the launcher's shell waits for its program before it takes a signal).
void Finish(Child& child) {
    if (!child.reaped) {
        kill(-child.pid, SIGTERM);
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(3);
        rusage usage{};
        for (;;) {
            pid_t done = wait4(child.pid, &child.status, WNOHANG, &usage);
            if (done == child.pid) break;
            if (Clock::now() >= deadline) {
                kill(-child.pid, SIGKILL);
                wait4(child.pid, &child.status, 0, &usage);
                break;
            }
            Pump({&child}, 5);
        }
        child.peak_kilobytes = usage.ru_maxrss;
        child.reaped = true;
    }
    if (child.master >= 0) close(child.master);
    child.master = -1;
}

// ---------------------------------------------------------------- /proc

struct Process_Sample {
    long ticks = 0;             // utime + stime
    double run_microseconds = 0;  // schedstat: time on a processor
    long voluntary = 0;
};

Process_Sample Sample(pid_t pid) {
    Process_Sample sample;
    std::string base = "/proc/" + std::to_string(pid);
    std::ifstream stat(base + "/stat");
    std::string line;
    std::getline(stat, line);
    std::size_t paren = line.rfind(')');
    if (paren != std::string::npos) {
        std::istringstream fields(line.substr(paren + 2));
        std::string field;
        // The fields after the name start with the state (field 3); utime
        // and stime are fields 14 and 15.
        for (int number = 3; number <= 15 && fields >> field; ++number)
            if (number == 14 || number == 15) sample.ticks += std::atol(field.c_str());
    }
    std::ifstream schedstat(base + "/schedstat");
    double nanoseconds = 0;
    if (schedstat >> nanoseconds) sample.run_microseconds = nanoseconds / 1000;
    std::ifstream status(base + "/status");
    while (std::getline(status, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) sample.voluntary = std::atol(line.c_str() + 24);
    }
    return sample;
}

// ---------------------------------------------------------------- scripts

std::filesystem::path work_directory;

std::string Write_File(const std::string& name, const std::string& text) {
    std::string path = (work_directory / name).string();
    std::ofstream file(path, std::ios::binary);
    file << text;
    return path;
}

std::string Item_Title(int number) { return "Item " + std::to_string(number); }

// The menu every program shows: a title and ten items.
std::string Ten_Item_Script() {
    std::string text = "%Main menu\n";
    for (int item = 1; item <= 10; ++item) text += Item_Title(item) + "\n true\n";
    return text;
}

// 500 menus of 16 items, each item with one line; the first menu's items
// open the others, so the tree is a real one.
std::string Large_Script() {
    std::string text;
    for (int menu = 0; menu < 500; ++menu) {
        text += "%Menu " + std::to_string(menu) + "\n";
        for (int item = 1; item <= 16; ++item) {
            int target = (menu * 16 + item) % 500;
            text += "Entry " + std::to_string(menu) + "." + std::to_string(item) + "\n";
            text += menu == 0 ? " %Menu " + std::to_string(target) + "\n" : " echo " + std::to_string(item) + "\n";
        }
    }
    return text;
}

// A script of the given number of lines as a supervisor writes them:
// comments, headers with a position, items of two lines, a separator, a
// run-time conditional and a parse-time one.
std::string Lines_Script(int lines) {
    static const char* const block[] = {
        "; menu %d",       "%%Menu %d,10,5",  "Editor",       " cd \"$HOME\"",  " vi notes.txt",
        "Disk usage",      " df -h",           " #space c: 1", "-- Tools --",    "Tools",
        " %%Menu %d",      "#if %%HOME%%",     "Home",         " ls -l %%HOME%%", "#endif",
        "Member",          " #if_member staff", " echo staff", " #endif",        "",
    };
    constexpr int block_lines = sizeof block / sizeof block[0];
    std::string text;
    char line[128];
    int written = 0;
    for (int menu = 0; written < lines; ++menu)
        for (int i = 0; i < block_lines && written < lines; ++i, ++written) {
            std::snprintf(line, sizeof line, block[i], menu);
            text += line;
            text += "\r\n";
        }
    return text;
}

std::vector<std::string> Dialog_Items() {
    std::vector<std::string> items;
    for (int item = 1; item <= 10; ++item) {
        items.push_back(std::to_string(item));
        items.push_back(Item_Title(item));
    }
    return items;
}

// ---------------------------------------------------------------- programs

enum Program { VORLIX, DIALOG, WHIPTAIL, PROGRAMS };
const char* const program_names[PROGRAMS] = {"Vorlix", "dialog", "whiptail"};

std::string ten_item_script, large_script, lines_script;
std::uintmax_t lines_script_bytes = 0;

// A fresh hand-off file name for each start: a first start, as the
// launcher gives it.
std::map<std::string, std::string> Vorlix_Environment() {
    static int starts = 0;
    std::filesystem::path directory = work_directory / ("start" + std::to_string(++starts));
    std::filesystem::create_directories(directory);
    // The network client stays on, as a user has it.
    return {{"t", (directory / "MENU.TMP").string()}};
}

Child Start(Program program, const std::string& script) {
    if (program == VORLIX) return Spawn({settings.vorlix, script}, Vorlix_Environment());
    std::vector<std::string> argv;
    if (program == DIALOG)
        argv = {"dialog", "--menu", "Main menu", "20", "40", "10"};
    else
        argv = {"whiptail", "--menu", "Main menu", "20", "40", "10"};
    for (const auto& item : Dialog_Items()) argv.push_back(item);
    return Spawn(argv, {});
}

// What shows that the first frame is complete: the menu's last item.
std::string Last_Item_Of(const std::string& script) {
    if (script == large_script) return "Entry 0.16";
    if (script == lines_script) return "Member";
    return Item_Title(10);
}

// ---------------------------------------------------------------- figures

struct Samples {
    std::vector<double> values;
    std::vector<int> rounds;  // the round of each value
    int failures = 0;
};

using Figures = std::map<std::string, Samples>;
Figures figures;
int current_round = 0;

void Record(const std::string& name, std::optional<double> value) {
    if (value) {
        figures[name].values.push_back(*value);
        figures[name].rounds.push_back(current_round);
    } else {
        ++figures[name].failures;
    }
}

// The ratio of two figures taken round by round (only rounds that have
// both): its median, smallest and largest.
struct Spread {
    double median, low, high;
};

std::optional<Spread> Round_Ratios(const std::string& ours, const std::string& theirs) {
    auto a = figures.find(ours), b = figures.find(theirs);
    if (a == figures.end() || b == figures.end()) return std::nullopt;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a->second.values.size(); ++i)
        for (std::size_t j = 0; j < b->second.values.size(); ++j)
            if (b->second.rounds[j] == a->second.rounds[i] && b->second.values[j] != 0) {
                ratios.push_back(a->second.values[i] / b->second.values[j]);
                break;
            }
    if (ratios.empty()) return std::nullopt;
    std::sort(ratios.begin(), ratios.end());
    std::size_t middle = ratios.size() / 2;
    double median = ratios.size() % 2 ? ratios[middle] : (ratios[middle - 1] + ratios[middle]) / 2;
    return Spread{median, ratios.front(), ratios.back()};
}

std::optional<double> Median(const std::string& name) {
    auto found = figures.find(name);
    if (found == figures.end() || found->second.values.empty()) return std::nullopt;
    std::vector<double> values = found->second.values;
    std::sort(values.begin(), values.end());
    std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::optional<double> Largest(const std::string& name) {
    auto found = figures.find(name);
    if (found == figures.end() || found->second.values.empty()) return std::nullopt;
    return *std::max_element(found->second.values.begin(), found->second.values.end());
}

std::string Key(Program program, const std::string& figure) { return std::string(program_names[program]) + " " + figure; }

std::optional<double> Elapsed(std::optional<Clock::time_point> end, Clock::time_point start) {
    if (!end) return std::nullopt;
    return Since(start, *end);
}

// The first frame's figures, under figure + " ms" and " exec ms": timed
// from the start of the child and from its exec.
void Record_First_Frame(const std::string& figure, std::optional<Clock::time_point> frame, const Child& child) {
    Record(figure + " ms", Elapsed(frame, child.started));
    auto exec = Exec_Time(child);
    Record(figure + " exec ms", exec ? Elapsed(frame, *exec) : std::nullopt);
}

// Vorlix's first frame as it wrote it: what the floor program writes.
std::string floor_frame;

// One run of a program on the ten-item menu: the first frame, one Down
// inside the list, Escape, and the peak resident size at its end.
void Menu_Round(Program program) {
    Child child = Start(program, ten_item_script);
    auto frame = Wait_Settled(child, 0, Item_Title(10));
    Record_First_Frame(Key(program, "first frame"), frame, child);
    if (program == VORLIX && frame && floor_frame.empty() && child.output.find('\0') == std::string::npos)
        floor_frame = child.output;
    Record(Key(program, "first frame bytes"), frame ? std::optional<double>(child.output.size()) : std::nullopt);
    if (frame) {
        std::size_t before = child.output.size();
        Clock::time_point pressed = Clock::now();
        Type(child, Down_Key(child));
        auto moved = Wait_Settled(child, before, "", 2000);
        Record(Key(program, "down ms"), Elapsed(moved, pressed));
        Record(Key(program, "down bytes"),
               moved ? std::optional<double>(child.output.size() - before) : std::nullopt);

        before = child.output.size();
        pressed = Clock::now();
        Type(child, "\033");
        // Vorlix asks whether to leave; the peers leave at once.
        auto reacted = program == VORLIX ? Wait_Settled(child, before, "Exit Menu?", 5000) : Wait_Hang_Up(child, 5000);
        Record(Key(program, "escape ms"), Elapsed(reacted, pressed));
    }
    Finish(child);
    Record(Key(program, "peak kB"), child.peak_kilobytes > 0 ? std::optional<double>(child.peak_kilobytes)
                                                             : std::nullopt);
}

// The floor on the same frame, in the same rounds.
void Floor_Round() {
    if (settings.floor.empty() || floor_frame.empty()) return;
    Child child = Spawn({settings.floor, floor_frame}, {});
    auto frame = Wait_Settled(child, 0, Item_Title(10));
    Record_First_Frame("floor first frame", frame, child);
    Finish(child);
}

std::string entry_script;

// A paste into an entry dialog: the item's question opens, the pasted
// bytes come in as fast as the terminal takes them, then Enter; timed from
// the first byte of the paste until the program has written the hand-off
// and ended. With VX_RECORD set, the same while the session is recorded.
void Paste_Round(bool recorded) {
    static int recordings = 0;
    std::map<std::string, std::string> environment = Vorlix_Environment();
    if (recorded) environment["VX_RECORD"] = (work_directory / ("record" + std::to_string(++recordings))).string();
    Child child = Spawn({settings.vorlix, entry_script}, environment);
    std::optional<double> took;
    if (Wait_Settled(child, 0, "Greet")) {
        std::size_t before = child.output.size();
        Type(child, "\r");
        if (Wait_Settled(child, before, "Your name?", 3000)) {
            std::string paste;
            const std::string words = "the quick brown fox jumps over the lazy dog ";
            while (paste.size() < static_cast<std::size_t>(settings.paste_kib) * 1024) paste += words;
            paste.resize(static_cast<std::size_t>(settings.paste_kib) * 1024);
            Clock::time_point pasted = Clock::now();
            Type(child, paste);
            Type(child, "\r");
            took = Elapsed(Wait_Hang_Up(child, 600000), pasted);
        }
    }
    Record(Key(VORLIX, recorded ? "paste recorded ms" : "paste ms"), took);
    Finish(child);
    // A child's peak resident size counts this program's pages it was
    // forked with: the output of the paste is given back before the next.
    child.output = std::string();
    malloc_trim(0);
}

std::string submenu_script;

// The menu of the submenu figure: its first item opens a window of ten
// items over it.
std::string Submenu_Script() {
    std::string text = "%Main menu\nTools\n %Tool box\n";
    for (int item = 2; item <= 10; ++item) text += Item_Title(item) + "\n true\n";
    text += "%Tool box\n";
    for (int item = 1; item <= 10; ++item) text += "Tool " + std::to_string(item) + "\n true\n";
    return text;
}

// A build of Vorlix on the ten-item menu and the submenu: the first
// frame, one Down, and the bytes of opening the submenu. name keys the
// figures.
void Build_Round(const std::string& program, const std::string& name) {
    Child child = Spawn({program, ten_item_script}, Vorlix_Environment());
    auto frame = Wait_Settled(child, 0, Item_Title(10));
    Record_First_Frame(name + " first frame", frame, child);
    Record(name + " first frame bytes", frame ? std::optional<double>(child.output.size()) : std::nullopt);
    if (frame) {
        std::size_t before = child.output.size();
        Type(child, Down_Key(child));
        auto moved = Wait_Settled(child, before, "", 2000);
        Record(name + " down bytes", moved ? std::optional<double>(child.output.size() - before) : std::nullopt);
    }
    Finish(child);
    Record(name + " peak kB", frame && child.peak_kilobytes > 0 ? std::optional<double>(child.peak_kilobytes)
                                                                : std::nullopt);
    child = Spawn({program, submenu_script}, Vorlix_Environment());
    frame = Wait_Settled(child, 0, Item_Title(10));
    std::optional<double> bytes;
    if (frame) {
        std::size_t before = child.output.size();
        Type(child, "\r");
        // Only the cells that change are sent, so the titles need not come
        // whole: the window is open when the output goes quiet.
        if (Wait_Settled(child, before, "", 2000)) bytes = child.output.size() - before;
    }
    Record(name + " submenu bytes", bytes);
    Finish(child);
}

// Vorlix on a larger script: the first menu shown, and the peak size.
void Script_Round(const std::string& script, const std::string& name) {
    Child child = Start(VORLIX, script);
    auto frame = Wait_Settled(child, 0, Last_Item_Of(script));
    Record_First_Frame(Key(VORLIX, name + " first frame"), frame, child);
    Finish(child);
    Record(Key(VORLIX, name + " peak kB"),
           frame && child.peak_kilobytes > 0 ? std::optional<double>(child.peak_kilobytes) : std::nullopt);
}

std::size_t Count_Of(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

std::string handoff_script;

// The menu of the hand-off: Tools opens a submenu whose first item runs
// `true`; after the launcher ran it the menu is back with both windows.
std::string Handoff_Script() {
    std::string text = "%Main menu\nTools\n %Tool box\n";
    for (int item = 2; item <= 10; ++item) text += Item_Title(item) + "\n true\n";
    text += "%Tool box\nRun true\n true\nOther\n true\n";
    return text;
}

void Handoff_Round() {
    // The launcher's system directory is the bench's own: a vxrun.conf of
    // the host (VXPAUSE=always) changes nothing here.
    std::map<std::string, std::string> environment = {{"VORLIX", settings.vorlix},
                                                      {"VXSYSDIR", work_directory.string()}};
    Child child = Spawn({"sh", settings.vxrun, handoff_script}, environment);
    auto frame = Wait_Settled(child, 0, Item_Title(10));
    std::optional<double> round_trip;
    if (frame) {
        std::size_t before = child.output.size();
        Type(child, "\r");
        auto opened = Wait_Settled(child, before, "Run true", 3000);
        if (opened) {
            const std::string enter_alternate = "\033[?1049h";
            std::size_t starts = Count_Of(child.output, enter_alternate);
            before = child.output.size();
            Clock::time_point pressed = Clock::now();
            Type(child, "\r");
            // Back when the program has started again and drawn the
            // submenu once more.
            const Clock::time_point deadline = pressed + std::chrono::seconds(10);
            std::size_t restart = std::string::npos;
            while (Clock::now() < deadline && !child.hung_up) {
                if (Count_Of(child.output, enter_alternate) > starts) {
                    restart = child.output.find(enter_alternate, before);
                    break;
                }
                Pump({&child}, 5);
            }
            if (restart != std::string::npos) round_trip = Elapsed(Wait_Settled(child, restart, "Run true"), pressed);
        }
    }
    Record(Key(VORLIX, "handoff ms"), round_trip);
    Finish(child);
}

// All three programs idle side by side on the first frame, for the idle
// window: processor time and wake-ups, from /proc before and after.
void Idle_Round() {
    Child children[PROGRAMS];
    bool shown[PROGRAMS] = {};
    for (int program = 0; program < PROGRAMS; ++program) {
        children[program] = Start(static_cast<Program>(program), ten_item_script);
        shown[program] = Wait_Settled(children[program], 0, Item_Title(10)).has_value();
    }
    Process_Sample before[PROGRAMS];
    std::size_t written[PROGRAMS];
    for (int program = 0; program < PROGRAMS; ++program) {
        before[program] = Sample(children[program].pid);
        written[program] = children[program].output.size();
    }
    const Clock::time_point end = Clock::now() + std::chrono::seconds(settings.idle_seconds);
    std::vector<Child*> all = {&children[0], &children[1], &children[2]};
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) Pump(all, Since(now, end) + 1);
    for (int program = 0; program < PROGRAMS; ++program) {
        Process_Sample after = Sample(children[program].pid);
        Program which = static_cast<Program>(program);
        bool alive = shown[program] && !children[program].hung_up;
        auto value = [alive](double figure) { return alive ? std::optional<double>(figure) : std::nullopt; };
        Record(Key(which, "idle ticks"), value(after.ticks - before[program].ticks));
        Record(Key(which, "idle cpu us"), value(after.run_microseconds - before[program].run_microseconds));
        Record(Key(which, "idle wakeups"), value(after.voluntary - before[program].voluntary));
        Record(Key(which, "idle bytes"), value(children[program].output.size() - written[program]));
    }
    for (Child& child : children) Finish(child);
}

// One run of the loading benchmark: its lines per second and its cost per
// line against the smallest script, by size.
void Loading_Round() {
    if (settings.load_bench.empty()) return;
    std::FILE* pipe = popen(settings.load_bench.c_str(), "r");
    if (!pipe) return;
    char line[512];
    bool any = false;
    while (std::fgets(line, sizeof line, pipe)) {
        long lines = 0;
        double parse_rate = 0, read_rate = 0, ratio = 0, cost = 0;
        if (std::sscanf(line, "%ld %lf %lf %lfx %lfx", &lines, &parse_rate, &read_rate, &ratio, &cost) != 5) continue;
        std::string size = std::to_string(lines);
        Record(Key(VORLIX, "load " + size + " lines/s"), parse_rate);
        Record(Key(VORLIX, "read " + size + " lines/s"), read_rate);
        Record(Key(VORLIX, "load " + size + " cost vs 10k"), cost);
        // The check of the same script, in seconds and against its loading.
        double old_rate = 0, old_ratio = 0, utf8_rate = 0, check_seconds = 0, check_ratio = 0;
        if (std::sscanf(line, "%*d %*f %*f %*fx %*fx %lf %lfx %lf %lf %lfx", &old_rate, &old_ratio,
                        &utf8_rate, &check_seconds, &check_ratio) == 5) {
            Record(Key(VORLIX, "check " + size + " s"), check_seconds);
            Record(Key(VORLIX, "check " + size + " vs load"), check_ratio);
        }
        any = true;
    }
    int status = pclose(pipe);
    if (!any || status != 0) Record(Key(VORLIX, "load 100000 lines/s"), std::nullopt);
}

// ---------------------------------------------------------------- report

std::string Format(std::optional<double> value, int decimals = 1) {
    if (!value) return "failed";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, *value);
    return text;
}

std::string Ratio(std::optional<double> ours, std::optional<double> theirs) {
    if (!ours || !theirs || *theirs == 0) return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%.2fx", *ours / *theirs);
    return text;
}

// No target: an empty cell; a target whose figures are missing: "?".
std::string Verdict(const std::string& target, std::optional<bool> met) {
    if (target.empty()) return "";
    if (!met) return "?";
    return *met ? "met" : "**missed**";
}

std::optional<double> Of(Program program, const std::string& figure) { return Median(Key(program, figure)); }

std::optional<double> Smaller(std::optional<double> a, std::optional<double> b) {
    if (!a) return b;
    if (!b) return a;
    return std::min(*a, *b);
}

template <typename Test>
std::optional<bool> When(std::optional<double> a, std::optional<double> b, Test test) {
    if (!a || !b) return std::nullopt;
    return test(*a, *b);
}

// A ratio taken round by round: "median (smallest-largest)".
std::string Spread_Text(std::optional<Spread> spread) {
    if (!spread) return "-";
    char text[96];
    std::snprintf(text, sizeof text, "%.2fx (%.2f-%.2f)", spread->median, spread->low, spread->high);
    return text;
}

// Whether the median of a ratio taken round by round is at most `limit`.
std::optional<bool> At_Most(std::optional<Spread> spread, double limit) {
    if (!spread) return std::nullopt;
    return spread->median <= limit;
}

// A figure of all three programs, and of the floor where it has one; the
// ratios round by round.
void Peer_Row(const std::string& figure, const std::string& key, int decimals, const std::string& target = "",
              std::optional<bool> met = std::nullopt) {
    std::optional<double> ours = Of(VORLIX, key);
    std::optional<double> floor = Median("floor " + key);
    const std::string vorlix_key = Key(VORLIX, key);
    std::printf("| %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", figure.c_str(),
                Format(ours, decimals).c_str(), Format(Of(DIALOG, key), decimals).c_str(),
                Format(Of(WHIPTAIL, key), decimals).c_str(), floor ? Format(floor, decimals).c_str() : "-",
                Spread_Text(Round_Ratios(vorlix_key, Key(DIALOG, key))).c_str(),
                Spread_Text(Round_Ratios(vorlix_key, Key(WHIPTAIL, key))).c_str(),
                Spread_Text(Round_Ratios(vorlix_key, "floor " + key)).c_str(), target.c_str(),
                Verdict(target, met).c_str());
}

// A figure of Vorlix beside the one it is held against, the ratio taken
// round by round; the target is on its median.
void Round_Row(const std::string& figure, const std::string& key, const std::string& reference_name,
               const std::string& reference_key, int decimals, const std::string& target = "",
               double limit = 0) {
    std::optional<Spread> spread = Round_Ratios(key, reference_key);
    std::printf("| %s | %s | %s: %s | %s | %s | %s |\n", figure.c_str(), Format(Median(key), decimals).c_str(),
                reference_name.c_str(), Format(Median(reference_key), decimals).c_str(),
                Spread_Text(spread).c_str(), target.c_str(), Verdict(target, At_Most(spread, limit)).c_str());
}

// A figure of Vorlix alone, beside the figure it is held against.
void Own_Row(const std::string& figure, std::optional<double> ours, const std::string& reference_name,
             std::optional<double> reference, int decimals, const std::string& target = "",
             std::optional<bool> met = std::nullopt) {
    std::printf("| %s | %s | %s: %s | %s | %s | %s |\n", figure.c_str(), Format(ours, decimals).c_str(),
                reference_name.c_str(), Format(reference, decimals).c_str(), Ratio(ours, reference).c_str(),
                target.c_str(), Verdict(target, met).c_str());
}

// ---------------------------------------------------------------- resize

// The terminal grows from 80 x 25 to 100 x 30 under the ten-item menu: the
// time from the new size (the kernel's SIGWINCH) to the last byte of the
// redraw, its bytes, and whether the program laid its screen out again or
// only painted the old layout on the larger screen. That is told by where
// "Item 1" stands on a terminal (libvterm) that reads everything the
// program wrote, resized at the same moment: a centred menu moves.
constexpr int grown_columns = 100;
constexpr int grown_rows = 30;

struct Text_Place {
    int column = -1;
    int row = -1;
    bool operator==(const Text_Place&) const = default;
};

// Where the text stands after the output, of which the part before
// resized_at came while the terminal had its first size.
Text_Place Place_Of(const std::string& output, std::size_t resized_at, const std::string& text) {
    VTerm* vt = vterm_new(screen_rows, screen_columns);
    vterm_set_utf8(vt, 1);
    VTermScreen* vt_screen = vterm_obtain_screen(vt);
    vterm_screen_enable_altscreen(vt_screen, 1);
    vterm_screen_reset(vt_screen, 1);
    resized_at = std::min(resized_at, output.size());
    vterm_input_write(vt, output.data(), resized_at);
    vterm_set_size(vt, grown_rows, grown_columns);
    vterm_input_write(vt, output.data() + resized_at, output.size() - resized_at);
    Text_Place place;
    for (int row = 0; row < grown_rows && place.row < 0; ++row) {
        std::string line;
        for (int column = 0; column < grown_columns; ++column) {
            VTermScreenCell cell{};
            vterm_screen_get_cell(vt_screen, {row, column}, &cell);
            line.push_back(cell.chars[0] > 0 && cell.chars[0] < 0x80 ? static_cast<char>(cell.chars[0]) : '.');
        }
        std::size_t at = line.find(text);
        if (at != std::string::npos) place = {static_cast<int>(at), row};
    }
    vterm_free(vt);
    return place;
}

void Resize_Round(Program program) {
    Child child = Start(program, ten_item_script);
    auto frame = Wait_Settled(child, 0, Item_Title(10));
    std::optional<double> first, redraw, bytes, laid_out;
    if (frame) {
        const std::size_t before = child.output.size();
        const Text_Place first_place = Place_Of(child.output, before, Item_Title(1));
        winsize size{};
        size.ws_row = grown_rows;
        size.ws_col = grown_columns;
        Clock::time_point resized = Clock::now();
        ioctl(child.master, TIOCSWINSZ, &size);
        // The first answer, then the rest until the output goes quiet.
        const Clock::time_point deadline = resized + std::chrono::seconds(2);
        while (child.output.size() == before && !child.hung_up && Clock::now() < deadline) Pump({&child}, 1);
        if (child.output.size() > before) first = Since(resized, child.last_byte);
        auto settled = Wait_Settled(child, before, "", 2000);
        redraw = Elapsed(settled, resized);
        if (settled) {
            bytes = child.output.size() - before;
            laid_out = Place_Of(child.output, before, Item_Title(1)) == first_place ? 0 : 1;
        }
    }
    Record(Key(program, "resize first byte ms"), first);
    Record(Key(program, "resize ms"), redraw);
    Record(Key(program, "resize bytes"), bytes);
    Record(Key(program, "resize laid out"), laid_out);
    Finish(child);
}

// The rows of the peer table: the redraw against the quickest peer that
// really lays its screen out again (a peer that only repaints does less).
void Resize_Rows() {
    Peer_Row("resize to 100 x 30: lays the screen out again (1 yes, 0 repaints the old layout)",
             "resize laid out", 0);
    std::optional<double> yardstick;
    for (Program peer : {DIALOG, WHIPTAIL})
        if (Of(peer, "resize laid out").value_or(0) >= 0.5) yardstick = Smaller(yardstick, Of(peer, "resize ms"));
    auto ours = Of(VORLIX, "resize ms");
    Peer_Row("resize to 100 x 30: to the first byte of the redraw (ms)", "resize first byte ms", 2);
    Peer_Row("resize to 100 x 30: to the last byte of the redraw (ms)", "resize ms", 2,
             "<= the quickest peer that lays out again",
             When(ours, yardstick, [](double a, double b) { return a <= b; }));
    Peer_Row("resize to 100 x 30: redraw (bytes)", "resize bytes", 0);
}

void Report() {
    const std::string idle = " in " + std::to_string(settings.idle_seconds) + " s idle";

    std::printf("Against the peers, in the same run (ratios: median of the rounds' own ratios, and their "
                "range):\n\n");
    std::printf("| figure | Vorlix | dialog | whiptail | floor | Vorlix/dialog | Vorlix/whiptail | Vorlix/floor | "
                "target | verdict |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---|---|\n");
    Peer_Row("first frame, 10 items, exec to last byte (ms)", "first frame exec ms", 2, "<= 0.40 x dialog",
             At_Most(Round_Ratios(Key(VORLIX, "first frame exec ms"), Key(DIALOG, "first frame exec ms")), 0.40));
    Peer_Row("first frame, 10 items, from before the fork (ms)", "first frame ms", 2, "<= 0.50 x dialog",
             At_Most(Round_Ratios(Key(VORLIX, "first frame ms"), Key(DIALOG, "first frame ms")), 0.50));
    Peer_Row("first frame, 10 items (bytes)", "first frame bytes", 0);
    auto down_bytes = Of(VORLIX, "down bytes");
    auto best_bytes = Smaller(Of(DIALOG, "down bytes"), Of(WHIPTAIL, "down bytes"));
    Peer_Row("Down arrow (bytes)", "down bytes", 0, "< the better peer",
             When(down_bytes, best_bytes, [](double a, double b) { return a < b; }));
    auto down = Of(VORLIX, "down ms");
    auto best_down = Smaller(Of(DIALOG, "down ms"), Of(WHIPTAIL, "down ms"));
    Peer_Row("Down arrow, key to last byte (ms)", "down ms", 2, "<= the better peer",
             When(down, best_down, [](double a, double b) { return a <= b; }));
    auto escape = Of(VORLIX, "escape ms");
    Peer_Row("Escape: to the exit question (Vorlix), to the end (peers) (ms)", "escape ms", 1, "< 50 ms",
             When(escape, escape, [](double a, double) { return a < 50; }));
    auto ticks = Of(VORLIX, "idle ticks");
    Peer_Row("processor time" + idle + " (clock ticks, utime+stime)", "idle ticks", 0, "0",
             When(ticks, ticks, [](double a, double) { return a == 0; }));
    Peer_Row("processor time" + idle + " (us on a processor, schedstat)", "idle cpu us", 0);
    auto wakeups = Largest(Key(VORLIX, "idle wakeups"));
    Peer_Row("wake-ups" + idle + " (voluntary switches)", "idle wakeups", 0,
             "<= 1 a minute: largest round <= 1", When(wakeups, wakeups, [](double a, double) { return a <= 1; }));
    Peer_Row("bytes written" + idle, "idle bytes", 0);
    Resize_Rows();
    auto peak = Of(VORLIX, "peak kB");
    auto dialog_peak = Of(DIALOG, "peak kB");
    Peer_Row("peak resident size, 10 items (kB)", "peak kB", 0, "<= dialog",
             When(peak, dialog_peak, [](double a, double b) { return a <= b; }));

    std::printf("\nVorlix against its own reference figures:\n\n");
    std::printf("| figure | Vorlix | reference | ratio | target | verdict |\n");
    std::printf("|---|---:|---:|---:|---|---|\n");
    Round_Row("first frame, 500 menus / 8 000 items, exec to last byte (ms)", Key(VORLIX, "large first frame exec ms"),
              "10 items", Key(VORLIX, "first frame exec ms"), 2, "<= 1.4 x 10 items", 1.4);
    Round_Row("first frame, 500 menus / 8 000 items, from before the fork (ms)", Key(VORLIX, "large first frame ms"),
              "10 items", Key(VORLIX, "first frame ms"), 2, "<= 1.4 x 10 items", 1.4);
    Round_Row("first frame, 100 000-line script, from before the fork (ms)", Key(VORLIX, "lines first frame ms"),
              "10 items", Key(VORLIX, "first frame ms"), 2);
    Round_Row("hand-off round trip through vxrun, Enter to the menu back (ms)", Key(VORLIX, "handoff ms"),
              "dialog's first frame from before the fork", Key(DIALOG, "first frame ms"), 2,
              "<= 1.6 x dialog's first frame", 1.6);
    Round_Row("the same against dialog's first frame from exec (ms)", Key(VORLIX, "handoff ms"),
              "dialog's first frame from exec", Key(DIALOG, "first frame exec ms"), 2);
    const std::string paste = std::to_string(settings.paste_kib) + " KiB";
    Round_Row("a paste of " + paste + " into an entry dialog, VX_RECORD set (ms)", Key(VORLIX, "paste recorded ms"),
              "not recorded", Key(VORLIX, "paste ms"), 1, "<= 2 x not recorded", 2.0);
    const struct {
        const char* key;
        const char* shown;
    } sizes[] = {{"1000", "1 000"}, {"10000", "10 000"}, {"100000", "100 000"}, {"1000000", "1 000 000"}};
    for (const auto& size : sizes) {
        auto rate = Of(VORLIX, std::string("load ") + size.key + " lines/s");
        auto read_rate = Of(VORLIX, std::string("read ") + size.key + " lines/s");
        auto per_line = [](std::optional<double> lines_per_second) -> std::optional<double> {
            if (!lines_per_second || *lines_per_second <= 0) return std::nullopt;
            return 1e9 / *lines_per_second;
        };
        auto cost = per_line(rate);
        Own_Row(std::string("loading, ") + size.shown + " lines, no screen, tree included (ns a line)", cost,
                "line reader alone", per_line(read_rate), 1, "<= 30 ns a line",
                When(cost, cost, [](double a, double) { return a <= 30; }));
    }
    auto growth = Of(VORLIX, "load 1000000 cost vs 10k");
    Own_Row("loading, time per line at 1 000 000 lines against 10 000", growth, "at 100 000",
            Of(VORLIX, "load 100000 cost vs 10k"), 2, "linear: <= 1.5",
            When(growth, growth, [](double a, double) { return a <= 1.5; }));
    auto check_ratio = Of(VORLIX, "check 1000000 vs load");
    auto load_rate = Of(VORLIX, "load 1000000 lines/s");
    std::optional<double> load_seconds;
    if (load_rate && *load_rate > 0) load_seconds = 1e6 / *load_rate;
    Own_Row("vorlix --check, 1 000 000 lines, no screen (s)", Of(VORLIX, "check 1000000 s"), "loading them",
            load_seconds, 3, "<= 2 x loading",
            When(check_ratio, check_ratio, [](double a, double) { return a <= 2; }));
    auto lines_peak = Of(VORLIX, "lines peak kB");
    Own_Row("peak resident size, 100 000-line script (kB)", lines_peak, "10 items", peak, 0);
    std::optional<double> extra;
    if (lines_peak && peak) extra = *lines_peak - *peak;
    double allowance = 3.0 * static_cast<double>(lines_script_bytes) / 1024;
    Own_Row("the same, above the 10-item menu (kB)", extra, "3 x the script", allowance, 0, "<= 3 x the script",
            When(extra, extra, [allowance](double a, double) { return a <= allowance; }));
    Own_Row("peak resident size, 500 menus / 8 000 items (kB)", Of(VORLIX, "large peak kB"), "10 items", peak, 0);

    std::printf("\nThis build against other builds of Vorlix, in the same run:\n\n");
    std::printf("| figure | this build |");
    for (const auto& [name, path] : settings.references) std::printf(" %s | ratio |", name.c_str());
    std::printf(" target | verdict |\n|---|---:|");
    for (std::size_t i = 0; i < settings.references.size(); ++i) std::printf("---:|---:|");
    std::printf("---|---|\n");
    const struct {
        const char* figure;
        const char* key;
        int decimals;
    } build_figures[] = {{"first frame, 10 items (ms)", "first frame ms", 2},
                         {"first frame, 10 items, exec to last byte (ms)", "first frame exec ms", 2},
                         {"first frame, 10 items (bytes)", "first frame bytes", 0},
                         {"peak resident size, 10 items (kB)", "peak kB", 0},
                         {"Down arrow (bytes)", "down bytes", 0},
                         {"opening a submenu of 10 items (bytes)", "submenu bytes", 0}};
    for (const auto& row : build_figures) {
        const std::string our_key = std::string("this build ") + row.key;
        auto ours = Median(our_key);
        std::printf("| %s | %s |", row.figure, Format(ours, row.decimals).c_str());
        for (const auto& [name, path] : settings.references) {
            auto theirs = Median(name + " " + row.key);
            std::printf(" %s | %s |", Format(theirs, row.decimals).c_str(),
                        Spread_Text(Round_Ratios(our_key, name + " " + row.key)).c_str());
        }
        // The submenu is held against the first reference: the tree before.
        bool submenu = std::strcmp(row.key, "submenu bytes") == 0;
        std::optional<bool> met;
        if (submenu && !settings.references.empty())
            met = When(ours, Median(settings.references[0].first + " " + row.key),
                       [](double a, double b) { return a <= b * 2 / 3; });
        const std::string target = submenu ? "<= 2/3 of the first" : "";
        std::printf(" %s | %s |\n", target.c_str(), Verdict(target, met).c_str());
    }

    std::printf("\nMedians of %d rounds (idle: %d rounds of %d s, the three programs side by side); "
                "the 100 000-line script has %ju bytes. Failed measurements:",
                settings.runs, settings.runs, settings.idle_seconds, lines_script_bytes);
    bool any = false;
    for (const auto& [name, samples] : figures)
        if (samples.failures > 0) {
            std::printf(" %s (%d)", name.c_str(), samples.failures);
            any = true;
        }
    std::printf("%s.\n", any ? "" : " none");
}

std::string Read_First_Line(const std::string& command) {
    std::string line;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        if (std::fgets(buffer, sizeof buffer, pipe)) line = buffer;
        pclose(pipe);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

void Machine_Report() {
    std::string model = Read_First_Line("grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'");
    std::string memory = Read_First_Line("grep -m1 '^MemTotal' /proc/meminfo | awk '{printf \"%.1f GiB\", $2/1048576}'");
    utsname name{};
    uname(&name);
    std::time_t now = std::time(nullptr);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M %Z", std::localtime(&now));
    std::printf("Machine: %ld processors, %s, %s memory, Linux %s; %s\n", sysconf(_SC_NPROCESSORS_ONLN),
                model.c_str(), memory.c_str(), name.release, date);
    std::printf("Peers: %s; %s\n\n", Read_First_Line("dialog --version 2>&1").c_str(),
                Read_First_Line("whiptail --version 2>&1").c_str());
}

bool Parse_Arguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc) return false;
        std::string value = argv[++i];
        if (option == "--vorlix")
            settings.vorlix = value;
        else if (option == "--vxrun")
            settings.vxrun = value;
        else if (option == "--load-bench")
            settings.load_bench = value;
        else if (option == "--floor")
            settings.floor = value;
        else if (option == "--paste")
            settings.paste_kib = std::max(1, std::atoi(value.c_str()));
        else if (option == "--runs")
            settings.runs = std::max(1, std::atoi(value.c_str()));
        else if (option == "--idle")
            settings.idle_seconds = std::max(1, std::atoi(value.c_str()));
        else if (option == "--quiet")
            settings.quiet_ms = std::max(1, std::atoi(value.c_str()));
        else if (option == "--reference" && value.find('=') != std::string::npos)
            settings.references.emplace_back(value.substr(0, value.find('=')),
                                             std::filesystem::absolute(value.substr(value.find('=') + 1)).string());
        else
            return false;
    }
    return !settings.vorlix.empty() && !settings.vxrun.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (!Parse_Arguments(argc, argv)) {
        std::fprintf(stderr,
                     "usage: vorlix_pty_bench --vorlix PATH --vxrun PATH [--load-bench PATH] [--floor PATH] "
                     "[--runs N] [--idle SECONDS] [--quiet MS] [--paste KIB] [--reference NAME=PATH]...\n");
        return 2;
    }
    settings.vorlix = std::filesystem::absolute(settings.vorlix).string();
    settings.vxrun = std::filesystem::absolute(settings.vxrun).string();
    signal(SIGPIPE, SIG_IGN);
    Share_Exec_Clock();
    char pattern[] = "/tmp/vxbench.XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    work_directory = pattern;
    ten_item_script = Write_File("ten.mnu", Ten_Item_Script());
    large_script = Write_File("large.mnu", Large_Script());
    lines_script = Write_File("lines.mnu", Lines_Script(100000));
    lines_script_bytes = std::filesystem::file_size(lines_script);
    handoff_script = Write_File("handoff.mnu", Handoff_Script());
    submenu_script = Write_File("submenu.mnu", Submenu_Script());
    entry_script = Write_File("entry.mnu", "%Main menu\nGreet\n #ask NAME,Your name?\n echo %NAME%\n");

    Machine_Report();
    for (int round = 0; round < settings.runs; ++round) {
        std::fprintf(stderr, "round %d of %d\n", round + 1, settings.runs);
        current_round = round;
        // A B A B: the order turns round every other round; the floor
        // takes its turn first or last.
        Program order[PROGRAMS] = {VORLIX, DIALOG, WHIPTAIL};
        if (round % 2) std::reverse(order, order + PROGRAMS);
        if (round % 2) Floor_Round();
        for (Program program : order) Menu_Round(program);
        if (round % 2 == 0) Floor_Round();
        for (Program program : order) Resize_Round(program);
        // The builds take turns as the programs do: one after the other,
        // then the other way round.
        std::vector<std::pair<std::string, std::string>> builds = {{"this build", settings.vorlix}};
        for (const auto& [name, path] : settings.references) builds.emplace_back(name, path);
        if (round % 2) std::reverse(builds.begin(), builds.end());
        for (const auto& [name, path] : builds) Build_Round(path, name);
        Script_Round(large_script, "large");
        Script_Round(lines_script, "lines");
        Handoff_Round();
        Paste_Round(round % 2 == 0);
        Paste_Round(round % 2 != 0);
        Loading_Round();
    }
    for (int round = 0; round < settings.runs; ++round) {
        std::fprintf(stderr, "idle round %d of %d\n", round + 1, settings.runs);
        current_round = round;
        Idle_Round();
    }
    Report();
    std::filesystem::remove_all(work_directory);
    return 0;
}
