// The replay device: its lines, the keys and mouse changes it hands out one
// wait at a time, the clock, disks and network it describes, and its dumps.
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/device.h"
#include "platform/platform.h"
#include "tests/support/fixture.h"

namespace {

// Runs each test against a fresh temporary directory that holds one replay script and the file the
// device writes to. A test passes script text to Start, which writes the file and starts the
// machine on it; then it drives the program side through waits and key reads and compares the
// platform's answers or the text from Output. The environment variables have to name both files
// before Start, because the device is started with no other arguments. Exit_Code_Of turns an exit
// into a return value: 124 when the script runs out, 125 when a script is refused, -1 when the
// call simply returns.
class Replay_Test : public ::testing::Test {
protected:
    std::string directory;
    std::string replay_name, output_name;

    void SetUp() override {
        // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/vxreplayXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        replay_name = directory + "/test.replay";
        output_name = directory + "/replay.out";
        setenv("VX_REPLAY", replay_name.c_str(), 1);
        setenv("VX_REPLAY_OUT", output_name.c_str(), 1);
    }

    void TearDown() override {
        // The machine is finished while its files and environment variables still exist. The files
        // go before rmdir, which removes only an empty directory, so a test that puts anything
        // else in there must delete it itself.
        Platform_Finish(0);
        unsetenv("VX_REPLAY");
        unsetenv("VX_REPLAY_OUT");
        unlink(replay_name.c_str());
        unlink(output_name.c_str());
        rmdir(directory.c_str());
    }

    // Starts the machine on a replay of these lines; returns the exit code
    // when the device refused to start, else -1.
    int Start(const std::string& lines, Code_Page code_page = CODE_PAGE_437) {
        // Mode "wb" cuts the file to nothing first, so a test can call Start repeatedly and each
        // script stands alone.
        std::FILE* file = std::fopen(replay_name.c_str(), "wb");
        std::fwrite(lines.data(), 1, lines.size(), file);
        std::fclose(file);
        return Exit_Code_Of([&] { Machine_Start(code_page, &replay_device); });
    }

    // Gives the raw bytes written so far, or empty text when there is no file yet. It can be
    // called in the middle of a run, since a dump is readable as soon as its wait is over.
    std::string Output() {
        std::string text;
        std::FILE* file = std::fopen(output_name.c_str(), "rb");
        if (!file) return text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
        return text;
    }

    // One wait of the program, as Wait_For_Event makes it: the mouse is
    // polled, then the keyboard is asked.
    static bool Wait_Once() {
        // The mouse values are thrown away; the poll is made because both calls together count as
        // a wait, and the keyboard question alone takes no line from the script. The result is
        // true only if the wait brought a key, so mouse, resize, minute and dump lines give false.
        std::uint16_t x, y, buttons;
        Platform_Mouse_State(&x, &y, &buttons);
        return Platform_Key_Waiting();
    }

