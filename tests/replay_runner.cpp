// Runs one replay scenario against a built edition and compares what came
// out with what the scenario expects: the replay output and standard error
// (NAME.expect beside the scenario), the exit code, and files left in the
// working directory. tests/replay/README.md describes the scenario format.
//
//   vorlix_replay_runner PROGRAM_DIRECTORY SCENARIO.replay
//
// VX_UPDATE=1 rewrites NAME.expect from the run; VX_KEEP=1 keeps the
// temporary directory of the run and prints its path.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage.h"

// POSIX asks a program to declare this itself. Run_Environment reads it for sanitizer settings;
// the rest of the runner's own environment, apart from PATH, does not reach the program.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The name does double duty: it is the value an edition: line must match exactly, and the file
// name of the executable looked up in PROGRAM_DIRECTORY.
struct Edition_Program {
    const char* name;
    Code_Page code_page;
};

// The nine editions and the code page each stores its texts in.
const Edition_Program editions[] = {
    {"vorlix", CODE_PAGE_437},          {"vorlix-pt-br", CODE_PAGE_437}, {"vorlix-fr", CODE_PAGE_437},
    {"vorlix-nl", CODE_PAGE_437},       {"vorlix-de", CODE_PAGE_437},    {"vorlix-da", CODE_PAGE_865},
    {"vorlix-cs", CODE_PAGE_KAMENICKY}, {"vorlix-sv", CODE_PAGE_437},    {"vorlix-no", CODE_PAGE_865},
};

// A file the scenario writes before the run or expects after it.
struct File_Block {
    std::string name;
    bool crlf = false;    // lines end in CR LF
    bool no_eol = false;  // no line end after the last line
    bool raw = false;     // the bytes as written, not turned into the code page
    // Kept without line ends and still in the scenario's UTF-8; Block_Bytes adds the ends and
    // converts when the bytes are needed.
    std::vector<std::string> lines;
    // Line of the block's header in the scenario, counted from 1, for messages given long after
    // parsing.
    int line = 0;
};

// What Parse_Scenario collects. The initial values stand when a scenario has no line for them, so
// one without an exit: line expects exit code 124 and gets 30 seconds.
struct Scenario {
    std::string edition = "vorlix";
    std::vector<std::string> args;
    std::vector<std::string> env;    // NAME=value, in order
    std::vector<std::string> unset;  // names taken out of the defaults
    int exit_code = 124;
    int timeout_seconds = 30;
    std::vector<File_Block> files;
    std::vector<File_Block> expected_files;
    std::vector<std::string> absent_files;
    std::vector<std::string> fifos;  // FIFOs made in the working directory, with no writer
};

// Prefix of the messages. Run_Scenario sets it before anything can fail.
std::string scenario_name;
// Counts across the whole scenario. Run_Scenario starts the program only while this is still 0,
// and its final result depends on it too.
int failures = 0;

// Each failure is told at once, so that a diff stands under its cause.
void Fail(const std::string& what) {
    std::printf("%s: %s\n", scenario_name.c_str(), what.c_str());
    ++failures;
}

// Appends to the text rather than replacing it, so a caller that reuses a string clears it first.
// False means the file could not be opened or a read failed; in the second case the part read so
// far has already been appended.
bool Read_File(const fs::path& name, std::string* text) {
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text->append(buffer, n);
    bool good = !std::ferror(file);
    std::fclose(file);
    return good;
}

bool Write_File(const fs::path& name, const std::string& text) {
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) return false;
    bool good = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The close comes first in the condition so that it happens even after a short write. It also
    // counts toward the result, since buffered bytes may reach the disk only here and a full disk
    // shows up then.
    return std::fclose(file) == 0 && good;
}

// Takes off blanks and tabs at both ends; text made only of them becomes empty.
std::string Trim(const std::string& text) {
    std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// Blank-separated words; "..." keeps blanks inside a word and allows an
// empty one.
bool Split_Words(const std::string& text, std::vector<std::string>* words) {
    std::size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at >= text.size()) break;
        std::string word;
        while (at < text.size() && text[at] != ' ' && text[at] != '\t') {
            // Quotes may open in the middle of a word and join what touches them: a "b c"d ""
            // gives three words, a, b cd and an empty one. There is no escape, so a word cannot
            // contain a quote. An unclosed quote returns false with the earlier words already in
            // the list.
            if (text[at] == '"') {
                std::size_t close = text.find('"', at + 1);
                if (close == std::string::npos) return false;
                word += text.substr(at + 1, close - at - 1);
                at = close + 1;
            } else {
                word.push_back(text[at++]);
            }
        }
        words->push_back(word);
    }
    return true;
}

