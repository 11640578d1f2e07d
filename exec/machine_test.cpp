// "#space", "#floppy", "#logout" and "#reboot": the free-space query, the
// diskette search over the drives the equipment byte counts, and the two
// commands that leave the item's lines to others.
#include "exec/machine.h"

#include <string>

#include "core/messages.h"
#include "exec/test_exec.h"
#include "platform/device.h"

namespace {

// Only its address matters: it is put in place before the queries so that the last check can
// recognise it.
std::uint8_t Handler_Before() { return 0; }

using Space_Test = Exec_Test;

TEST_F(Space_Test, QueryAnswersTheFullFreeSpaceOrFailure) {
    Fake_Disk(3, 81000000000ull);  // far more than 32 bits hold
    Fake_Disk(1, 0);
    Platform_Set_Critical_Handler(Handler_Before);
    std::uint64_t free_bytes = 7;
    EXPECT_TRUE(Disk_Space_Check(3, &free_bytes));
    EXPECT_EQ(free_bytes, 81000000000ull);
    // A full disk still counts as an answer: the query returns true with 0 bytes, while drive 2,
    // which was never set up, returns false.
    EXPECT_TRUE(Disk_Space_Check(1, &free_bytes));
    EXPECT_EQ(free_bytes, 0u);
    EXPECT_FALSE(Disk_Space_Check(2, &free_bytes));
    // The handler in place before each query is back after it.
    EXPECT_EQ(Platform_Set_Critical_Handler(nullptr), &Handler_Before);
}

TEST_F(Space_Test, EnoughSpaceLetsTheItemGoOn) {
    struct Case {
        std::uint64_t free_bytes;
        const char* line;
    };
    // The drive number is the low five bits of the letter, so C and c both give 3, @ gives 0 and Q
    // gives 17. The amount ends at the first character that is not a digit, comma or period: "1500
    // K" reads as 1500 and "none" as 0. Exactly enough is enough, as 1,500 and 81,000,000 K show.
    const Case cases[] = {
        // 1,500 K is 1 500 000 bytes.
        {1500000, "#space C: 1,500"},
        {1500000, "#space c: 1.500"},
        {1500000, "#space C: 1500 K"},
        {1500000, "#space C:    1500"},
        {0, "#space C: none"},
        {0, "#space @: 0"},
        {0, "#space Q: 99999"},  // no such drive: passes
        {81000000000ull, "#space C: 10,000,000"},
        {81000000000ull, "#space C: 81,000,000"},
    };
    for (const Case& c : cases) {
        Fake_Disk(3, c.free_bytes);
        Fake_Disk(0, c.free_bytes);
        // The hand-off of the previous case must go first, or its "echo ok" would pass for this
        // one's.
        std::remove(handoff.c_str());
        EXPECT_EQ(Run({c.line, "echo ok"}), exit_run_batch) << c.line;
        EXPECT_EQ(Body(), "echo ok\r\n") << c.line;
    }
}

TEST_F(Space_Test, TooLittleSpaceNamesTheAmountAndTheDrive) {
    struct Case {
        std::uint64_t free_bytes;
        const char* line;
        const char* first;
        const char* second;
    };
    // 1499999 is one byte short of 1500 K. With 4,300,000 K the need is 4,300,000,000 bytes; cut
    // to 32 bits that would be 5,032,704, less than the 10,000,000 free, and the item would
    // wrongly go on. In the last case both the amount and its bytes stop at the largest number,
    // one above what is free.
    const Case cases[] = {
        {1499999, "#space C: 1,500", "This option requires 1500 K bytes", "of free disk space on drive C:."},
        {1499999, "#space c: 1.500", "This option requires 1500 K bytes", "of free disk space on drive C:."},
        {1499999, "#space C: 0,0,1,5,0,0", "This option requires 1500 K bytes", "of free disk space on drive C:."},
        // Amounts whose bytes do not fit in 32 bits are never wrapped.
        {10000000, "#space C: 4,300,000", "This option requires 4300000 K bytes", "of free disk space on drive C:."},
        {81000000000ull, "#space C: 100,000,000", "This option requires 100000000 K bytes",
         "of free disk space on drive C:."},
        // An amount beyond 64 bits stops at the largest number.
        {UINT64_MAX - 1, "#space c: 99999999999999999999999", "This option requires 18446744073709551615 K bytes",
         "of free disk space on drive C:."},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        Prepare();
        Fake_Disk(3, c.free_bytes);
        // No key is queued, so the run stops inside the error box and its two lines can still be
        // read from the screen.
        EXPECT_EQ(Run({c.line, "echo never"}), fake_input_ended) << c.line;  // the error box waits
        EXPECT_TRUE(On_Screen(c.first)) << c.line;
        EXPECT_TRUE(On_Screen(c.second)) << c.line;
    }
    Start_Fake_Machine();
    Prepare();
    Fake_Disk(3, 1499999);
    // This key closes the error box, so that the command gets as far as aborting the item: it sets
    // the event checked below and no hand-off is written.
    Fake_Key(' ');
    EXPECT_EQ(Run({"#space C: 1500", "echo never"}), -1);
    EXPECT_EQ(event.type, event_close_windows);
    EXPECT_EQ(event.key, 1);
    EXPECT_FALSE(File_Exists(handoff));
}

TEST_F(Space_Test, OddDriveFormsAreReportedAndAbort) {
    Fake_Disk(3, 1 << 30);
    // The operand must be one character, a colon and a space. "C:1500" lacks the space, "1500",
    // ":C 10" and "CC: 10" have no colon in second place, and the bare command has no operand.
    const char* lines[] = {"#space C:1500", "#space 1500", "#space", "#space :C 10", "#space CC: 10"};
    for (const char* line : lines) {
        Start_Fake_Machine();
        Prepare();
        EXPECT_EQ(Run({line, "echo never"}), fake_input_ended) << line;
        EXPECT_TRUE(On_Screen(message[message_weird_drive_label])) << line;
        EXPECT_TRUE(On_Screen(message[message_cannot_look_there])) << line;

        // The same line again, now with a key to close the box, to see how the item ends.
        Start_Fake_Machine();
        Prepare();
        Fake_Key(' ');
        EXPECT_EQ(Run({line, "echo never"}), -1) << line;
        EXPECT_EQ(event.type, event_close_windows);
        EXPECT_FALSE(File_Exists(handoff));
    }
}

using Floppy_Test = Exec_Test;

TEST_F(Floppy_Test, FirstFormattedDisketteGivesTheDriveLetter) {
    struct Case {
        std::uint8_t equipment;
        bool a_formatted;
        bool b_formatted;
        const char* body;
    };
    // The drive count is bit 0 of the equipment byte plus its top two bits: 0x01 gives 1, 0x41
    // gives 1 + 1 = 2 and 0x00 gives none. The search goes up from drive 1, so A wins when both
    // answer.
    const Case cases[] = {
        {0x01, true, false, "copy x A:\r\n"},  // one drive
        {0x41, false, true, "copy x B:\r\n"},  // two drives, the diskette in B
        {0x41, true, true, "copy x A:\r\n"},
        {0x01, false, true, "<absent>"},  // B is not counted with one drive
        {0x00, true, true, "<absent>"},   // no diskette drives
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        Prepare();
        std::remove(handoff.c_str());
        Fake_Equipment(c.equipment);
        if (c.a_formatted) Fake_Disk(1, 720 * 1024);
        if (c.b_formatted) Fake_Disk(2, 1440 * 1024);
        Fake_Key(' ');  // ready
        Fake_Key(' ');  // the error box when none is found
        // The variable's name ends at the comma, and %drive% finds it although it was defined in
        // capitals.
        int code = Run({"#floppy DRIVE,more", "copy x %drive%"});
        EXPECT_EQ(code, std::string(c.body) == "<absent>" ? -1 : exit_run_batch) << int(c.equipment);
        EXPECT_EQ(Body(), c.body) << int(c.equipment);
    }
}

TEST_F(Floppy_Test, PromptThenSearchThenReport) {
    Fake_Equipment(0x01);
    EXPECT_EQ(Run({"#floppy D", "echo %D%"}), fake_input_ended);  // the first box waits
    EXPECT_TRUE(On_Screen(message[message_diskette_required]));
    EXPECT_TRUE(On_Screen(message[message_insert_diskette]));
    EXPECT_TRUE(On_Screen(message[message_or_escape_to_exit]));

    Start_Fake_Machine();
    Prepare();
    Fake_Equipment(0x01);
    Fake_Key(' ');
    // The single key is used up by the prompt, which leaves none for the error box.
    EXPECT_EQ(Run({"#floppy D", "echo %D%"}), fake_input_ended);  // none found: the error box waits
    EXPECT_TRUE(On_Screen(message[message_no_diskette_found]));
    EXPECT_TRUE(On_Screen(message[message_floppy_action_aborted]));
    EXPECT_FALSE(On_Screen(message[message_looking_for_diskette]));  // the search box is gone
}

TEST_F(Floppy_Test, EscapeAtThePromptStopsWithoutASearch) {
    Fake_Equipment(0x01);
    Press(key_escape);
    EXPECT_EQ(Run({"#floppy D", "echo %D%"}), -1);
    EXPECT_EQ(event.type, event_close_windows);
    // Escape returns before the variable's name is even read, so nothing is defined, and the
    // prompt's window has already been removed.
    EXPECT_EQ(var_number, 0);
    EXPECT_EQ(win_index, 0);
    EXPECT_FALSE(File_Exists(handoff));
}

TEST_F(Floppy_Test, SpecialItemInTheErrorBoxRunsInstead) {
    tree.Special(4);
    Fake_Equipment(0x00);
    Fake_Key(' ');
    // The first key answers the prompt; this one answers the error box that follows at once, as an
    // equipment byte of 0 leaves no drive to search.
    Press(Function_Key(4));
    EXPECT_EQ(Run({"#floppy D", "echo %D%"}), -1);
    // Find_Floppy must not abort the item here: that would replace this event with
    // event_close_windows and its key 4 with 1.
    EXPECT_EQ(event.type, event_run_special_item);
    EXPECT_EQ(event.key, 4);
}

using Machine_Test = Exec_Test;

TEST_F(Machine_Test, LogoutHappensAtOnceAndTheLinesAfterItStillGo) {
    machine_connections = {{"SRV", "alice", {"STAFF"}}};
    // The condition holds only if the logout has taken effect by the time the next line is read;
    // were the STAFF connection still there, "login bob" would be left out.
    EXPECT_EQ(Run({"#logout", "#if_member !STAFF", "login bob", "#endif"}), exit_run_batch);
    EXPECT_TRUE(machine_logged_out);
    EXPECT_EQ(Body(), "login bob\r\n");
}

TEST_F(Machine_Test, RebootRestartsColdAndRunsNothingAfterIt) {
    // Something has to be on the screen first, or the blank row at the end would not show that the
    // restart cleared it.
    Display_Backdrop();
    EXPECT_EQ(Run({"#reboot", "echo never"}), exit_restart);
    EXPECT_FALSE(File_Exists(handoff));
    EXPECT_EQ(Screen_Row(10), std::string(max_screen_x, ' '));
}

}  // namespace