    // Formats the weekday first, with 0 for Sunday, then month-day and time: Monday 5 January at
    // nine is "1 01-05 09:00". No year appears because Platform_Date returns none, so a wrong year
    // shows only through the weekday.
    static std::string Date_And_Time() {
        std::uint8_t day_of_week, month, day, hour, minute;
        Platform_Date(&day_of_week, &month, &day);
        Platform_Time_Of_Day(&hour, &minute);
        char text[32];
        std::snprintf(text, sizeof text, "%d %02d-%02d %02d:%02d", day_of_week, month, day, hour, minute);
        return text;
    }
};

// All names go into one script, so the reads must follow the table's order exactly. A key that
// gave one byte too many or too few would shift every case after it.
TEST_F(Replay_Test, KeyNamesGiveBiosCodes) {
    struct Case {
        const char* name;
        std::uint8_t char_code, scan;  // scan is read only for extended keys
    };
    const Case cases[] = {
        {"Enter", 0x0D, 0},
        {"Esc", 0x1B, 0},
        {"Backspace", 0x08, 0},
        {"Tab", 0x09, 0},
        {"Space", 0x20, 0},
        {"Up", 0, 0x48},
        {"Down", 0, 0x50},
        {"Left", 0, 0x4B},
        {"Right", 0, 0x4D},
        {"Home", 0, 0x47},
        {"End", 0, 0x4F},
        {"PgUp", 0, 0x49},
        {"PgDn", 0, 0x51},
        {"Ins", 0, 0x52},
        {"Del", 0, 0x53},
        {"F1", 0, 0x3B},
        {"F10", 0, 0x44},
        {"Shift+F1", 0, 0x54},
        {"Shift+F10", 0, 0x5D},
        {"Ctrl+F1", 0, 0x5E},
        {"Ctrl+F10", 0, 0x67},
        {"Alt+F1", 0, 0x68},
        {"Alt+F10", 0, 0x71},
        {"Alt+A", 0, 0x1E},
        {"Alt+M", 0, 0x32},
        {"Alt+Z", 0, 0x2C},
        {"Alt+1", 0, 0x78},
        {"Alt+9", 0, 0x80},
        {"Alt+0", 0, 0x81},
        {"Ctrl+A", 0x01, 0},
        {"Ctrl+Z", 0x1A, 0},
        {"a", 'a', 0},
        {"A", 'A', 0},
        {"#", '#', 0},
        {"7", '7', 0},
        {"\xC3\xA9", 0x82, 0},      // é
        {"\xE2\x95\x90", 0xCD, 0},  // ═
        {"enter", 0x0D, 0},
        {"alt+q", 0, 0x10},
        {"SHIFT+f2", 0, 0x55},
    };
    std::string lines;
    for (const Case& c : cases) lines += std::string("key ") + c.name + "\n";
    ASSERT_EQ(Start(lines), -1) << Output();
    for (const Case& c : cases) {
        EXPECT_EQ(Platform_Read_Key(), c.char_code) << c.name;
        // A key without a character arrives as two reads, 0 and then the scan code: F1 reads as 0,
        // 3Bh. The second read is made only then, since for a plain key it would already take the
        // next line.
        if (c.char_code == 0) {
            EXPECT_EQ(Platform_Read_Key(), c.scan) << c.name;
        }
        EXPECT_FALSE(Machine_Keys_Waiting()) << c.name << " gave more than one key";
    }
}

// Blanks inside the text and a # after its start are typed as they stand, while the blank and
// carriage return at the end are dropped. The expected "a #b  c x" is therefore seven typed
// characters, the text of the second line up to c, followed by the x of the key line... with no
// separator of its own.
TEST_F(Replay_Test, TypeGivesOneKeyPerWaitWithBlanksAndHash) {
    // Leading blanks and comment lines around it do not change the text.
    ASSERT_EQ(Start("# a comment\n\n   type a #b  c \r\n  # type no\nkey x\n"), -1);
    // Nothing is taken while the program does not wait.
    EXPECT_FALSE(Platform_Key_Waiting());
    std::string typed;
    // The endless loop is left only by the exit with 124 at the end of the script. The typed text
    // is captured by reference and so survives that exit.
    EXPECT_EQ(Exit_Code_Of([&] {
                  for (;;) {
                      EXPECT_TRUE(Wait_Once());
                      typed.push_back(static_cast<char>(Platform_Read_Key()));
                      // Asking again without a mouse poll must find nothing, which proves that the
                      // wait handed over a single character and not the whole line.
                      EXPECT_FALSE(Platform_Key_Waiting());
                  }
              }),
              124);
    EXPECT_EQ(typed, "a #b  c x");
}

// A character the code page lacks is dropped without a substitute. In the first case é becomes
// 82h, ø vanishes, Ω becomes EAh and the ! stays as it is.
TEST_F(Replay_Test, TypedCharactersBecomeBytesOfTheCodePage) {
    struct Case {
        Code_Page code_page;
        const char* text;
        const char* bytes;
    };
    const Case cases[] = {
        {CODE_PAGE_437, "\xC3\xA9\xC3\xB8\xCE\xA9!", "\x82\xEA!"},      // é, ø (none in 437), Ω
        {CODE_PAGE_865, "\xC3\xB8\xC3\x98\xC2\xA2", "\x9B\x9D"},        // ø, Ø, ¢ (none in 865)
        {CODE_PAGE_KAMENICKY, "\xC4\x8D\xC5\xA1\xC3\xA7", "\x87\xA8"},  // č, š, ç (none)
        {CODE_PAGE_437, "\xE2\x98\x83\tz", "\tz"},                      // ☃ dropped; a tab is the Tab key
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Start(std::string("type ") + c.text + "\n", c.code_page), -1) << Output();
        std::string typed;
        EXPECT_EQ(Exit_Code_Of([&] {
                      while (Wait_Once()) typed.push_back(static_cast<char>(Platform_Read_Key()));
                  }),
                  124);
        EXPECT_EQ(typed, c.bytes) << c.text;
    }
}