// A name inside the working directory: relative, without "..".
bool Safe_Name(const std::string& name) {
    // An absolute name must be refused because joining it to the working directory with the /
    // operator would drop the directory and keep just the name.
    if (name.empty() || name[0] == '/') return false;
    // Compares whole path components, so a..b is accepted while a/../b is refused.
    for (const auto& part : fs::path(name))
        if (part == "..") return false;
    return true;
}

// Splits the value of a file: or expect-file: line into the name and its flags. The flags may come
// in any order, and an unknown one rejects the header. A name with blanks needs quotes.
bool Parse_Block_Header(const std::string& value, int line, File_Block* block) {
    std::vector<std::string> words;
    if (!Split_Words(value, &words) || words.empty() || !Safe_Name(words[0])) return false;
    block->name = words[0];
    block->line = line;
    for (std::size_t i = 1; i < words.size(); ++i) {
        if (words[i] == "crlf")
            block->crlf = true;
        else if (words[i] == "noeol")
            block->no_eol = true;
        else if (words[i] == "raw")
            block->raw = true;
        else
            return false;
    }
    return true;
}

bool Parse_Scenario(const std::string& text, Scenario* scenario) {
    std::vector<std::string> lines;
    // The last line counts even without a line end: for "a\nb" the second turn sets end to 3 and
    // at to 4, which stops the loop. A final line end adds no empty line after it.
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    // Block that following #| lines are added to, or null when none is open. It points into one of
    // the scenario's vectors, where another push could move the blocks; that is harmless because
    // each line other than #| closes the block before a new one is pushed.
    File_Block* open_block = nullptr;
    bool good = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        int number = static_cast<int>(i + 1);
        // Reports and lets the loop go on, so one pass names the bad lines together instead of
        // stopping at the first. The scenario is still rejected at the end.
        auto bad = [&](const std::string& what) {
            Fail("scenario line " + std::to_string(number) + ": " + what);
            good = false;
        };
        if (line.rfind("#|", 0) == 0) {
            if (!open_block) {
                bad("a #| line belongs after a file: or expect-file: line");
                continue;
            }
            std::string content = line.substr(2);
            // Just one blank is taken as the separator, so further indentation belongs to the
            // content: "#|  x" gives " x". A bare "#|" is an empty line of the file.
            if (!content.empty() && content[0] == ' ') content.erase(0, 1);
            open_block->lines.push_back(content);
            continue;
        }
        open_block = nullptr;
        // Other lines are free text and are skipped, but they have already closed the open block
        // above.
        if (line.rfind("#!", 0) != 0) continue;
        std::string header = line.substr(2);
        std::size_t colon = header.find(':');
        if (colon == std::string::npos) {
            bad("expected \"#! key: value\"");
            continue;
        }
        std::string key = Trim(header.substr(0, colon));
        std::string value = header.substr(colon + 1);
        // Again a single blank goes, not all of them, because an env value keeps its other blanks.
        // Keys that want none call Trim themselves.
        if (!value.empty() && value[0] == ' ') value.erase(0, 1);
        if (key == "edition") {
            scenario->edition = Trim(value);
            bool known = false;
            for (const auto& edition : editions) known = known || scenario->edition == edition.name;
            if (!known) bad("no such edition: " + scenario->edition);
        } else if (key == "args") {
            // A second args: line replaces the first, whereas env:, unset:, file: and the other
            // list keys add up.
            scenario->args.clear();
            if (!Split_Words(value, &scenario->args)) bad("a quote is not closed");
        } else if (key == "env") {
            std::size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0)
                bad("expected \"#! env: NAME=value\"");
            else
                scenario->env.push_back(value);
        } else if (key == "unset") {
            scenario->unset.push_back(Trim(value));
        } else if (key == "exit" || key == "timeout") {
            std::string number = Trim(value);
            char* end = nullptr;
            long parsed = std::strtol(number.c_str(), &end, 10);
            // The check on end refuses trailing characters such as "12x". A number too large for
            // long comes back as the largest or smallest long and falls to the range check. 255 is
            // the largest exit code a process can hand back through waitpid.
            if (number.empty() || *end != 0 || parsed < 0 || parsed > 255 ||
                (key == "timeout" && parsed == 0))
                bad("expected a number from 0 to 255: " + number);
            else if (key == "exit")
                scenario->exit_code = static_cast<int>(parsed);
            else
                scenario->timeout_seconds = static_cast<int>(parsed);
        } else if (key == "file" || key == "expect-file") {
            File_Block block;
            if (!Parse_Block_Header(value, number, &block)) {
                bad("expected \"#! " + key +
                    ": NAME [crlf] [noeol] [raw]\" with a name inside the directory");
                continue;
            }
            auto& list = key == "file" ? scenario->files : scenario->expected_files;
            list.push_back(block);
            // Taken from the list, not from the local block, which is a copy that ends with this
            // branch.
            open_block = &list.back();
        } else if (key == "fifo" || key == "expect-no-file") {
            std::string name = Trim(value);
            if (!Safe_Name(name))
                bad("a name inside the directory is needed: " + name);
            else
                (key == "fifo" ? scenario->fifos : scenario->absent_files).push_back(name);
        } else {
            bad("unknown key: " + key);
        }
    }
    return good;
}

