// Bad input against the real program under the replay device: empty,
// NUL-filled, garbage, overlong and huge files, numbers of 50 digits,
// includes that loop or are missing, deep conditionals, long chains of
// menus, a t the program cannot use, a hand-off batch file of garbage and
// screens of odd sizes. Every run must end by itself within 10 s with a
// clear report or a working screen, one of the documented exit codes, a
// modest peak of memory and nothing from a sanitizer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int time_limit_seconds = 10;
// Far below the 200 MB of the largest input, with room for the sanitizers.
constexpr long memory_limit_kb = 96 * 1024;
const char absent[] = "<absent>";

// A working directory of the run's own, removed afterwards.
class Scratch {
public:
    Scratch() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/vorlix-badinput.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (mkdtemp(name.data())) path = name.data();
    }
    ~Scratch() {
        std::error_code ignored;
        if (!path.empty()) fs::remove_all(path, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string File(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

std::string Read_Bytes(const std::string& name) {
    std::ifstream file(name, std::ios::binary);
    if (!file) return absent;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void Write_Bytes(const std::string& name, const std::string& bytes) {
    fs::create_directories(fs::path(name).parent_path());
    std::ofstream file(name, std::ios::binary);
    file << bytes;
}

// One bad input: the files of the run, its command line and t, the replay,
// and what must come out.
struct Bad_Input {
    std::string name{};
    std::vector<std::pair<std::string, std::string>> files{};   // name, bytes
    std::vector<std::pair<std::string, off_t>> sparse_files{};  // name, size: holes only
    std::vector<std::string> args = {"menu.mnu"};
    std::string t = "MENU.TMP";
    std::string replay{};  // the replay file; no input lines: the run ends at the first wait
    int exit_code = 124;
    std::string report{};                                            // standard error, exactly
    std::vector<std::string> on_screen{};                            // texts a dump shows
    std::vector<std::pair<std::string, std::string>> files_after{};  // exact bytes, or absent
};

struct Run_Result {
    bool ended = false;  // by itself, before the time limit
    int exit_code = -1;
    int signal = 0;
    std::string errors;  // standard error
    std::string output;  // the replay output
    long peak_memory_kb = 0;
};

std::vector<std::string> Environment_Of(const Scratch& scratch, const Bad_Input& input) {
    std::vector<std::string> entries = {"PATH=/usr/bin:/bin", "HOME=" + scratch.path,
                                        "VX_REPLAY=" + scratch.File("input.replay"),
                                        "VX_REPLAY_OUT=" + scratch.File("replay.out"), "t=" + input.t};
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        if (text.rfind("ASAN_", 0) == 0 || text.rfind("UBSAN_", 0) == 0 || text.rfind("LSAN_", 0) == 0)
            entries.push_back(text);
    }
    return entries;
}

// Runs the program in the scratch directory; kills it at the time limit.
Run_Result Run_Program(const Scratch& scratch, const Bad_Input& input) {
    std::vector<std::string> words = {VX_PROGRAM};
    words.insert(words.end(), input.args.begin(), input.args.end());
    std::vector<std::string> environment = Environment_Of(scratch, input);
    std::vector<char*> argv, envp;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string errors_name = scratch.File("stderr.out");

    pid_t child = fork();
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        int err = open(errors_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(scratch.path.c_str()) != 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    Run_Result result;
    if (child < 0) return result;
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
    for (;;) {
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) {
            result.ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    result.peak_memory_kb = usage.ru_maxrss;
    result.errors = Read_Bytes(errors_name);
    result.output = Read_Bytes(scratch.File("replay.out"));
    return result;
}

// The characters of every dump of the replay output, without the
// attributes.
std::string Screens(const std::string& output) {
    std::string screens;
    for (std::size_t start = output.find("--- screen "); start != std::string::npos;
         start = output.find("--- screen ", start + 1)) {
        std::size_t end = output.find("--- attributes", start);
        screens += output.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    return screens;
}

// ---------------------------------------------------------------- inputs

std::string Repeat(const std::string& text, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) all += text;
    return all;
}

// Bytes of every value, the same on every run.
std::string Garbage(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, 0);
    for (char& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 23);
    }
    return bytes;
}

std::string Fatal_Report(const std::string& text, const std::string& file = "", int line = 0) {
    std::string report = "Vorlix v1.73\n\n" + text;
    if (!file.empty()) report += "\n  file - " + file;
    if (line) report += "\n  line - " + std::to_string(line);
    return report + "\n\n";
}

const std::string small_menu = "%Main\nRun\n echo run\nOther\n echo other\n";
const std::string header_line = "@REM   Temporary file for Vorlix :";

// A chain of menus, each item opening the next.
std::string Chain_Of_Menus(int count) {
    std::string script;
    for (int i = 0; i < count; ++i) {
        script += "%M" + std::to_string(i) + "\nNext\n";
        script += i + 1 < count ? " %M" + std::to_string(i + 1) + "\n" : " echo last\n";
    }
    return script;
}

std::vector<Bad_Input> Bad_Inputs() {
    std::vector<Bad_Input> inputs;
    const std::string missing_menu = Fatal_Report("Unable to display menu script.");

    // Scripts that hold no menu at all.
    inputs.push_back(
        {.name = "EmptyScript", .files = {{"menu.mnu", ""}}, .exit_code = 1, .report = missing_menu});
    inputs.push_back({.name = "ScriptOfNulBytes",
                      .files = {{"menu.mnu", std::string(100000, '\0')}},
                      .exit_code = 1,
                      .report = missing_menu});
    inputs.push_back({.name = "ScriptOfNulLines",
                      .files = {{"menu.mnu", Repeat(std::string(50, '\0') + "\n", 2000)}},
                      .exit_code = 1,
                      .report = missing_menu});
    inputs.push_back({.name = "HugeSparseScript",
                      .sparse_files = {{"menu.mnu", 200 << 20}},
                      .exit_code = 1,
                      .report = missing_menu});

    // Empty files to include and to show as the backdrop change nothing.
    inputs.push_back({.name = "EmptyIncludeAndBackdrop",
                      .files = {{"menu.mnu", "#include=empty\n#backdrop file=empty.txt\n" + small_menu},
                                {"empty.mnu", ""},
                                {"empty.txt", ""}},
                      .on_screen = {"\u2551 Run   \u2551"}});

    // Garbage is taken for item titles before any menu.
    inputs.push_back({.name = "BinaryGarbageScript",
                      .files = {{"menu.mnu", "\x81" + Garbage(65536, 7)}},
                      .exit_code = 1,
                      .report = Fatal_Report("Unexpected menu structure.", "menu.mnu", 1)});
    inputs.push_back({.name = "GarbageAfterAMenu",
                      .files = {{"menu.mnu", small_menu + "#" + Garbage(4096, 11)}},
                      .exit_code = 1,
                      .report = Fatal_Report("Syntax Error.", "menu.mnu", 6)});

    // Lines of 100 000 characters keep their first 140 (139 for an item
    // line): the header shows what fits, the item hands off its 139.
    inputs.push_back(
        {.name = "LinesOf100000Characters",
         .files = {{"menu.mnu", "#header message=" + std::string(100000, 'h') + "\n%" +
                                    std::string(100000, 'M') + "\n" + "Run\n " + std::string(100000, 'y') +
                                    "\n"}},
         .replay = "screen 160 25\ndump\nkey Enter\n",
         .exit_code = 0,
         .on_screen = {"\u2502 " + std::string(100, 'h'), "\u2551 " + std::string(139, 'M') + " \u2551"},
         .files_after = {{"MENU.BAT", header_line + "AJ\r\n" + std::string(139, 'y') + "\r\n"}}});

    // Numbers of 50 digits: the last three digits count.
    inputs.push_back(
        {.name = "FiftyDigitPlacement",
         .files = {{"menu.mnu",
                    "%Main," + std::string(47, '7') + "010," + std::string(47, '3') + "004\nRun\n echo\n"}},
         .exit_code = 124,
         .on_screen = {"\u2518\n" + Repeat("\u2591", 80) + "\n" + Repeat("\u2591", 10) + "\u2554"}});
    inputs.push_back({.name = "FiftyDigitNumberAbove255",
                      .files = {{"menu.mnu", "%Main\nRun\n echo\n#timer " + std::string(50, '9') + "\n"}},
                      .exit_code = 1,
                      .report = Fatal_Report("Illegal or Missing Value.", "menu.mnu", 4)});

    // Includes.
    inputs.push_back({.name = "ScriptIncludesItself",
                      .files = {{"menu.mnu", small_menu + "#include=menu.mnu\n"}},
                      .exit_code = 1,
                      .report = Fatal_Report("Unable to open file.", "menu.mnu")});
    inputs.push_back(
        {.name = "IncludesLoopThroughAnotherFile",
         .files = {{"menu.mnu", small_menu + "#include=other\n"}, {"other.mnu", "#include=menu\n"}},
         .exit_code = 1,
         .report = Fatal_Report("Unable to open file.", "menu.mnu")});
    inputs.push_back({.name = "MissingInclude",
                      .files = {{"menu.mnu", small_menu + "#include=nowhere.mnu\n"}},
                      .exit_code = 1,
                      .report = Fatal_Report("Unable to open file.", "nowhere.mnu")});
    inputs.push_back({.name = "HugeSparseInclude",
                      .files = {{"menu.mnu", small_menu + "#include=big.mnu\n"}},
                      .sparse_files = {{"big.mnu", 200 << 20}},
                      .exit_code = 124,
                      .on_screen = {"Main"}});

    // Conditionals 1 000 deep: loaded when they hold; in a section that is
    // skipped, a depth past what the counter holds is a syntax error.
    inputs.push_back(
        {.name = "ConditionalsNested1000Deep",
         .files = {{"menu.mnu", Repeat("#if a==a\n", 1000) + small_menu + Repeat("#endif\n", 1000)}},
         .exit_code = 124,
         .on_screen = {"Main", "Run"}});
    inputs.push_back({.name = "SkippedConditionalsNested1000Deep",
                      .files = {{"menu.mnu", small_menu + "#if a==b\n" + Repeat("#if x==x\n", 1000) +
                                                 Repeat("#endif\n", 1001)}},
                      .exit_code = 1,
                      .report = Fatal_Report("Syntax Error.", "menu.mnu", 6 + 256)});

    // The same at run time, in an item: the false branch never runs.
    inputs.push_back(
        {.name = "RunTimeConditionalsNested1000Deep",
         .files = {{"menu.mnu", "%Main\nRun\n #if a==b\n" + Repeat(" #if x==x\n", 1000) +
                                    Repeat(" #endif\n", 1000) + " echo skipped\n #endif\n echo after\n"}},
         .replay = "key Enter\n",
         .exit_code = 1,
         .report = Fatal_Report("Syntax Error."),
         .files_after = {{"MENU.BAT", absent}}});

    // A fatal error while the hand-off batch file is written: the file
    // never appears, not even in part.
    inputs.push_back({.name = "FatalErrorWhileHandingOff",
                      .files = {{"menu.mnu", "%Main\nRun\n echo first\n #if a ! b\n echo never\n"}},
                      .replay = "key Enter\n",
                      .exit_code = 1,
                      .report = Fatal_Report("Syntax Error."),
                      .files_after = {{"MENU.BAT", absent}}});

    // 300 menus in a chain: the eleventh window is refused, the ten stay.
    inputs.push_back({.name = "ThreeHundredMenusInAChain",
                      .files = {{"menu.mnu", Chain_Of_Menus(300)}},
                      .replay = "screen 132 60\n" + Repeat("key Enter\n", 10) + "dump\nkey Enter\n",
                      .exit_code = 124,
                      .on_screen = {"Only 10 windows can be open at a time.", "M9"}});

    // t: too long to be read back, a directory that does not exist, a path
    // under a regular file.
    inputs.push_back({.name = "TOf200Characters",
                      .files = {{"menu.mnu", small_menu}},
                      .t = std::string(196, 'x') + ".TMP",
                      .exit_code = 1,
                      .report = Fatal_Report("Improper 't' enviroment variable")});
    inputs.push_back({.name = "TInADirectoryThatDoesNotExist",
                      .files = {{"menu.mnu", small_menu}},
                      .t = "no/such/directory/MENU.TMP",
                      .replay = "key Enter\n",
                      .exit_code = 1,
                      .report = Fatal_Report("Unable to open file.", "no/such/directory/MENU.BAT")});
    inputs.push_back({.name = "TUnderARegularFile",
                      .files = {{"menu.mnu", small_menu}},
                      .t = "/etc/passwd/x.TMP",
                      .replay = "key Enter\n",
                      .exit_code = 1,
                      .report = Fatal_Report("Unable to open file.", "/etc/passwd/x.BAT")});

    // Hand-off batch files of garbage on a re-entry: the windows that can
    // be restored are, and the file is deleted.
    inputs.push_back({.name = "HandOffFileOfGarbage",
                      .files = {{"menu.mnu", small_menu}, {"MENU.BAT", Garbage(65536, 3)}},
                      .t = "MENU.BAT",
                      .on_screen = {"Main"},
                      .files_after = {{"MENU.BAT", absent}}});
    inputs.push_back({.name = "EmptyHandOffFile",
                      .files = {{"menu.mnu", small_menu}, {"MENU.BAT", ""}},
                      .t = "MENU.BAT",
                      .on_screen = {"Main"},
                      .files_after = {{"MENU.BAT", absent}}});
    inputs.push_back({.name = "HugeSparseHandOffFile",
                      .files = {{"menu.mnu", small_menu}},
                      .sparse_files = {{"MENU.BAT", 200 << 20}},
                      .t = "MENU.BAT",
                      .on_screen = {"Main"},
                      .files_after = {{"MENU.BAT", absent}}});
    inputs.push_back({.name = "HandOffPathOf300Windows",
                      .files = {{"menu.mnu", Chain_Of_Menus(300)},
                                {"MENU.BAT", header_line + Repeat("AJ", 300) + "\r\necho\r\n"}},
                      .t = "MENU.BAT",
                      .replay = "screen 132 60\ndump\nkey Enter\n",
                      .on_screen = {"Only 10 windows can be open at a time."},
                      .files_after = {{"MENU.BAT", absent}}});

    // Screens of odd sizes.
    // A rows byte of 0 means a BIOS that does not keep it: the program
    // takes the screen for 80 x 25, and what lies outside the one cell
    // is dropped.
    inputs.push_back({.name = "ScreenOf1By1",
                      .files = {{"menu.mnu", small_menu}},
                      .replay = "screen 1 1\n",
                      .on_screen = {"--- screen 1x1 cursor 0,0 hidden\n\u250C\n"}});
    // Too small for the first menu: the program waits for the terminal to
    // grow, with what fits of its notice, and Escape gives up.
    inputs.push_back({.name = "ScreenOf2By40",
                      .files = {{"menu.mnu", small_menu}},
                      .replay = "screen 2 40\n",
                      .on_screen = {"--- screen 2x40 "}});
    inputs.push_back({.name = "ScreenOf40By2",
                      .files = {{"menu.mnu", small_menu}},
                      .replay = "screen 40 2\ndump\nkey Esc\n",
                      .exit_code = 1,
                      .report = missing_menu,
                      .on_screen = {" The menu is too large. "}});
    inputs.push_back({.name = "ScreenOf255By255",
                      .files = {{"menu.mnu", small_menu}},
                      .replay = "screen 255 255\ndump\nkey Down\nkey Enter\n",
                      .exit_code = 0,
                      .on_screen = {"--- screen 255x255 ", "\u2551 Other \u2551"},
                      .files_after = {{"MENU.BAT", header_line + "BJ\r\necho other\r\n"}}});

    // The replay file itself: the device refuses what it cannot follow.
    inputs.push_back({.name = "ReplayOfNulBytes",
                      .files = {{"menu.mnu", small_menu}},
                      .replay = std::string(1000, '\0'),
                      .exit_code = 125});
    inputs.push_back({.name = "ReplayOfGarbage",
                      .files = {{"menu.mnu", small_menu}},
                      .replay = "\x81" + Garbage(4096, 5),
                      .exit_code = 125});
    inputs.push_back({.name = "ReplayWithFiftyDigitNumbers",
                      .files = {{"menu.mnu", small_menu}},
                      .replay = "screen " + std::string(50, '8') + " 25\n",
                      .exit_code = 125});
    return inputs;
}

// A failing case names itself rather than printing its bytes.
void PrintTo(const Bad_Input& input, std::ostream* out) { *out << input.name; }

class Bad_Input_Test : public ::testing::TestWithParam<Bad_Input> {};

TEST_P(Bad_Input_Test, EndsCleanly) {
    const Bad_Input& input = GetParam();
    Scratch scratch;
    ASSERT_FALSE(scratch.path.empty());
    for (const auto& [name, bytes] : input.files) Write_Bytes(scratch.File(name), bytes);
    for (const auto& [name, size] : input.sparse_files) {
        Write_Bytes(scratch.File(name), "");
        ASSERT_EQ(truncate(scratch.File(name).c_str(), size), 0) << name;
    }
    Write_Bytes(scratch.File("input.replay"), input.replay);

    Run_Result result = Run_Program(scratch, input);

    ASSERT_TRUE(result.ended) << "still running after " << time_limit_seconds << " s";
    ASSERT_EQ(result.signal, 0) << "killed by signal " << result.signal << "\n" << result.errors;
    EXPECT_EQ(result.exit_code, input.exit_code) << result.errors << result.output.substr(0, 2000);
    EXPECT_EQ(result.errors.find("Sanitizer"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("runtime error"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors, input.report);
    // The replay device tells what it could not follow in its output.
    if (input.exit_code == 125) {
        EXPECT_EQ(result.output.rfind("replay line 1: ", 0), 0u) << result.output;
    }
    std::string screen = Screens(result.output);
    if (input.exit_code == 124) {
        EXPECT_NE(screen, "") << "no final dump";
    }
    for (const std::string& text : input.on_screen)
        EXPECT_NE(screen.find(text), std::string::npos) << "not on the screen: " << text << "\n" << screen;
    for (const auto& [name, bytes] : input.files_after)
        EXPECT_EQ(Read_Bytes(scratch.File(name)), bytes) << name;
    // A file being written appears under its name only when complete.
    for (const auto& entry : fs::directory_iterator(scratch.path))
        EXPECT_EQ(entry.path().filename().string().find(".BAT."), std::string::npos) << entry.path();
    EXPECT_LT(result.peak_memory_kb, memory_limit_kb);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Bad_Input_Test, ::testing::ValuesIn(Bad_Inputs()),
                         [](const ::testing::TestParamInfo<Bad_Input>& info) { return info.param.name; });

}  // namespace