// Script positions are character cells and the mouse answers in units of 8 per cell, so cell 3,1
// reads as 24,8 and cell 79,24 as 632,192. Buttons are 1 for left, 2 for right and 3 for both. A
// click takes two waits and a mouse line one, so the four lines fill six waits.
TEST_F(Replay_Test, ClickIsAPressThenARelease) {
    ASSERT_EQ(Start("click 3 1\nmouse 5 2 both\nclick 79 24 right\nmouse 0 0\n"), -1);
    Platform_Mouse_Reset();
    struct Expected {
        std::uint16_t x, y, buttons;
    };
    const Expected expected[] = {{24, 8, 1},    {24, 8, 0},    {40, 16, 3},
                                 {632, 192, 2}, {632, 192, 0}, {0, 0, 0}};
    for (const Expected& e : expected) {
        EXPECT_FALSE(Wait_Once());
        std::uint16_t x, y, buttons;
        // Polling again after the wait returns the same state; it does not run ahead to the
        // release.
        Platform_Mouse_State(&x, &y, &buttons);
        EXPECT_EQ(x, e.x);
        EXPECT_EQ(y, e.y);
        EXPECT_EQ(buttons, e.buttons);
    }
    EXPECT_EQ(Exit_Code_Of([] { Wait_Once(); }), 124);
}

// Each of the four lines after "screen" costs one wait. The screen line is applied at the start,
// while a resize leaves the size alone until a wait reaches it. The resize notice holds for that
// wait and is gone after the next one.
TEST_F(Replay_Test, ResizeIsAnInputThatTheMachineTakesAtItsWait) {
    ASSERT_EQ(Start("screen 40 12\nresize 120 40\nmouse 119 39\nresize 0 0\ndump\n"), -1);
    EXPECT_EQ(Machine_Columns(), 40) << "the start-up size holds until the first wait";
    EXPECT_FALSE(Wait_Once());
    EXPECT_EQ(Machine_Columns(), 120);
    EXPECT_EQ(Machine_Rows(), 40);
    EXPECT_TRUE(Platform_Screen_Resized());
    // Cell 119,39 is the last one of a 120x40 screen and would lie outside the 40x12 the run began
    // with.
    EXPECT_FALSE(Wait_Once());  // the pointer line, whose cell the new size holds
    EXPECT_FALSE(Platform_Screen_Resized());
    EXPECT_FALSE(Wait_Once());
    EXPECT_TRUE(Platform_Screen_Resized());
    EXPECT_EQ(Machine_Columns(), 80) << "a size nobody knows is the standard screen";
    EXPECT_EQ(Machine_Rows(), 25);
    EXPECT_FALSE(Wait_Once());
    // Only the first 29 characters are compared, enough to show the size and cursor; the 25 rows
    // that follow do not matter here.
    EXPECT_EQ(Output().substr(0, 29), "--- screen 80x25 cursor 0,0 s");
}

// The dates sit around leap days, where a wrong rule shifts the weekday by one. Neither 1900 nor
// 2100 has a 29 February, so counting one would make 1 March 1900 a Friday (5) instead of Thursday
// (4); 2000 does have one.
TEST_F(Replay_Test, DayOfWeekFollowsFromTheDate) {
    struct Case {
        const char* line;
        const char* reading;
    };
    const Case cases[] = {
        {"", "1 01-05 09:00"},  // no clock line: Monday 5 January 2026, 09:00
        {"clock 2000-02-29 13:07", "2 02-29 13:07"},
        {"clock 1980-01-01 00:00", "2 01-01 00:00"},
        {"clock 2026-03-01 23:59", "0 03-01 23:59"},
        {"clock 1900-03-01 12:00", "4 03-01 12:00"},
        {"clock 2100-03-01 12:00", "1 03-01 12:00"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Start(std::string(c.line) + "\n"), -1) << Output();
        EXPECT_EQ(Date_And_Time(), c.reading) << c.line;
    }
}