// UTF-8 text as bytes of a code page; false when it is not UTF-8 or a
// character has no byte there.
bool To_Code_Page(const std::string& text, Code_Page code_page, std::string* bytes) {
    for (std::size_t at = 0; at < text.size();) {
        auto lead = static_cast<unsigned char>(text[at]);
        // ASCII is passed through as it is, control characters included; the lookup is for the
        // rest. In code page 437, for example, the two UTF-8 bytes C3 A9 become the single byte 82
        // hex.
        if (lead < 0x80) {
            bytes->push_back(static_cast<char>(lead));
            ++at;
            continue;
        }
        char32_t character = 0;
        int length = Utf8_Decode(text.data() + at, text.size() - at, &character);
        if (length == 0) return false;
        int byte = Code_Page_Byte(code_page, character);
        if (byte < 0) return false;
        bytes->push_back(static_cast<char>(byte));
        at += static_cast<std::size_t>(length);
    }
    return true;
}

// Builds the exact file contents of a block, both for files written before the run and for those
// expected after it. False comes only from a character that cannot be converted, so a raw block
// always succeeds.
bool Block_Bytes(const File_Block& block, Code_Page code_page, std::string* bytes) {
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        if (block.raw)
            *bytes += block.lines[i];
        else if (!To_Code_Page(block.lines[i], code_page, bytes))
            return false;
        // noeol affects the last line alone: lines a and b with crlf and noeol give "a\r\nb". A
        // block without lines gives an empty file whether or not noeol is set, while one empty
        // line gives a lone line end.
        if (i + 1 < block.lines.size() || !block.no_eol) *bytes += block.crlf ? "\r\n" : "\n";
    }
    return true;
}

// Shows how two texts differ with diff -u, or both whole when diff fails.
void Show_Difference(const fs::path& expected, const fs::path& actual) {
    // diff writes straight to the shared descriptor, so the failure message still in this
    // process's buffer has to go out first to stand above the diff.
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        // Complaints from diff itself go to the same place as its output.
        dup2(STDOUT_FILENO, STDERR_FILENO);
        execlp("diff", "diff", "-a", "-u", "--label", "expected", "--label", "actual", expected.c_str(),
               actual.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    // diff exits with 0 for equal and 1 for different files; both mean it did its work. Higher
    // codes, including the 127 from a failed exec above, lead to printing both texts.
    if (child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) <= 1)
        return;
    std::string text;
    Read_File(expected, &text);
    std::printf("--- expected\n%s\n", text.c_str());
    text.clear();
    Read_File(actual, &text);
    std::printf("--- actual\n%s\n", text.c_str());
}

