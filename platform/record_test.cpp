// The recorder: a session recorded on one device and replayed on the replay
// device shows the program the same keys, pointer, clock and answers; the
// files it makes; what a masked entry leaves in them.
#include "platform/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/platform.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

class Record_Test : public Vorlix_Test {
protected:
    std::string directory, base;

    void SetUp() override {
        Vorlix_Test::SetUp();
        char pattern[] = "/tmp/vxrecordXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        base = directory + "/session";
        setenv("VX_RECORD", base.c_str(), 1);
    }

    void TearDown() override {
        Record_Finish(0);
        Platform_Finish(0);
        unsetenv("VX_RECORD");
        unsetenv("VX_REPLAY");
        unsetenv("VX_REPLAY_OUT");
        fs::remove_all(directory);
    }

    std::string Recorded(int number = 1) {
        std::string text;
        std::FILE* file = std::fopen((base + "." + std::to_string(number)).c_str(), "rb");
        if (!file) return text;
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
        std::fclose(file);
        return text;
    }

    // Starts the replay device on the first recorded file.
    void Start_Replay() {
        Record_Finish(0);
        unsetenv("VX_RECORD");
        std::string replay = base + ".1", output = directory + "/replay.out";
        setenv("VX_REPLAY", replay.c_str(), 1);
        setenv("VX_REPLAY_OUT", output.c_str(), 1);
        ASSERT_EQ(Exit_Code_Of([] { Machine_Start(CODE_PAGE_437, &replay_device); }), -1)
            << "the replay device refused the recording:\n"
            << Recorded();
    }
};

// What a program sees of the machine while it waits as the menu does (the
// pointer's cell, the clock, then a key), one line per change, until its input runs
// out. Some keys make it ask the machine: d the free space of C:, f the
// diskette drives and the free space of A:.
std::vector<std::string> Run_Program() {
    std::vector<std::string> seen;
    std::string pointer, clock;
    auto Note = [&](const std::string& what, std::string* last) {
        if (what != *last) seen.push_back(what);
        *last = what;
    };
    auto Space = [&](std::uint8_t drive) {
        std::uint64_t free_bytes = 0;
        bool answered = Platform_Free_Space(drive, &free_bytes);
        seen.push_back("drive " + std::to_string(drive) + ": " +
                       (answered ? std::to_string(free_bytes) : "fails"));
    };
    int code = Exit_Code_Of([&] {
        for (;;) {
            std::uint16_t x = 0, y = 0, buttons = 0;
            Platform_Mouse_State(&x, &y, &buttons);
            Note("pointer " + std::to_string(x / 8) + "," + std::to_string(y / 8) + " " +
                     std::to_string(buttons),
                 &pointer);
            std::uint8_t hour = 0, minute = 0, day_of_week = 0, month = 0, day = 0;
            Platform_Time_Of_Day(&hour, &minute);
            Platform_Date(&day_of_week, &month, &day);
            char time[40];
            std::snprintf(time, sizeof time, "clock %d %02d-%02d %02d:%02d", day_of_week, month, day, hour,
                          minute);
            Note(time, &clock);
            if (!Platform_Key_Waiting()) continue;
            std::uint8_t character = Platform_Read_Key();
            seen.push_back(character ? "character " + std::to_string(character)
                                     : "scan " + std::to_string(Platform_Read_Key()));
            if (character == 'd') Space(3);
            if (character == 'f') {
                seen.push_back("equipment " + std::to_string(Platform_Equipment_Byte()));
                Space(1);
            }
        }
    });
    seen.push_back("end " + std::to_string(code));
    return seen;
}