// A minute line is an input, so the clock moves only once a wait has taken it. Without a number it
// means one minute, and "minute 0" still uses up its wait. Sixty minutes from 23:30 on 28 February
// 2024 lead to 00:30 on the 29th, since that is a leap year.
TEST_F(Replay_Test, MinutesMoveTheClockOverMidnightAndMonthEnds) {
    struct Case {
        const char* lines;
        const char* reading;
    };
    const Case cases[] = {
        {"minute\n", "1 01-05 09:01"},
        {"clock 2026-01-05 09:59\nminute 1\n", "1 01-05 10:00"},
        {"clock 2025-12-31 23:59\nminute\n", "4 01-01 00:00"},
        {"clock 2024-02-28 23:30\nminute 60\n", "4 02-29 00:30"},
        {"clock 2023-02-28 23:59\nminute\n", "3 03-01 00:00"},
        {"clock 2026-04-30 22:00\nminute 180\n", "5 05-01 01:00"},
        {"minute 527045\n", "3 01-06 09:05"},  // 366 days and 5 minutes on: 2027, a Wednesday
        {"minute 0\n", "1 01-05 09:00"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Start(c.lines), -1) << Output();
        EXPECT_FALSE(Wait_Once());
        EXPECT_EQ(Date_And_Time(), c.reading) << c.lines;
    }
}

TEST_F(Replay_Test, DisksAndDiskettesAnswerAsDescribed) {
    ASSERT_EQ(Start("disk @ 1000000\ndisk C fail\ndisk d 70000000000\nfloppy B empty\nfloppy A formatted\n"),
              -1);
    // Drive 0 is the one written @ in the script, 1 is A, 2 is B and so on, with letters in either
    // case. A failure becomes -1 to keep it apart from a disk with 0 bytes free.
    auto free_bytes = [](std::uint8_t drive) -> long long {
        std::uint64_t bytes = 0;
        if (!Platform_Free_Space(drive, &bytes)) return -1;
        return static_cast<long long>(bytes);
    };
    EXPECT_EQ(free_bytes(0), 1000000);
    EXPECT_EQ(free_bytes(3), -1);
    // This size does not fit in 32 bits, so the value has to stay 64 bits wide all the way.
    EXPECT_EQ(free_bytes(4), 70000000000ll);  // any size, as it is
    EXPECT_EQ(free_bytes(5), -1);            // a drive not named fails
    // A formatted diskette reports this free space without a disk line of its own, while the empty
    // drive B below fails.
    EXPECT_EQ(free_bytes(1), 1457664);
    EXPECT_EQ(free_bytes(2), -1);
    EXPECT_EQ(free_bytes(27), -1);
    // Bit 0 says that diskette drives exist and the bits from 40h up hold their number less one. B
    // counts although it is empty: 01h + 40h = 41h.
    EXPECT_EQ(Platform_Equipment_Byte(), 0x41);  // diskettes present, two drives

    // A new start forgets the earlier description, so B is gone and one drive leaves just 01h.
    ASSERT_EQ(Start("floppy A empty\n"), -1);
    EXPECT_EQ(Platform_Equipment_Byte(), 0x01);
    ASSERT_EQ(Start(""), -1);
    EXPECT_EQ(Platform_Equipment_Byte(), 0x00);
    EXPECT_EQ(free_bytes(0), -1);
}