// The environment of the run: a few defaults, then the scenario's own.
std::vector<std::string> Run_Environment(const Scenario& scenario, const fs::path& home,
                                         const fs::path& replay, const fs::path& output) {
    const char* path = std::getenv("PATH");
    // PATH is taken from the runner, with a fixed fallback. HOME is the directory above the
    // working directory, so files the program puts there do not mix with those of the scenario.
    std::vector<std::string> env = {std::string("PATH=") + (path ? path : "/usr/bin:/bin"),
                                    "HOME=" + home.string(), "t=MENU.TMP"};
    // A sanitizer build keeps its settings.
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text = *entry;
        if (text.rfind("ASAN_", 0) == 0 || text.rfind("UBSAN_", 0) == 0 || text.rfind("LSAN_", 0) == 0)
            env.push_back(text);
    }
    auto remove = [&](const std::string& name) {
        // Matching the name together with its equals sign keeps longer names apart: removing A
        // leaves AB=1 alone.
        std::erase_if(env, [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
    };
    // Removals come before additions, so a name that is both unset and given by env: ends up set.
    // When env: gives a name twice, the later line wins.
    for (const std::string& name : scenario.unset) remove(name);
    for (const std::string& entry : scenario.env) {
        remove(entry.substr(0, entry.find('=')));
        env.push_back(entry);
    }
    // Done last so that a scenario cannot redirect the replay input or output by setting these
    // names itself.
    remove("VX_REPLAY");
    remove("VX_REPLAY_OUT");
    env.push_back("VX_REPLAY=" + replay.string());
    env.push_back("VX_REPLAY_OUT=" + output.string());
    return env;
}

// Runs the program in the working directory; returns its exit code, or -1
// when it was ended by a signal or ran out of time.
int Run(const fs::path& program, const Scenario& scenario, const fs::path& work,
        const std::vector<std::string>& env, const fs::path& error_file) {
    std::vector<std::string> args = {program.filename().string()};
    args.insert(args.end(), scenario.args.begin(), scenario.args.end());
    std::vector<char*> argv, envp;
    // The pointers refer to the strings in args and env, so they are gathered once args has its
    // final size and neither may change before the exec. The cast is needed because execve takes
    // pointers to non-const characters, though it does not write through them.
    for (auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    for (auto& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    std::fflush(stdout);
    pid_t child = fork();
    if (child < 0) {
        Fail("cannot start a process");
        return -1;
    }
    if (child == 0) {
        int in = open("/dev/null", O_RDONLY);
        // What the program prints to standard output is dropped. The comparison uses the replay
        // output file and standard error.
        int out = open("/dev/null", O_WRONLY);
        int err = open(error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Codes 126 and 127 reach the parent as ordinary exit codes, so a failed setup or exec is
        // reported as an exit code mismatch. _exit leaves without running the exit handlers copied
        // from the parent.
        if (in < 0 || out < 0 || err < 0 || chdir(work.c_str()) != 0) _exit(126);
        dup2(in, STDIN_FILENO);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    // A steady clock, so that setting the system time during a run neither shortens nor stretches
    // the limit.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(scenario.timeout_seconds);
    int status = 0;
    for (;;) {
        // With WNOHANG this returns 0 while the program is still running, so the loop polls about
        // every 5 milliseconds and can notice the deadline between looks.
        pid_t done = waitpid(child, &status, WNOHANG);
        if (done == child) break;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Waits once more after the kill, so that no zombie is left and the program no longer
            // writes to the files that are compared next.
            waitpid(child, &status, 0);
            Fail("the program did not end within " + std::to_string(scenario.timeout_seconds) + " seconds");
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFSIGNALED(status)) {
        Fail("the program was ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
             strsignal(WTERMSIG(status)) + ")");
        return -1;
    }
    return WEXITSTATUS(status);
}

// Parses, sets up a temporary directory, runs the program once and checks the results. Returns 0
// when nothing failed and 1 otherwise. The returns before mkdtemp have nothing to remove.
int Run_Scenario(const fs::path& program_directory, const fs::path& scenario_file) {
    scenario_name = scenario_file.stem().string();
    std::string text;
    if (!Read_File(scenario_file, &text)) {
        Fail("cannot read " + scenario_file.string());
        return 1;
    }
    Scenario scenario;
    // The reasons were already printed line by line during parsing.
    if (!Parse_Scenario(text, &scenario)) return 1;
    Code_Page code_page = CODE_PAGE_437;
    for (const auto& edition : editions)
        if (scenario.edition == edition.name) code_page = edition.code_page;
    // The run changes into its own directory: a relative path given here
    // is taken from where the runner was started.
    fs::path program = fs::absolute(program_directory / scenario.edition);
    // Checked before the temporary directory is made, so an edition that was not built gets a
    // clear message instead of exit code 127.
    if (access(program.c_str(), X_OK) != 0) {
        Fail("no program " + program.string() + " (is it built?)");
        return 1;
    }

    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/vxreplay.XXXXXX";
    // mkdtemp replaces the six X characters in place, so the pattern holds the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) {
        Fail("cannot make a temporary directory");
        return 1;
    }
    fs::path root = fs::absolute(pattern);
    // The program gets a subdirectory of its own. The replay output, the captured standard error
    // and the files made for diff stay in root, where a scenario's file names cannot clash with
    // them.
    fs::path work = root / "work";
    fs::create_directory(work);
    for (const File_Block& block : scenario.files) {
        std::string bytes;
        if (!Block_Bytes(block, code_page, &bytes)) {
            Fail("scenario line " + std::to_string(block.line) + ": a character of " + block.name +
                 " has no byte in the edition's code page");
            continue;
        }
        fs::path name = work / block.name;
        // An error here is not reported separately because the write that follows fails as well
        // and names the file.
        std::error_code ignored;
        fs::create_directories(name.parent_path(), ignored);
        if (!Write_File(name, bytes)) Fail("cannot write " + block.name);
    }
    // Comes after the files because mkfifo makes no parent directories: a FIFO in a subdirectory
    // needs a file: block that has created it.
    for (const std::string& fifo : scenario.fifos)
        if (mkfifo((work / fifo).c_str(), 0600) != 0) Fail("cannot make the FIFO " + fifo);

    // A setup failure skips the run but not the cleanup below. Until then the setup goes on, so
    // several problems are reported together.
    if (failures == 0) {
        fs::path output = root / "replay.out", errors = root / "stderr";
        std::vector<std::string> env = Run_Environment(scenario, root, fs::absolute(scenario_file), output);
        int code = Run(program, scenario, work, env, errors);
        // A code of -1 has already been reported by Run. The comparisons below still take place,
        // so the output up to a crash or timeout is shown.
        if (code >= 0 && code != scenario.exit_code)
            Fail("exit code " + std::to_string(code) + ", expected " + std::to_string(scenario.exit_code));

        // The replay output, then standard error when there is any.
        std::string actual, error_text;
        // The result is not checked: a program that wrote no replay output leaves this empty, and
        // that is compared like any other text.
        Read_File(output, &actual);
        Read_File(errors, &error_text);
        if (!error_text.empty()) actual += "--- standard error\n" + error_text;
        fs::path expect_file = scenario_file;
        expect_file.replace_extension(".expect");
        std::string expected;
        // Kept apart from the text because an existing empty file is a valid expectation, while a
        // missing one is a failure.
        bool have_expected = Read_File(expect_file, &expected);
        const char* update = std::getenv("VX_UPDATE");
        if (update && std::strcmp(update, "1") == 0) {
            // An expectation that already matches is left untouched, so its modification time
            // stays. Updating covers this file alone; the exit code and the files below are still
            // checked and can fail the scenario.
            if (!have_expected || expected != actual) {
                if (Write_File(expect_file, actual))
                    std::printf("%s: wrote %s\n", scenario_name.c_str(), expect_file.c_str());
                else
                    Fail("cannot write " + expect_file.string());
            }
        } else if (!have_expected) {
            Fail("no " + expect_file.filename().string() +
                 " (VX_UPDATE=1 writes it from this run); the run gave:\n" + actual);
        } else if (expected != actual) {
            fs::path actual_file = root / "actual";
            Write_File(actual_file, actual);
            Fail("the output differs from " + expect_file.filename().string() + ":");
            Show_Difference(expect_file, actual_file);
        }

        for (const File_Block& block : scenario.expected_files) {
            std::string want, have;
            if (!Block_Bytes(block, code_page, &want)) {
                Fail("scenario line " + std::to_string(block.line) + ": a character of " + block.name +
                     " has no byte in the edition's code page");
                continue;
            }
            if (!Read_File(work / block.name, &have)) {
                Fail("no file " + block.name + " after the run");
            } else if (have != want) {
                // Just the last component of the name is used, since root has no matching
                // subdirectories: SAVE/A.DAT becomes expected.A.DAT. Two blocks with the same last
                // component share this file, which does no harm because each difference is shown
                // before the next is written.
                fs::path want_file = root / ("expected." + fs::path(block.name).filename().string());
                Write_File(want_file, want);
                Fail(block.name + " differs:");
                Show_Difference(want_file, work / block.name);
            }
        }
        for (const std::string& name : scenario.absent_files)
            if (fs::exists(work / name)) Fail(name + " is still there after the run");
    }

    const char* keep = std::getenv("VX_KEEP");
    if (keep && std::strcmp(keep, "1") == 0) {
        std::printf("%s: the run's directory is %s\n", scenario_name.c_str(), root.c_str());
    } else {
        // The error code overload does not throw when something cannot be removed, so a leftover
        // directory does not change the result.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    return failures == 0 ? 0 : 1;
}

}  // namespace

// Exit code 0 means passed, 1 failed and 2 wrong usage, so a caller can tell a bad command line
// from a failing scenario.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PROGRAM_DIRECTORY SCENARIO.replay\n", argv[0]);
        return 2;
    }
    int result = Run_Scenario(argv[1], argv[2]);
    std::printf("%s: %s\n", scenario_name.c_str(), result == 0 ? "passed" : "FAILED");
    return result;
}
