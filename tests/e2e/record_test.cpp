// Recorded sessions: a session in the terminal recorded with VX_RECORD, then
// replayed on the replay device with the same script, ends on the same
// screen; under vxrun each process writes its own file, and the re-entry
// replays from what the file recorded; a password is recorded as Xs.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/e2e/menu_fixture.h"

namespace {

// A screen as the replay device dumps it.
struct Dump {
    // All four stay 0 until Last_Dump reads them from the dump's heading line.
    int columns = 0, rows = 0, cursor_column = 0, cursor_row = 0;
    bool shown = false;
    std::vector<std::vector<std::string>> glyphs;  // each row's cells, as UTF-8
    // Two digits for each cell, the background first and then the text colour, so a row of 80
    // cells has 160 digits.
    std::vector<std::string> attributes;           // each row's hex digits
};

// Splits at line feeds and drops them. A carriage return stays on its line, and a final line feed
// adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The last dump of a replay's output.
bool Last_Dump(const std::string& output, Dump* dump) {
    std::vector<std::string> lines = Lines(output);
    // One past the last index stands for "no heading found". The loop overwrites it at each
    // heading, so the last dump wins.
    std::size_t start = lines.size();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("--- screen ", 0) == 0) start = i;
    if (start == lines.size()) return false;
    // Seven characters and the closing zero, which is why the format below stops at %7s.
    char visibility[8] = {};
    if (std::sscanf(lines[start].c_str(), "--- screen %dx%d cursor %d,%d %7s", &dump->columns, &dump->rows,
                    &dump->cursor_column, &dump->cursor_row, visibility) != 5)
        return false;
    dump->shown = std::string(visibility) == "shown";
    // A dump is its heading, the glyph rows, one line that is skipped, and the attribute rows.
    // With 25 rows the glyphs are at start + 1 to start + 25 and the attributes at start + 27 to
    // start + 51, so 52 lines must be there before the loop may index them.
    if (lines.size() < start + 2 + 2 * static_cast<std::size_t>(dump->rows)) return false;
    for (int row = 0; row < dump->rows; ++row) {
        // A glyph can take several bytes, so the row is split into characters to make its index
        // the column.
        dump->glyphs.push_back(Utf8_Characters(lines[start + 1 + row]));
        dump->attributes.push_back(lines[start + 2 + dump->rows + row]);
    }
    return true;
}