// Machine lines before the first input hold from the start. Later ones wait until the script is
// read past them, so the program sees them change together with the next key.
TEST_F(Replay_Test, MachineLinesAfterTheFirstInputTakeEffectWhenReached) {
    ASSERT_EQ(Start("netware fs1 JDOE STAFF ADMIN\nkey a\nfloppy A formatted\nnetware FS2 JD2\n"
                    "clock 2026-07-04 18:30\nkey b\n"),
              -1);
    // A fatal check, since the lines below index the list. The server name is stored in capitals:
    // fs1 in the script is FS1 here.
    ASSERT_EQ(machine_connections.size(), 1u);
    EXPECT_EQ(machine_connections[0].server, "FS1");
    EXPECT_EQ(machine_connections[0].user, "JDOE");
    EXPECT_EQ(machine_connections[0].groups, (std::vector<std::string>{"STAFF", "ADMIN"}));
    EXPECT_EQ(Platform_Read_Key(), 'a');
    // Reading 'a' stops at that key, so the diskette, connection and clock lines after it are
    // still pending. The read of 'b' passes over all three before it returns.
    EXPECT_EQ(Platform_Equipment_Byte(), 0x00);
    EXPECT_EQ(Date_And_Time(), "1 01-05 09:00");
    EXPECT_EQ(Platform_Read_Key(), 'b');
    EXPECT_EQ(Platform_Equipment_Byte(), 0x01);
    EXPECT_EQ(Date_And_Time(), "6 07-04 18:30");
    ASSERT_EQ(machine_connections.size(), 2u);
    EXPECT_EQ(machine_connections[1].server, "FS2");
    EXPECT_TRUE(machine_connections[1].groups.empty());
}

TEST_F(Replay_Test, NetwareLocalIsTheHostsLoginBesideTheDeclaredConnections) {
    const passwd* account = getpwuid(geteuid());
    if (!account) GTEST_SKIP() << "this user has no account entry";
    // The names are copied before Start, because getpwuid and getgrgid return storage that a later
    // lookup may overwrite.
    std::string name = account->pw_name;
    const group* primary = getgrgid(account->pw_gid);
    std::string primary_name = primary ? primary->gr_name : "";
    ASSERT_EQ(Start("netware FS1 JDOE\nnetware local\n"), -1);
    ASSERT_EQ(machine_connections.size(), 2u);
    EXPECT_EQ(machine_connections[0].user, "JDOE");
    EXPECT_EQ(machine_connections[1].user, name);
    // This reference is good only until the next Start, which fills the connection list anew.
    const std::vector<std::string>& groups = machine_connections[1].groups;
    // A group number may have no name on the host; there is then nothing to look for.
    if (!primary_name.empty()) {
        EXPECT_NE(std::find(groups.begin(), groups.end(), primary_name), groups.end());
    }
    EXPECT_EQ(machine_connections[1].server.find_first_of("abcdefghijklmnopqrstuvwxyz"), std::string::npos);

    // The host's client turned off is off under the replay too.
    setenv("VXNET", "none", 1);
    // The local line is still accepted but adds no connection, so FS1 moves from second place to
    // first.
    EXPECT_EQ(Start("netware local\nnetware FS1 JDOE\n"), -1);
    unsetenv("VXNET");
    ASSERT_EQ(machine_connections.size(), 1u);
    EXPECT_EQ(machine_connections[0].server, "FS1");
}

TEST_F(Replay_Test, WithoutNetwareLinesThereIsNoClient) {
    ASSERT_EQ(Start("key a\n"), -1);
    std::uint16_t handle = 0;
    // Zero would mean success; with no netware line the call has to fail even though a machine is
    // running.
    EXPECT_NE(NWGetDefaultConnectionID(&handle), 0);
}

// The low byte of a cell is its character and the high byte its attribute, so 1F41h shows as A in
// the text and 1F in the attribute rows. Rows keep their full width, trailing blanks included, and
// cells never written show as a blank with attribute 07.
TEST_F(Replay_Test, DumpsShowGlyphsAttributesAndCursorAndTheEndWritesAFinalDump) {
    ASSERT_EQ(Start("screen 4 2\nmode 7\ndump\n"), -1);
    EXPECT_EQ(Machine_Columns(), 4);
    EXPECT_EQ(Machine_Rows(), 2);
    EXPECT_EQ(Platform_Video_Mode(), 7);
    Platform_Write_Cell(0, 0, 0x1F41);  // A
    Platform_Write_Cell(1, 0, 0x07C4);  // ─
    Platform_Write_Cell(2, 0, 0x0000);  // 00h shows as a blank
    Platform_Write_Cell(3, 1, 0x4E01);  // ☺
    Platform_Set_Cursor_Position(2, 1);
    // This wait takes the dump line, so the first dump freezes the screen before the changes
    // below.
    EXPECT_FALSE(Wait_Once());
    Platform_Set_Cursor_Shape(16, 0, 7);
    Platform_Set_Cursor_Position(3, 0);
    Platform_Write_Cell(0, 1, 0xA0FB);  // √
    // The script has no input left, so the read ends the run, and the final dump shows the changed
    // cell, the moved cursor and "hidden".
    EXPECT_EQ(Exit_Code_Of([] { Platform_Read_Key(); }), 124);
    EXPECT_EQ(Output(),
              "--- screen 4x2 cursor 2,1 shown\n"
              "A\xE2\x94\x80  \n"
              "   \xE2\x98\xBA\n"
              "--- attributes\n"
              "1F070007\n"
              "0707074E\n"
              "--- screen 4x2 cursor 3,0 hidden\n"
              "A\xE2\x94\x80  \n"
              "\xE2\x88\x9A  \xE2\x98\xBA\n"
              "--- attributes\n"
              "1F070007\n"
              "A007074E\n");
}