TEST_F(Record_Test, ARecordedSessionReplaysAsTheProgramSawIt) {
    // Keys as the terminal gives them: each character with its key's scan
    // code, and the scan codes of the extended keys.
    const std::uint8_t keys[][2] = {
        {'a', 0x1E}, {'Z', 0x2C},  {'7', 0x08},  {' ', 0x39},  {'#', 0x04},  {'"', 0x28},  {0x82, 0},
        {0xC4, 0},   {0x0D, 0x1C}, {0x1B, 0x01}, {0x09, 0x0F}, {0x08, 0x0E}, {0x01, 0x1E}, {0x0A, 0x1C},
        {0, 0x48},   {0, 0x50},    {0, 0x4B},    {0, 0x4D},    {0, 0x47},    {0, 0x4F},    {0, 0x49},
        {0, 0x51},   {0, 0x52},    {0, 0x53},    {0, 0x3B},    {0, 0x44},    {0, 0x56},    {0, 0x62},
        {0, 0x71},   {0, 0x2D},    {0, 0x78},    {0, 0x81},    {'b', 0x30},
    };
    Fake_Clock(23, 58, 3, 12, 31);
    Fake_Disk(3, 5000000000000);  // beyond 32 bits
    Fake_Disk(1, 1457664);
    Fake_Equipment(0x41);  // two diskette drives
    for (const auto& key : keys) Fake_Key(key[0], key[1]);
    Fake_Mouse(10, 5);
    Fake_Mouse(10, 5, 1);  // a click
    Fake_Mouse(10, 5, 0);
    Fake_Mouse(12, 6, 2);  // a press released elsewhere
    Fake_Mouse(13, 6, 0);
    Fake_Minute();
    Fake_Key('d', 0x20);
    Fake_Minute();  // the fake clock turns 24:00 into 0:00 of the same day: it went back
    Fake_Key('f', 0x21);
    Fake_Mouse(200, 200);  // beyond the screen
    Record_Start();
    std::vector<std::string> live = Run_Program();
    ASSERT_EQ(live.back(), "end 124");

    Start_Replay();
    std::vector<std::string> replayed = Run_Program();
    EXPECT_EQ(replayed, live) << Recorded();

    std::string recording = Recorded();
    EXPECT_NE(recording.find("\nclick 10 5 left\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find("\nmouse 12 6 right\nmouse 13 6\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find("\ntype aZ7 #\"\xC3\xA9\xE2\x94\x80\n"), std::string::npos) << recording;
}

// The turn of a day in February and of a year is one minute to the
// replay, which then shows the program the same date and day of the week.
TEST_F(Record_Test, TheTurnOfADayInFebruaryAndOfAYearIsAMinute) {
    const struct {
        const char* name;
        std::uint8_t day_of_week, month, day;                 // 23:58 on this day
        std::uint8_t next_day_of_week, next_month, next_day;  // then 0:00 of the next
    } turns[] = {
        {"February 29 of a leap year", 4, 2, 29, 5, 3, 1},
        {"the last day of the year", 4, 12, 31, 5, 1, 1},
        {"a day in February", 1, 2, 9, 2, 2, 10},
    };
    for (const auto& turn : turns) {
        SCOPED_TRACE(turn.name);
        Fake_Clock(23, 58, turn.day_of_week, turn.month, turn.day);
        Fake_Key('a', 0x1E);
        Fake_Minute();
        Fake_Key('b', 0x30);
        Fake_New_Day(turn.next_day_of_week, turn.next_month, turn.next_day);
        Fake_Key('c', 0x2E);
        Record_Start();
        std::vector<std::string> live = Run_Program();
        ASSERT_EQ(live.back(), "end 124");
        const std::string recording = Recorded();
        EXPECT_NE(recording.find("\nminute\ntype b\nminute\ntype c\n"), std::string::npos) << recording;
        EXPECT_EQ(recording.find("minute 0"), std::string::npos) << "the clock never went back\n"
                                                                 << recording;
        Start_Replay();
        EXPECT_EQ(Run_Program(), live) << recording;
        TearDown();
        SetUp();
    }
}

TEST_F(Record_Test, BothButtonsPressedAndReleasedOnOneCell) {
    Fake_Mouse(10, 5);
    Fake_Mouse(10, 5, 1);
    Fake_Mouse(10, 5, 3);
    Fake_Mouse(10, 5, 2);
    Fake_Mouse(10, 5, 0);
    Fake_Mouse(10, 5, 2);
    Fake_Mouse(10, 5, 3);
    Fake_Mouse(10, 5, 0);
    Record_Start();
    std::vector<std::string> live = Run_Program();
    ASSERT_EQ(live.back(), "end 124");
    const std::string recording = Recorded();
    Start_Replay();
    EXPECT_EQ(Run_Program(), live) << recording;
    // Only a press of one button and its release on the cell are a click.
    EXPECT_NE(recording.find("mouse 10 5 left\nmouse 10 5 both\nclick 10 5 right\n"
                             "mouse 10 5 right\nmouse 10 5 both\nmouse 10 5\n"),
              std::string::npos)
        << recording;
}

TEST_F(Record_Test, KeysNoReplayLineGivesAreNotedWithoutTheirCharacter) {
    Fake_Key(0, 0x85);     // F11
    Fake_Key(0x1C, 0x2B);  // Ctrl+Backslash
    Fake_Key('q', 0x10);
    Record_Start();
    Run_Program();
    std::string recording = Recorded();
    EXPECT_NE(recording.find("# a key no replay line gives: scan code 85h\n"), std::string::npos)
        << recording;
    EXPECT_NE(recording.find("# a character no replay line gives\ntype q\n"), std::string::npos) << recording;
}

TEST_F(Record_Test, AnAnswerStandsBeforeTheInputsTheProgramHadWhenItAsked) {
    // One poll brings three keys; the program asks for the free space after
    // the first of them, and again after a later wait.
    Fake_Disk(3, 1024000);
    Fake_Key('x', 0x2D);
    Fake_Key(0x0D, 0x1C);
    Record_Start();
    std::uint16_t x, y, buttons;
    std::uint64_t free_bytes = 0;
    Platform_Mouse_State(&x, &y, &buttons);
    ASSERT_TRUE(Platform_Key_Waiting());
    Machine_Push_Key('y', 0x15);
    Machine_Push_Key('z', 0x2C);
    EXPECT_EQ(Platform_Read_Key(), 'x');
    ASSERT_TRUE(Platform_Free_Space(3, &free_bytes));
    EXPECT_EQ(Platform_Read_Key(), 'y');
    EXPECT_EQ(Platform_Read_Key(), 'z');
    Platform_Mouse_State(&x, &y, &buttons);
    ASSERT_TRUE(Platform_Key_Waiting());
    EXPECT_EQ(Platform_Read_Key(), 0x0D);
    EXPECT_FALSE(Platform_Free_Space(4, &free_bytes));
    Fake_Disk(3, 2048000);
    ASSERT_TRUE(Platform_Free_Space(3, &free_bytes));
    EXPECT_NE(Recorded().find("disk C 1024000\ntype xyz\ndisk C 2048000\nkey Enter\n"), std::string::npos)
        << Recorded();
}

TEST_F(Record_Test, ATypeLineWrittenOnAsItGrowsTakesAnswersAndMasksBeforeIt) {
    // One batch of keys taken one at a time, as a paste comes in: the
    // "type" line is written on in place as it grows, an answer asked in
    // the middle still goes before it, the keys waiting when an entry
    // opens are masked in it (a two-byte character leaves a blank line),
    // and a later answer goes before the batch again.
    Fake_Disk(3, 1024000);
    Fake_Key('a', 0x1E);
    Record_Start();
    std::uint16_t x, y, buttons;
    std::uint64_t free_bytes = 0;
    Platform_Mouse_State(&x, &y, &buttons);
    ASSERT_TRUE(Platform_Key_Waiting());
    EXPECT_EQ(Platform_Read_Key(), 'a');
    for (char key : std::string("bcdefgh")) {
        Machine_Push_Key(static_cast<std::uint8_t>(key), 0);
        EXPECT_EQ(Platform_Read_Key(), key);
    }
    ASSERT_TRUE(Platform_Free_Space(3, &free_bytes));
    Machine_Push_Key('i', 0x17);
    EXPECT_EQ(Platform_Read_Key(), 'i');
    Machine_Push_Key('j', 0x24);
    Machine_Push_Key(0x82, 0);  // é
    Platform_Masked_Entry(true);
    while (Platform_Key_Buffered()) Platform_Read_Key();
    Machine_Push_Key('k', 0x25);
    Platform_Read_Key();
    Platform_Masked_Entry(false);
    Machine_Push_Key('l', 0x26);
    Platform_Read_Key();
    Fake_Disk(3, 2048000);
    ASSERT_TRUE(Platform_Free_Space(3, &free_bytes));

    std::string recording = Recorded();
    std::size_t first_answer = recording.find("disk C");
    ASSERT_NE(first_answer, std::string::npos) << recording;
    EXPECT_EQ(recording.substr(first_answer),
              "disk C 1024000\ndisk C 2048000\ntype abcdefghiXX\n\ntype Xl\n")
        << recording;
}

TEST_F(Record_Test, AMaskedEntryLeavesOnlyXsAndTheKeysThatEndIt) {
    // The entry opens while keys typed ahead are still in the buffer; more
    // are typed into it, one taken back; then the entry closes.
    Fake_Key(0x0D, 0x1C);
    Record_Start();
    std::uint16_t x, y, buttons;
    Platform_Mouse_State(&x, &y, &buttons);
    ASSERT_TRUE(Platform_Key_Waiting());
    Machine_Push_Key('s', 0x1F);
    Machine_Push_Key(0x82, 0);  // é, two bytes of UTF-8
    Machine_Push_Key(0x09, 0x0F);
    EXPECT_EQ(Platform_Read_Key(), 0x0D);
    Platform_Masked_Entry(true);
    while (Platform_Key_Buffered()) Platform_Read_Key();
    for (const auto& key : {std::pair<int, int>{'c', 0x2E}, {0x08, 0x0E}, {'r', 0x13}, {0x0D, 0x1C}}) {
        Fake_Key(static_cast<std::uint8_t>(key.first), static_cast<std::uint8_t>(key.second));
        Platform_Mouse_State(&x, &y, &buttons);
        ASSERT_TRUE(Platform_Key_Waiting());
        Platform_Read_Key();
    }
    Platform_Masked_Entry(false);
    Fake_Key('o', 0x18);
    Platform_Mouse_State(&x, &y, &buttons);
    ASSERT_TRUE(Platform_Key_Waiting());
    Platform_Read_Key();

    std::string recording = Recorded();
    std::string inputs = recording.substr(recording.find("key Enter"));
    EXPECT_EQ(inputs, "key Enter\ntype XX\nkey X\n\n\n\ntype X\nkey Backspace\ntype X\nkey Enter\ntype o\n");

    Start_Replay();
    std::vector<std::string> replayed = Run_Program();
    std::vector<std::string> characters;
    for (const std::string& line : replayed)
        if (line.rfind("character ", 0) == 0) characters.push_back(line.substr(10));
    EXPECT_EQ(characters, (std::vector<std::string>{"13", "88", "88", "88", "88", "8", "88", "13", "111"}));
}

TEST_F(Record_Test, AResizeIsRecordedOnceAndThePointerMayUseTheNewSize) {
    Fake_Key('a', 0x1E);
    Record_Start();
    std::uint16_t x, y, buttons;
    Platform_Mouse_State(&x, &y, &buttons);
    Machine_Resize(100, 30);
    Machine_Mouse_Cell(95, 28, 0);  // before the new size is taken: held inside the old one
    Platform_Mouse_State(&x, &y, &buttons);
    ASSERT_TRUE(Platform_Key_Waiting());
    Machine_Resize(100, 30);  // the same size again: nothing changes
    Platform_Mouse_Reset();   // as the program lays out the new size
    Machine_Mouse_Cell(95, 28, 0);
    std::string recording = Recorded();
    EXPECT_NE(recording.find("\nresize 100 30\nmouse 79 24\ntype a\nmouse 95 28\n"), std::string::npos)
        << recording;

    Start_Replay();
    for (int wait = 0; wait < 2; ++wait) {
        Platform_Mouse_State(&x, &y, &buttons);
        Platform_Key_Waiting();
    }
    EXPECT_EQ(Machine_Columns(), 100);
    EXPECT_EQ(Machine_Rows(), 30);
}

TEST_F(Record_Test, EachProcessMakesTheNextFreeFileForItsUserAlone) {
    // session.1 exists; session.2 is a link another user planted.
    std::FILE* first = std::fopen((base + ".1").c_str(), "w");
    std::fputs("earlier\n", first);
    std::fclose(first);
    std::string target = directory + "/target";
    ASSERT_EQ(symlink(target.c_str(), (base + ".2").c_str()), 0);
    mode_t saved = umask(0);
    Record_Start();
    umask(saved);
    Record_Finish(0);
    EXPECT_EQ(Recorded(1), "earlier\n");
    EXPECT_FALSE(fs::exists(target)) << "the link was followed";
    struct stat info {};
    ASSERT_EQ(stat((base + ".3").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string recording = Recorded(3);
    // The year is the host's nearest in which 5 January is a Monday, as the
    // device's clock says.
    EXPECT_NE(recording.find("\nscreen 80 25\nmode 3\nclock "), std::string::npos) << recording;
    EXPECT_NE(recording.find("-01-05 09:00\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find("\n#! exit: 0\n"), std::string::npos) << recording;
}

TEST_F(Record_Test, AReEntryRecordsTForTheRunnerAndTheWindowPathItFound) {
    std::string hand_off = directory + "/MENU.BAT";
    std::FILE* file = std::fopen(hand_off.c_str(), "wb");
    std::fputs("@REM   Temporary file for Vorlix :BJ\r\ndir\r\n", file);
    std::fclose(file);
    setenv("t", hand_off.c_str(), 1);
    // The machine takes t into its environment block at its start.
    Start_Fake_Machine();
    Record_Start();
    unsetenv("t");
    std::string recording = Recorded();
    EXPECT_NE(recording.find("\n#! env: t=MENU.BAT\n#! file: MENU.BAT crlf raw\n"
                             "#| @REM   Temporary file for Vorlix :BJ\n"),
              std::string::npos)
        << recording;
    EXPECT_NE(recording.find("\n#! args:"), std::string::npos) << recording;
}

}  // namespace
