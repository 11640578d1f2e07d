// The English catalogue and the fatal-error report.
#include <string>

#include "core/messages.h"
#include "platform/device.h"
#include "platform/platform.h"
#include "script/tree.h"
#include "tests/support/fixture.h"

namespace {

class Messages_Test : public Vorlix_Test {};

// Message numbers stand as numbers in these tables: they check the
// catalogue entry by entry, whatever the named constants say.
TEST_F(Messages_Test, EnglishCatalogueKeepsItsOwnSpelling) {
    struct Case {
        int number;
        const char* text;
    };
    // Entries 15 and 27 differ only in the capital A, so a mix-up of the two fails here. Entries
    // 18 and 19 are compared as raw format strings, with %lu and %c unfilled.
    const Case cases[] = {
        {0, "Memory allocation error."},
        {6, "Improper 't' enviroment variable"},
        {10, "Exit Menu?"},
        {15, "Action aborted."},
        {16, "Now that's a wierd drive lable."},
        {18, "This option requires %lu K bytes"},
        {19, "of free disk space on drive %c:."},
        {26, "No Formated Floppy Diskette Was Found."},
        {27, "Action Aborted."},
        {37, "vorlix should be called from inside vxrun"},
        {38, "Vorlix v1.73"},
    };
    for (const Case& c : cases) EXPECT_STREQ(message[c.number], c.text) << "message " << c.number;
    // Months count from 1, with a null in slot 0, while days count from 0.
    EXPECT_EQ(month_name[0], nullptr);
    EXPECT_STREQ(month_name[1], "January");
    EXPECT_STREQ(month_name[12], "December");
    EXPECT_STREQ(day_name[0], "Sunday");
    EXPECT_STREQ(day_name[6], "Saturday");
}

TEST_F(Messages_Test, ReportGivesFileAndLineOnlyWhileLoading) {
    struct Case {
        const char* file;
        std::uint16_t line;
        int number;
        const char* report;
    };
    const Case cases[] = {
        {"MENU.MNU", 12, 2, "Vorlix v1.73\n\nSyntax Error.\n  file - MENU.MNU\n  line - 12\n\n"},
        {"MISSING", 0, 1, "Vorlix v1.73\n\nUnable to open file.\n  file - MISSING\n\n"},
        // After loading the file is gone, and the line count with it.
        {nullptr, 40, 0, "Vorlix v1.73\n\nMemory allocation error.\n\n"},
        {nullptr, 0, 37, "Vorlix v1.73\n\nvorlix should be called from inside vxrun\n\n"},
    };
    // One process can make several reports because Critical_Error_Naming clears its static
    // reporting flag before it exits; left set, it would make later reports skip Clean_Up.
    for (const Case& c : cases) {
        Start_Fake_Machine();
        // The report reads these two globals itself. It looks at line_count only when current_file
        // is set, and leaves the line row out at 0, as for MISSING.
        current_file = c.file;
        line_count = c.line;
        // Critical_Error does not return, so the exit code has to be caught around the call.
        EXPECT_EQ(Exit_Code_Of([&] { Critical_Error(c.number); }), exit_stop);
        EXPECT_EQ(Machine_Error_Output(), c.report) << "message " << c.number;
    }
}

TEST_F(Messages_Test, ReportLeavesTheScreenClearedWithTheCursorHome) {
    // The cell, cursor position and shape are changed first, so that the checks below cannot pass
    // on a screen that was never touched.
    Platform_Write_Cell(5, 5, 0x1E41);
    Platform_Set_Cursor_Position(10, 10);
    Platform_Set_Cursor_Shape(16, 0, 3);
    EXPECT_EQ(Exit_Code_Of([] { Critical_Error(message_syntax_error); }), exit_stop);
    EXPECT_EQ(Platform_Read_Cell(5, 5), 0x0720);
    std::uint8_t column, row;
    bool shown;
    Machine_Cursor(&column, &row, &shown);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
    EXPECT_TRUE(shown);
}

// The 3 is written out because critical_action_fail is local to core/messages.cpp.
TEST_F(Messages_Test, CriticalErrorHandlerFailsTheCall) { EXPECT_EQ(Crit_Error_Handler(), 3); }

}  // namespace