// Bytes 87h and A8h are ç and ¿ in code page 437, so this fails if the dump ignores the page given
// at the start. With no input lines, the first wait already ends the run and writes the dump.
TEST_F(Replay_Test, DumpsUseTheGlyphsOfTheEditionsCodePage) {
    ASSERT_EQ(Start("screen 3 1\n", CODE_PAGE_KAMENICKY), -1);
    Platform_Write_Cell(0, 0, 0x0787);  // č
    Platform_Write_Cell(1, 0, 0x07A8);  // š
    Platform_Write_Cell(2, 0, 0x07C9);  // ╔
    EXPECT_EQ(Exit_Code_Of([] { Wait_Once(); }), 124);
    EXPECT_EQ(Output(),
              "--- screen 3x1 cursor 0,0 shown\n\xC4\x8D\xC5\xA1\xE2\x95\x94\n--- attributes\n070707\n");
}

// The whole script is checked at the start: a bad third line is refused before the program has
// read the key on the first. Blank lines count in the numbering. Positions are checked against the
// size in force at that line, so after "resize 50 20" column 50 is outside, the last being 49.
TEST_F(Replay_Test, LinesTheDeviceCannotFollowEndTheRunWithTheirLineNumber) {
    struct Case {
        const char* lines;
        int line;
    };
    const Case cases[] = {
        {"jump 3\n", 1},
        {"key a\n\nkey F11\n", 3},
        {"key Ctrl+1\n", 1},
        {"key Alt+\n", 1},
        {"key F0\n", 1},
        {"key Enter Esc\n", 1},
        {"key\n", 1},
        {"mouse 80 0\n", 1},
        {"screen 40 10\nmouse 0 10\n", 2},
        {"resize 100 30\nmouse 99 29\nresize 50 20\nclick 50 0\n", 4},  // outside the size reached
        {"resize 256 25\n", 1},
        {"resize 0 25\n", 1},
        {"resize 80\n", 1},
        {"mouse 1 1 middle\n", 1},
        {"click 1 1 both\n", 1},
        {"click 1\n", 1},
        {"clock 2025-02-29 10:00\n", 1},
        {"clock 2100-02-29 10:00\n", 1},  // a century year is no leap year unless it divides by 400
        {"clock 2025-1-5 10:00\n", 1},
        {"clock 2025-01-05 24:00\n", 1},
        {"clock 2025-01-05\n", 1},
        {"disk 1 500\n", 1},
        {"disk C lots\n", 1},
        {"disk C 99999999999999999999999\n", 1},
        {"floppy C formatted\n", 1},
        {"floppy A full\n", 1},
        {"screen 0 25\n", 1},
        {"screen 300 25\n", 1},
        {"mode -1\n", 1},
        {"key Enter\nscreen 40 20\n", 2},
        {"dump\nmode 7\n", 2},
        {"minute x\n", 1},
        {"minute 1 2\n", 1},
        {"dump now\n", 1},
        {"netware FS1\n", 1},
        {"type \xFF\n", 1},
        {"Key Enter\n", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Start(c.lines), 125) << c.lines;
        std::string prefix = "replay line " + std::to_string(c.line) + ": ";
        // Searching backwards from position 0 can match only there, so this tests that the output
        // begins with the prefix.
        EXPECT_EQ(Output().rfind(prefix, 0), 0u) << c.lines << " gave " << Output();
        EXPECT_EQ(Output().back(), '\n');
    }
    EXPECT_EQ(Start("key a\nkey Shift+F11\n"), 125);
    EXPECT_EQ(Output(), "replay line 2: unknown key name: Shift+F11\n");
}