// The rest of the first line of the recording that starts with the prefix.
std::string Header(const std::string& recording, const std::string& prefix) {
    for (const std::string& line : Lines(recording))
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    // A missing line and a line with nothing after the prefix look the same to the caller. Replay
    // relies on this to tell a first start from a re-entry.
    return "";
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The terminal's screen, taken before the program ends and gives the
// terminal back.
struct Snapshot {
    int columns = 0, rows = 0, cursor_column = 0, cursor_row = 0;
    bool cursor_visible = false;
    // Row after row, so a cell is found at row * columns + column.
    std::vector<Terminal_Cell> cells;
};

Snapshot Take_Snapshot(const Terminal& terminal) {
    // The values are given in the order the fields are declared, and the cells start empty.
    Snapshot snapshot{terminal.Columns(),    terminal.Rows(),           terminal.Cursor_Column(),
                      terminal.Cursor_Row(), terminal.Cursor_Visible(), {}};
    for (int row = 0; row < snapshot.rows; ++row)
        for (int column = 0; column < snapshot.columns; ++column)
            snapshot.cells.push_back(terminal.Cell(column, row));
    return snapshot;
}

// A test records a session, takes a snapshot while the program still has the screen, ends the
// session, then feeds the numbered recording to Replay and compares its last dump with the
// snapshot in Same_Screen.
class Recording : public Menu_Test {
protected:
    // The value of VX_RECORD. The recordings are this name with a dot and a number from 1, as in
    // session.1.
    std::string Record_Base() { return dir.Path() + "/session"; }
    std::string Recorded(int number) { return Read_File(Record_Base() + "." + std::to_string(number)); }

    // Starts the English edition itself in the terminal, recording, as a
    // first start.
    void Start_Recording(const std::string& script, int columns = 80, int rows = 25) {
        terminal = std::make_unique<Terminal>(columns, rows);
        terminal->Start({Program_Path(), script},
                        {{"t", dir.Path() + "/MENU.TMP"}, {"VX_RECORD", Record_Base()}}, dir.Path());
    }

    // Runs the edition on the replay device with a recording, as its header
    // lines say (arguments, t, and on a re-entry the hand-off file's first
    // line), in a fresh directory; gives the exit code and the output.
    int Replay(int number, std::string* output, const std::string& place) {
        std::string recording = Recorded(number);
        std::string directory = dir.Path() + "/" + place;
        std::filesystem::create_directory(directory);
        // The recording's name for t is placed in the fresh directory, so what a replay writes
        // beside it stays apart from the session's files and from other replays.
        std::string t = directory + "/" + Header(recording, "#! env: t=");
        std::string first_line = Header(recording, "#| ");
        // Only a re-entry has a recorded hand-off line. It is held without its line ending, so the
        // CR LF is put back here.
        if (!first_line.empty()) Temp_Write(t, first_line + "\r\n");
        std::vector<std::string> argv = {Program_Path()};
        // The arguments are split at white space, so a recorded argument must not contain any.
        std::istringstream words(Header(recording, "#! args: "));
        for (std::string word; words >> word;) argv.push_back(word);
        // Both paths are made before the fork and are absolute if the test's directory is, since
        // the child changes directory before it starts the program.
        std::string replay = Record_Base() + "." + std::to_string(number), out = directory + "/replay.out";
        pid_t child = fork();
        if (child == 0) {
            // The replay sees just the variables set below, so nothing from the tester's own
            // environment can alter its result.
            clearenv();
            setenv("PATH", "/usr/bin:/bin", 1);
            setenv("HOME", directory.c_str(), 1);
            setenv("LANG", "C.UTF-8", 1);
            setenv("t", t.c_str(), 1);
            setenv("VX_REPLAY", replay.c_str(), 1);
            setenv("VX_REPLAY_OUT", out.c_str(), 1);
            // The program gets neither a terminal nor input here. Its dumps come back through the
            // file named in VX_REPLAY_OUT, and standard error stays the tester's.
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            // 126 and 127 differ from the codes the tests expect, 0 and 124, so a program that
            // could not be started fails the test. _exit leaves without running the exit handlers
            // copied from the tester.
            if (chdir(directory.c_str()) != 0) _exit(126);
            // execv wants a list of pointers closed by a null one. They point into argv, which
            // must not change before the call.
            std::vector<char*> args;
            for (std::string& arg : argv) args.push_back(arg.data());
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        // If waitpid fails, the loop ends too, and this value reads as "did not exit", so the
        // result is -1.
        int status = -1;
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > limit) {
                // A replay that hangs is killed and then waited for, so that no zombie is left.
                // The output keeps whatever the caller had in it.
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        *output = Read_File(out);
        // Death by a signal gives -1, which no exit code can be.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A function of its own because ASSERT_NE needs one that returns void. A failure leaves just
    // this function, and Replay goes on.
    static void Temp_Write(const std::string& path, const std::string& text) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr) << path;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    // The terminal showed the dump: every cell's glyph and colours (sixteen
    // colours, DOS text and background as ANSI indices), and the cursor.
    static ::testing::AssertionResult Same_Screen(const Snapshot& shown, const std::string& output) {
        Dump dump;
        if (!Last_Dump(output, &dump)) return ::testing::AssertionFailure() << "no dump in:\n" << output;
        // The sizes must agree before the loop, which indexes the snapshot's cells by the dump's
        // rows and columns.
        if (dump.columns != shown.columns || dump.rows != shown.rows)
            return ::testing::AssertionFailure()
                   << "the replay's screen is " << dump.columns << "x" << dump.rows;
        std::ostringstream differences;
        int count = 0;
        for (int row = 0; row < dump.rows; ++row)
            for (int column = 0; column < dump.columns; ++column) {
                // On 80 columns the cell at column 13, row 9 is number 9 * 80 + 13 = 733.
                const Terminal_Cell& cell =
                    shown.cells[static_cast<std::size_t>(row * shown.columns + column)];
                // The terminal may hold an empty glyph where the dump has a space.
                std::string glyph = cell.glyph.empty() ? " " : cell.glyph;
                // Column 13 has its digits at 26 and 27. The digits 1f give 31: text colour 31 &
                // 15 = 15 on background 31 >> 4 = 1.
                int attribute = std::stoi(dump.attributes[row].substr(2 * column, 2), nullptr, 16);
                const std::string& wanted = dump.glyphs[row][column];
                if (glyph == wanted && cell.foreground == Ansi_Colour(attribute & 15) &&
                    cell.background == Ansi_Colour(attribute >> 4))
                    continue;
                // All differences are counted, but the message shows the first ten.
                if (++count <= 10)
                    differences << "\n  cell " << column << "," << row << ": terminal \"" << glyph << "\" "
                                << cell.foreground << " on " << cell.background << ", replay \"" << wanted
                                << "\" attribute " << dump.attributes[row].substr(2 * column, 2);
            }
        if (count > 0)
            return ::testing::AssertionFailure()
                   << count << " cells differ:" << differences.str() << "\nthe replay:\n"
                   << output;
        // The position matters only while the cursor is shown; a hidden one may be anywhere.
        if (dump.shown != shown.cursor_visible || (dump.shown && (dump.cursor_column != shown.cursor_column ||
                                                                  dump.cursor_row != shown.cursor_row)))
            return ::testing::AssertionFailure() << "the replay's cursor is " << dump.cursor_column << ","
                                                 << dump.cursor_row << (dump.shown ? " shown" : " hidden");
        return ::testing::AssertionSuccess();
    }
};

TEST_F(Recording, ASessionInTheTerminalReplaysToTheSameScreen) {
    std::string script = Write(
        "%Main,10,5\n"
        "Files\n"
        " %Files\n"
        "Name\n"
        " #ask NAME,Your name:\n"
        " echo %NAME%\n"
        "Leave\n"
        " #exit\n"
        "%Files,40,9\n"
        "One\n"
        " #exit\n"
        "Two\n"
        " #exit\n");
    Start_Recording(script);
    ASSERT_TRUE(Shows("Leave"));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    // A submenu opened, its bar moved, closed again; the pointer hovers
    // over an item and clicks it; an entry takes typed text, some of it
    // beyond ASCII, and one Backspace.
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("Two"));
    terminal->Type(key::down);
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    terminal->Type(key::escape);
    ASSERT_TRUE(Gone("Two"));
    // Row 9 is Name: the window's top is 5, and its items start three rows below.
    terminal->Mouse_Move(13, 9);
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    terminal->Mouse_Click(13, 9);
    ASSERT_TRUE(Shows("Your name:"));
    terminal->Type("h\xC3\xA9llo w\xC3\xB6rlds");
    terminal->Type(key::backspace);
    ASSERT_TRUE(Shows("h\xC3\xA9llo w\xC3\xB6rld"));
    // The text just looked for is also part of the text before the Backspace, so it is this wait
    // that lets the Backspace take effect before the snapshot.
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    Snapshot shown = Take_Snapshot(*terminal);
    terminal->Signal(SIGTERM);
    ASSERT_NE(terminal->Wait_For_Exit(), -1);

    std::string recording = Recorded(1);
    EXPECT_TRUE(Holds(recording, "\nclick 13 9 left\n")) << recording;
    std::string output;
    // SIGTERM cut this session short, so its recording holds no end of the program's own making,
    // and the replay is expected to give 124. A session that ended by itself replays with 0, as in
    // the next test.
    EXPECT_EQ(Replay(1, &output, "replay"), 124) << output;
    EXPECT_TRUE(Same_Screen(shown, output)) << recording;
}

TEST_F(Recording, EachProcessUnderTheLauncherHasItsFileAndTheReEntryReplays) {
    std::string script = Write(
        "%Main,10,5\n"
        "Files\n"
        " %Files\n"
        "Leave\n"
        " #exit\n"
        "%Files,40,9\n"
        "Show\n"
        " #exit\n"
        "Write a file\n"
        " echo ran >> " +
        dir.Path() + "/out.txt\n");
    Launch(script, {{"VX_RECORD", Record_Base()}});
    ASSERT_TRUE(Shows("Leave"));
    terminal->Type(key::enter);
    ASSERT_TRUE(Shows("Write a file"));
    terminal->Type(key::down);
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    terminal->Type(key::enter);
    // The file proves that the item's command ran, so the first process has handed over.
    ASSERT_TRUE(terminal->Wait_Until([&] { return Read_File(dir.Path() + "/out.txt") == "ran\n"; }));
    // The second process: the windows come back, and the bar moves up.
    ASSERT_TRUE(Shows("Write a file"));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    terminal->Type(key::up);
    // Row 12 is Show, the first item of the window at 40,9. The bar came back on the item below,
    // so its arrival here shows that the second process took the key.
    ASSERT_TRUE(Background_Becomes(42, 12, Ansi_Colour(7)));
    ASSERT_TRUE(terminal->Wait_Until_Quiet());
    Snapshot shown = Take_Snapshot(*terminal);
    terminal->Signal_Group(SIGTERM);
    ASSERT_NE(terminal->Wait_For_Exit(), -1);

    std::string first = Recorded(1), second = Recorded(2);
    EXPECT_EQ(Header(first, "#! env: t="), "MENU.TMP") << first;
    EXPECT_EQ(Header(first, "#! exit: "), "0") << first;
    EXPECT_EQ(Header(second, "#! env: t="), "MENU.BAT") << second;
    EXPECT_TRUE(Holds(second, "\n#! file: MENU.BAT crlf raw\n#| @REM   Temporary file for Vorlix :"))
        << second;
    EXPECT_TRUE(Recorded(3).empty()) << "one file per process";

    // The first process, replayed, hands off the window path the second
    // one found; the second, replayed from it, ends on the same screen.
    std::string output;
    EXPECT_EQ(Replay(1, &output, "first"), 0) << output;
    // The first process is given MENU.TMP as t but leaves its hand-off in MENU.BAT beside it, the
    // name the second one has as t.
    std::string hand_off = Read_File(dir.Path() + "/first/MENU.BAT");
    // Replay takes the second process's line from the recording, not from this file, so this
    // comparison is what ties the two replays together.
    EXPECT_EQ(hand_off.substr(0, hand_off.find('\r')), Header(second, "#| "));
    EXPECT_EQ(Replay(2, &output, "second"), 124) << output;
    EXPECT_TRUE(Same_Screen(shown, output)) << second;
}

// A link planted at the first name is never followed: its target keeps
// what it held, and the recording takes the next name.
TEST_F(Recording, ALinkAtTheRecordsNameIsNotFollowed) {
    std::string target = dir.Write("target", "keep\n");
    ASSERT_EQ(symlink(target.c_str(), (Record_Base() + ".1").c_str()), 0);
    Start_Recording(Write("%Main,10,5\nLeave\n #exit\n"));
    ASSERT_TRUE(Shows("Leave"));
    terminal->Type(key::enter);
    ASSERT_NE(terminal->Wait_For_Exit(), -1);
    EXPECT_EQ(Read_File(target), "keep\n");
    EXPECT_TRUE(Holds(Recorded(2), "#! env: t=")) << Recorded(2);
}

TEST_F(Recording, APasswordIsRecordedAsXsAndItsReplayIsRefused) {
    const struct {
        const char* name;
        bool typed_ahead;  // sent with the Enter that opens the entry
    } cases[] = {{"typed into the entry", false}, {"typed ahead of it", true}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The earlier case's replay directory and recordings must go, or this case could read them
        // as its own.
        std::filesystem::remove_all(dir.Path() + "/replay");
        for (const auto& file : std::filesystem::directory_iterator(dir.Path()))
            if (file.path().filename().string().rfind("session.", 0) == 0)
                std::filesystem::remove(file.path());
        Start_Recording(
            Write("%Main,10,5\n"
                  "Payroll\n"
                  " #password Secret\n"
                  " echo paid\n"
                  "Leave\n"
                  " #exit\n"));
        ASSERT_TRUE(Shows("Payroll"));
        ASSERT_TRUE(terminal->Wait_Until_Quiet());
        if (entry.typed_ahead) {
            // Sent in one piece, so the letters can arrive before the entry is open and must still
            // be recorded as Xs.
            terminal->Type(key::enter + "Secret" + key::enter);
        } else {
            terminal->Type(key::enter);
            // Waiting for the prompt keeps this case apart from the other: the entry is open
            // before the first letter.
            ASSERT_TRUE(Shows("Please enter password:"));
            terminal->Type("Secret");
            ASSERT_TRUE(Shows("XXXXXX"));
            terminal->Type(key::enter);
        }
        // The program runs without the launcher here, so choosing an item with commands ends it
        // and nothing starts it again.
        ASSERT_EQ(Exit_Code(terminal->Wait_For_Exit()), 0) << "the password was right";

        std::string recording = Recorded(1);
        EXPECT_FALSE(Holds(recording, "Secret")) << recording;
        std::string keys;
        for (const std::string& line : Lines(recording))
            if (line.rfind("key ", 0) == 0 || line.rfind("type ", 0) == 0) keys += line + "\n";
        // Both cases must leave the same three lines, with one X for each of the six letters.
        EXPECT_EQ(keys, "key Enter\ntype XXXXXX\nkey Enter\n") << recording;
        std::string output;
        // The replay types XXXXXX, which is not the password, so the item is refused and the
        // program does not end by itself as it did in the session.
        EXPECT_EQ(Replay(1, &output, "replay"), 124);
        EXPECT_TRUE(Holds(output, "This password is not authorized.")) << output;
    }
}

}  // namespace