// A line of the wrong length names the form of its own kind.
TEST_F(Replay_Test, AMistypedLineNamesItsForm) {
    // Whole outputs are compared, which also shows that each start replaces the text of the one
    // before. For "screen 80" after a key, the misplaced line is reported rather than its missing
    // number.
    const struct {
        const char* lines;
        const char* said;
    } cases[] = {
        {"screen 80\n", "replay line 1: expected \"screen COLS ROWS\"\n"},
        {"mode\n", "replay line 1: expected \"mode N\"\n"},
        {"key a\nscreen 80\n", "replay line 2: screen must stand before the first input line\n"},
        {"clock 2026-1-5 9:00\n", "replay line 1: expected \"clock YYYY-MM-DD HH:MM\"\n"},
        {"disk C\n", "replay line 1: expected \"disk L FREE\"\n"},
        {"netware FS1\n", "replay line 1: expected \"netware SERVER USER GROUP...\"\n"},
        {"netware\n", "replay line 1: expected \"netware SERVER USER GROUP...\"\n"},
        {"key\n", "replay line 1: expected \"key NAME\"\n"},
        {"mouse 1\n", "replay line 1: expected \"mouse COL ROW [BUTTONS]\"\n"},
        {"click 1 2 left now\n", "replay line 1: expected \"click COL ROW [left/right]\"\n"},
        {"minute 1 2\n", "replay line 1: expected \"minute [N]\"\n"},
        {"dump now\n", "replay line 1: expected \"dump\"\n"},
        {"resize 80\n", "replay line 1: expected \"resize COLS ROWS\"\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Start(c.lines), 125) << c.lines;
        EXPECT_EQ(Output(), c.said) << c.lines;
    }
}

TEST_F(Replay_Test, WithoutAnOutputFileTheReplayWritesToStandardError) {
    unsetenv("VX_REPLAY_OUT");
    // Flushed before the switch so that text already buffered cannot land in the capture file, and
    // again before switching back so that the replay's message does.
    std::fflush(stderr);
    int saved = dup(STDERR_FILENO);
    std::FILE* capture = std::fopen(output_name.c_str(), "wb");
    ASSERT_NE(capture, nullptr);
    dup2(fileno(capture), STDERR_FILENO);
    // The code is kept and checked only after standard error is restored; otherwise a failure
    // message could end up in the capture.
    int code = Start("screen 2 1\nkey a\njump\n");
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(capture);
    EXPECT_EQ(code, 125);
    EXPECT_EQ(Output(), "replay line 3: unknown line: jump\n");
}

TEST_F(Replay_Test, AReplayFileThatCannotBeReadEndsTheRun) {
    unlink(replay_name.c_str());
    // Machine_Start is called directly because Start would create the file. There is no line to
    // blame, so the message carries no line number.
    EXPECT_EQ(Exit_Code_Of([] { Machine_Start(CODE_PAGE_437, &replay_device); }), 125);
    EXPECT_EQ(Output(), "replay: cannot read " + replay_name + "\n");
}

// A device would never end and a FIFO without a writer would block the
// opening: only a regular file is a replay.
TEST_F(Replay_Test, OnlyARegularFileIsAReplay) {
    std::string fifo = directory + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The first name is spelled out as std::string because all elements of the braced list must
    // have one type for the loop to deduce it.
    for (const std::string& name : {std::string("/dev/zero"), fifo, directory}) {
        setenv("VX_REPLAY", name.c_str(), 1);
        EXPECT_EQ(Exit_Code_Of([] { Machine_Start(CODE_PAGE_437, &replay_device); }), 125) << name;
        EXPECT_EQ(Output(), "replay: cannot read " + name + "\n");
    }
    // Removed here since TearDown knows only the two usual files, and its rmdir would fail on a
    // directory that still holds the FIFO.
    unlink(fifo.c_str());
}

}  // namespace
