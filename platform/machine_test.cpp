// The stand-in PC: cells, keyboard buffer, console writer, files, network.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/platform.h"
#include "tests/support/fixture.h"

namespace {

class Platform_Machine_Test : public Vorlix_Test {};

// The cell index is row * 80 + column, so without the column check (80, 0) would be index 80,
// which is cell (0, 1). Row 25 would start at index 2000, one past the last of the 2000 cells.
TEST_F(Platform_Machine_Test, CellsOutsideTheScreenAreDroppedAndReadAsZero) {
    Platform_Write_Cell(79, 24, 0x1E41);
    Platform_Write_Cell(80, 0, 0x1E42);
    Platform_Write_Cell(0, 25, 0x1E43);
    Platform_Write_Cell(255, 255, 0x1E44);
    EXPECT_EQ(Platform_Read_Cell(79, 24), 0x1E41);
    EXPECT_EQ(Platform_Read_Cell(80, 0), 0);
    EXPECT_EQ(Platform_Read_Cell(0, 25), 0);
    EXPECT_EQ(Platform_Read_Cell(0, 1), 0x0720);  // the row after the last column is untouched
}

TEST_F(Platform_Machine_Test, ARowFillStopsAtTheLastColumnAndDropsRowsOutside) {
    // The count is cut to what is left of the row: min(10, 80 - 76) = 4, so columns 76 to 79 are
    // filled and the other six cells are dropped.
    Platform_Write_Cells(76, 3, 10, 0x1E41);  // runs past the last column
    Platform_Write_Cells(0, 25, 80, 0x1E42);  // below the screen
    Platform_Write_Cells(80, 5, 4, 0x1E43);   // right of it
    Platform_Write_Cells(10, 6, 0, 0x1E44);   // nothing
    EXPECT_EQ(Platform_Read_Cell(75, 3), 0x0720);
    for (std::uint8_t column = 76; column < 80; ++column) EXPECT_EQ(Platform_Read_Cell(column, 3), 0x1E41);
    EXPECT_EQ(Platform_Read_Cell(0, 4), 0x0720) << "the fill does not wrap into the next row";
    EXPECT_EQ(Platform_Read_Cell(0, 5), 0x0720);
    EXPECT_EQ(Platform_Read_Cell(10, 6), 0x0720);
}

TEST_F(Platform_Machine_Test, ExtendedKeysReadAsZeroThenScanCode) {
    Machine_Push_Key('a', 0x1E);
    // A character of 0 marks an extended key. It is buffered as one word, 0x4800, but takes two
    // reads: the first returns 0 and holds the scan code back, the second returns 0x48. The 'a'
    // before it, 0x1E61, has a character, so its scan code is dropped.
    Machine_Push_Key(0, 0x48);
    ASSERT_TRUE(Platform_Key_Waiting());
    EXPECT_EQ(Platform_Read_Key(), 'a');
    EXPECT_EQ(Platform_Read_Key(), 0);
    // The buffer is empty here, but the scan code held back still counts as a waiting key.
    // Otherwise a caller that tests before it reads would lose the second half.
    EXPECT_TRUE(Platform_Key_Waiting());
    EXPECT_EQ(Platform_Read_Key(), 0x48);
    // The mouse has not been polled in this test, so the device is asked without waiting and the
    // call can return false.
    EXPECT_FALSE(Platform_Key_Waiting());
}

TEST_F(Platform_Machine_Test, KeyBufferHoldsFifteenKeys) {
    // A key pushed while 15 are held is dropped, so the oldest stay: 'a' to 'o' are kept and the
    // last five pushes are lost.
    for (int i = 0; i < 20; ++i) Machine_Push_Key(static_cast<std::uint8_t>('a' + i), 0);
    int read = 0;
    while (Platform_Key_Waiting()) {
        EXPECT_EQ(Platform_Read_Key(), 'a' + read);
        ++read;
    }
    EXPECT_EQ(read, 15);
}

TEST_F(Platform_Machine_Test, KeyWaitingTakesInputOnlyWhenTheProgramPolls) {
    // The key is queued at the device, not in the machine's buffer. It gets there when
    // Platform_Key_Waiting polls the device with leave to wait.
    Fake_Key('x');
    // Without a poll of the mouse first (the start-up flush), nothing is taken.
    EXPECT_FALSE(Platform_Key_Waiting());
    std::uint16_t x, y, b;
    Platform_Mouse_State(&x, &y, &b);
    EXPECT_TRUE(Platform_Key_Waiting());
    EXPECT_EQ(Platform_Read_Key(), 'x');
    // Platform_Key_Waiting clears the mark that the mouse was polled, so it takes a new poll to
    // make the next test wait. That wait finds the device's queue empty, and the fake device then
    // ends the run with fake_input_ended.
    Platform_Mouse_State(&x, &y, &b);
    EXPECT_EQ(Exit_Code_Of([] { Platform_Key_Waiting(); }), fake_input_ended);
}

// The machine takes a reported size at the program's next wait, not before.
void Wait_Once() {
    std::uint16_t x, y, b;
    // The order matters: reading the mouse marks the program as waiting and clears any mouse
    // change, so the key test after it polls with waiting allowed and then takes the new size.
    // With a key already buffered the key test returns before polling, and no size is taken.
    Platform_Mouse_State(&x, &y, &b);
    Platform_Key_Waiting();
}

TEST_F(Platform_Machine_Test, AResizeIsTakenAtAWaitAndKeepsTheCellsBothSizesShare) {
    Platform_Write_Cell(2, 1, 0x1E41);
    Platform_Write_Cell(79, 24, 0x1E42);
    // This goes straight to the machine, which just notes the size as waiting. The columns stay at
    // 80 until a poll has finished.
    Machine_Resize(100, 30);
    EXPECT_EQ(Platform_Bios_Columns(), 80) << "not before the program waits";
    EXPECT_FALSE(Platform_Screen_Resized());
    // A wait with nothing queued ends the run, so the device needs an event before Wait_Once.
    Fake_Minute();
    Wait_Once();
    EXPECT_EQ(Platform_Bios_Columns(), 100);
    // The BIOS value is the number of the last row, one less than the 30 rows.
    EXPECT_EQ(Platform_Bios_Rows(), 29);
    EXPECT_TRUE(Platform_Screen_Resized());
    EXPECT_FALSE(Platform_Screen_Resized()) << "reported once";
    EXPECT_EQ(Platform_Read_Cell(2, 1), 0x1E41);
    // Cells are copied row by row because the index depends on the width: (79, 24) moves from 24 *
    // 80 + 79 = 1999 to 24 * 100 + 79 = 2479.
    EXPECT_EQ(Platform_Read_Cell(79, 24), 0x1E42);
    EXPECT_EQ(Platform_Read_Cell(99, 29), 0x0720);

    // Smaller: what lies outside is gone, also when the screen grows again.
    Fake_Resize(40, 12);
    // Both sizes are queued before the program waits. The first Wait_Once takes 40 x 12 and the
    // second takes 80 x 25, so the small screen can be seen in between.
    Fake_Resize(80, 25);
    Wait_Once();
    EXPECT_TRUE(Platform_Screen_Resized());
    EXPECT_EQ(Platform_Read_Cell(79, 24), 0) << "outside the 40 x 12 screen";
    Wait_Once();
    EXPECT_EQ(Platform_Read_Cell(2, 1), 0x1E41);
    // Shrinking copied just the 40 x 12 corner into a new cell array, so this cell was lost then,
    // and growing filled its place with the blank 0x0720. Cell (2, 1) lies inside both sizes and
    // survives.
    EXPECT_EQ(Platform_Read_Cell(79, 24), 0x0720);
}

TEST_F(Platform_Machine_Test, AResizeToTheSameSizeIsNoChangeAndAnUnknownSizeIsTheStandardOne) {
    // The size equals the current one, so it is discarded before the resized flag is set.
    Fake_Resize(80, 25);
    Wait_Once();
    EXPECT_FALSE(Platform_Screen_Resized());
    // The screen has to leave 80 x 25 first. From there, 0 x 0 would become the size already in
    // use and would not be reported as a change.
    Fake_Resize(100, 40);
    Wait_Once();
    ASSERT_TRUE(Platform_Screen_Resized());
    Fake_Resize(0, 0);
    Wait_Once();
    EXPECT_TRUE(Platform_Screen_Resized());
    EXPECT_EQ(Platform_Bios_Columns(), 80);
    EXPECT_EQ(Platform_Bios_Rows(), 24);
}

TEST_F(Platform_Machine_Test, ConsoleWriterKeepsAttributesAndScrolls) {
    Platform_Write_Cell(0, 0, 0x1FB0);
    Platform_Console_Home();
    // The tab writes spaces until the column is a multiple of 8: after "Hi" the column is 2, so
    // six spaces fill columns 2 to 7 and 'X' lands in column 8. The spaces, like the letters,
    // replace the low byte of a cell and keep its attribute.
    Platform_Console_Write("Hi\tX\r\nB", 7);
    EXPECT_EQ(Platform_Read_Cell(0, 0), 0x1F48);  // 'H' on the old attribute
    EXPECT_EQ(Screen_Char(8, 0), 'X');
    EXPECT_EQ(Screen_Char(0, 1), 'B');
    // The console is on row 1. The first 23 line feeds take it down to row 24, the last row, and
    // the 24th scrolls, which moves the 'B' from row 1 to row 0.
    for (int i = 0; i < 24; ++i) Platform_Console_Write("\n", 1);
    EXPECT_EQ(Screen_Char(0, 0), 'B');  // scrolled up by one
}

TEST_F(Platform_Machine_Test, WrittenFilesAppearOnlyWhenClosedWithDosLineEnds) {
    char directory[] = "/tmp/vxmachineXXXXXX";
    ASSERT_NE(mkdtemp(directory), nullptr);
    std::string name = std::string(directory) + "/T.BAT";
    Dos_File* file = Platform_Create(name.c_str());
    ASSERT_NE(file, nullptr);
    Platform_Write(file, "one\ntwo", 7);
    // Until it is closed, the file exists under a temporary name, so a process that ends halfway
    // leaves no partial script under the real one.
    EXPECT_NE(access(name.c_str(), F_OK), 0);
    Platform_Close(file);
    Dos_File* back = Platform_Open_Read(name.c_str());
    ASSERT_NE(back, nullptr);
    std::string text;
    for (int c; (c = Platform_Read_Char(back)) >= 0;) text.push_back(static_cast<char>(c));
    Platform_Close(back);
    EXPECT_EQ(text, "one\ntwo");  // CR dropped on reading
    // Platform_Read_Char drops the CRs, so the bytes on disk are read with the C library to show
    // that one was written before the LF.
    std::FILE* raw = std::fopen(name.c_str(), "rb");
    char bytes[16] = {};
    std::size_t n = std::fread(bytes, 1, sizeof bytes, raw);
    std::fclose(raw);
    EXPECT_EQ(std::string(bytes, n), "one\r\ntwo");
    // A file left open when the process ends is dropped.
    Dos_File* half = Platform_Create((std::string(directory) + "/H.BAT").c_str());
    // The file is deliberately not closed: Platform_Finish is what has to drop it.
    Platform_Write(half, "rm", 2);
    Platform_Finish(0);
    EXPECT_NE(access((std::string(directory) + "/H.BAT").c_str(), F_OK), 0);
    Platform_Delete(name.c_str());
    rmdir(directory);
}

TEST_F(Platform_Machine_Test, ReadingStopsAtCtrlZ) {
    char name[] = "/tmp/vxctrlzXXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    // The literal is split because a hex escape takes in all the hex digits that follow it, and
    // 'c' is one. The six bytes are a, CR, LF, b, Ctrl-Z and c.
    ASSERT_EQ(write(fd, "a\r\nb\x1A" "c", 6), 6);
    close(fd);
    Dos_File* file = Platform_Open_Read(name);
    std::string text;
    for (int c; (c = Platform_Read_Char(file)) >= 0;) text.push_back(static_cast<char>(c));
    Platform_Close(file);
    unlink(name);
    EXPECT_EQ(text, "a\nb");
}

TEST_F(Platform_Machine_Test, NetworkClientAnswersForItsConnectionsOnly) {
    // The list is set after the machine has started, since Machine_Start clears it. Handles count
    // its entries from 1, so FS2 answers with 2.
    machine_connections = {{"FS1", "JDOE", {"STAFF", "ADMIN"}}, {"FS2", "JD2", {}}};
    std::uint16_t handle = 0, number = 0;
    ASSERT_EQ(NWGetDefaultConnectionID(&handle), 0);
    ASSERT_EQ(NWGetConnectionNumber(handle, &number), 0);
    char name[48];
    ASSERT_EQ(NWGetConnectionInformation(handle, number, name, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "JDOE");
    EXPECT_EQ(NWIsObjectInSet(handle, name, 0x0100, "GROUPS_I'M_IN", "STAFF", 0x0200), 0);
    // Group names are compared with their case: "STAFF" is a group of this user, "staff" is not.
    EXPECT_NE(NWIsObjectInSet(handle, name, 0x0100, "GROUPS_I'M_IN", "staff", 0x0200), 0);
    EXPECT_EQ(NWGetConnectionHandle("FS2", 0, &handle, nullptr), 0);
    EXPECT_EQ(handle, 2);
    EXPECT_NE(NWGetConnectionHandle("FS3", 0, &handle, nullptr), 0);
    // Logging out sets a flag and leaves the list as it is, so the call below must fail although
    // both connections are still listed.
    Platform_Network_Logout();
    EXPECT_NE(NWGetDefaultConnectionID(&handle), 0);
}

TEST_F(Platform_Machine_Test, ErrorOutputShowsCodePageGlyphsAsUtf8) {
    // The three bytes become six: 9Ah turns into two bytes of UTF-8, C4h into three, and the line
    // feed is passed on without going through the code page.
    Platform_Error_Write("\x9A\xC4\n", 3);
    EXPECT_EQ(Machine_Error_Output(), "\xC3\x9C\xE2\x94\x80\n");  // Ü ─
}

// ---------------------------------------------------------------- host text

// A machine whose host speaks UTF-8, or not, with a directory of its own.
class Host_Text_Test : public Vorlix_Test {
protected:
    std::string directory;

    void SetUp() override {
        char pattern[] = "/tmp/vxhostXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        Start(true);
    }
    // The host flag is global and Machine_Start does not reset it, so it is put back before the
    // next machine starts. The variables go first as well, because starting a machine builds its
    // environment block from them.
    void TearDown() override {
        machine_host_utf8 = false;
        for (const char* name : {"VXTEST_CITY", "VXTEST_FAR", "VXTEST_BAD", "VXENV", "t"}) unsetenv(name);
        Start_Fake_Machine();
        std::filesystem::remove_all(directory);
    }
    // The flag is set directly, so the tests do not depend on the locale they run under. It must
    // be set before the start, because the environment block is converted by it as it is built.
    // For the same reason a test calls setenv before Start.
    void Start(bool utf8, Code_Page page = CODE_PAGE_437) {
        machine_host_utf8 = utf8;
        Start_Fake_Device(80, 25, 3, page);
        Reset_Every_Area();
    }
    std::string Path(const std::string& name) const { return directory + "/" + name; }
    void Write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, so the file is closed at the end of this statement and can be
        // opened by the next one.
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }
    std::string Bytes(const std::string& name) const {
        std::ifstream file(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // Everything Platform_Read_Char gives from a file of these bytes.
    std::string Read_Back(const std::string& bytes) {
        Write("in.txt", bytes);
        Dos_File* file = Platform_Open_Read(Path("in.txt").c_str());
        // A refused file is returned as a text of its own, so a table of cases can expect a
        // refusal in the same column as a text.
        if (!file) return "<refused>";
        std::string text;
        for (int c; (c = Platform_Read_Char(file)) >= 0;) text.push_back(static_cast<char>(c));
        Platform_Close(file);
        return text;
    }
};

TEST_F(Host_Text_Test, FilesAreHostTextOnlyWhenTheyAreUtf8BeyondAscii) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
    };
    // The bytes up to a Ctrl-Z or FFh are judged as a whole. If they are valid UTF-8, C3 BC
    // becomes 81h, and a character the page lacks becomes '?'. A single stray FCh makes the text
    // stay as bytes, even the valid C3 BC before it.
    const Case cases[] = {
        {"UTF-8", "Men\xC3\xBC\r\n\xE2\x95\x94\xE2\x95\x90\n", "Men\x81\n\xC9\xCD\n"},
        {"code page 437 stays bytes", "Men\x81\r\n\xC9\n", "Men\x81\n\xC9\n"},
        {"ASCII", "%Main\r\nRun\n", "%Main\nRun\n"},
        {"a byte-order mark is dropped", "\xEF\xBB\xBF%Main\n", "%Main\n"},
        {"a mark before text that is no UTF-8 stays", "\xEF\xBB\xBFMen\x81", "\xEF\xBB\xBFMen\x81"},
        {"padding after Ctrl-Z does not decide", "Gr\xC3\xB6\xC3\x9F" "e\x1A\x81\x82\xFF", "Gr\x94\xE1" "e"},
        {"bytes after FFh do not decide", "\xC3\xBC\n\xFF\x81\n", "\x81\n\xFF\x81\n"},
        {"an arrow is no text", "Settings \xE2\x86\x92 Network\n", "Settings ? Network\n"},
        {"a character the page lacks", "\xE2\x80\x93 \xC3\xB8\n", "? ?\n"},
        {"one stray byte makes it all bytes", "\xC3\xBC \xFC\n", "\xC3\xBC \xFC\n"},
        {"NUL bytes are no UTF-16", std::string(64, '\0'), std::string(64, '\0')},
        {"UTF-16 with its mark", "\xFF\xFE%\0M\0", "<refused>"},
        {"UTF-16 without a mark", std::string("%\0M\0a\0i\0n\0\r\0\n\0", 14), "<refused>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Read_Back(c.bytes), c.text) << c.what;
    Start(true, CODE_PAGE_KAMENICKY);
    EXPECT_EQ(Read_Back("P\xC5\x99\xC3\xADkazy \xC3\x87\n"), "P\xA9\xA1kazy ?\n");
    // The page decides which characters have a byte: C3 B8 was read as '?' on page 437 above and
    // is 9Bh on page 865.
    Start(true, CODE_PAGE_865);
    EXPECT_EQ(Read_Back("\xC3\xB8l \xC2\xA2\n"), "\x9Bl ?\n");
}

TEST_F(Host_Text_Test, LinesCarryTheHostTextWhereItDiffers) {
    Write("menu.mnu", "ASCII\r\nMen\xC3\xBC\r\ncp x /srv/\xE6\x97\xA5/\nlast");
    Dos_File* file = Platform_Open_Read(Path("menu.mnu").c_str());
    ASSERT_NE(file, nullptr);
    struct Expected {
        std::string text;
        const char* host;
        bool lost;
    };
    // The host text is given where it differs from the program text and is null elsewhere. In the
    // third line three bytes become one '?', so 14 host bytes stand beside 12 of text, and lost is
    // set because '?' cannot be turned back. The 81h of the second line can be.
    const Expected lines[] = {
        {"ASCII", nullptr, false},
        {"Men\x81", "Men\xC3\xBC", false},
        {"cp x /srv/?/", "cp x /srv/\xE6\x97\xA5/", true},
        {"last", nullptr, false},
    };
    for (const Expected& expected : lines) {
        Text_Line line{};
        ASSERT_TRUE(Platform_Read_Line(file, &line));
        EXPECT_EQ(std::string(line.text, line.length), expected.text);
        if (expected.host) {
            ASSERT_NE(line.host, nullptr) << expected.text;
            EXPECT_EQ(std::string(line.host, line.host_length), expected.host);
        } else {
            EXPECT_EQ(line.host, nullptr) << expected.text;
        }
        EXPECT_EQ(line.lost, expected.lost) << expected.text;
    }
    Text_Line end{};
    EXPECT_FALSE(Platform_Read_Line(file, &end));
    Platform_Close(file);
}

// Files far larger than what is held of them at a time: every line end,
// CR LF pair and long line falls across the edges of the part read so far
// somewhere, and what comes after the first part still decides the kind of
// text and still ends it.
TEST_F(Host_Text_Test, LargeFilesReadTheSameAcrossWhatIsHeldAtATime) {
    std::string lines;
    for (int i = 0; lines.size() < 300000; ++i) {
        // 37 and 301 share no factor, so the lengths run through all the values from 0 to 300
        // before one repeats.
        lines.append(static_cast<std::size_t>(i * 37 % 301), static_cast<char>('a' + i % 26));
        lines += i % 3 ? "\r\n" : (i % 5 ? "\n" : "\r\r\n");
        if (i % 97 == 0) lines += "x\ry\n";
    }
    const std::string long_line(150000, 'L');
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;  // the lines as read: CRs dropped, up to the first Ctrl-Z
    };
    auto Without_Crs = [](std::string text) {
        std::erase(text, '\r');
        return text;
    };
    const Case cases[] = {
        {"lines of every length", lines, Without_Crs(lines)},
        {"a line longer than any part", "a\n" + long_line + "\r\nb", "a\n" + long_line + "\nb"},
        {"Ctrl-Z far into the file", lines + "end\x1A" + lines, Without_Crs(lines) + "end"},
        {"UTF-8 far into the file", lines + "Men\xC3\xBC\n", Without_Crs(lines) + "Men\x81\n"},
        {"a code-page byte far into the file", lines + "Men\x81\n", Without_Crs(lines) + "Men\x81\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read_Back(c.bytes), c.text) << c.what;
        // Read_Back has left the same bytes in in.txt. They are read again by lines, since both
        // ways of reading must give the same text.
        Dos_File* file = Platform_Open_Read(Path("in.txt").c_str());
        ASSERT_NE(file, nullptr) << c.what;
        std::string text;
        for (Text_Line line{}; Platform_Read_Line(file, &line);) text.append(line.text, line.length) += '\n';
        Platform_Close(file);
        // The loop adds a line feed after each line it gets, also after a last line that has none
        // in the file, so the expected text is given one too.
        std::string expected = c.text.ends_with('\n') ? c.text : c.text + '\n';
        EXPECT_TRUE(text == expected) << c.what << ": " << text.size() << " bytes read, " << expected.size()
                                      << " expected";
    }
}

// A large file is read on after its opening: what changes in it by then is
// read as it stands, a Ctrl-Z still ends the text and a shorter file ends
// where its bytes end.
TEST_F(Host_Text_Test, ALargeFileChangedWhileItIsReadEndsCleanly) {
    const std::string bytes(200000, 'a');
    struct Case {
        const char* what;
        void (*change)(const std::string& path);
        std::size_t length;
    };
    const Case cases[] = {
        {"a Ctrl-Z written into it", [](const std::string& path) {
             // Opening for both reading and writing keeps the bytes already there. Opening for
             // writing alone would empty the file.
             std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
             file.seekp(150000);
             file.put('\x1A');
         }, 150000},
        {"cut short", [](const std::string& path) { std::filesystem::resize_file(path, 120000); }, 120000},
    };
    for (const Case& c : cases) {
        Write("in.txt", bytes);
        Dos_File* file = Platform_Open_Read(Path("in.txt").c_str());
        ASSERT_NE(file, nullptr);
        // The change comes after the opening, which still found 200000 letters. The Ctrl-Z at
        // offset 150000 must therefore be noticed during reading, with exactly 150000 letters
        // before it.
        c.change(Path("in.txt"));
        std::size_t length = 0;
        for (int byte; (byte = Platform_Read_Char(file)) >= 0; ++length) ASSERT_EQ(byte, 'a') << c.what;
        Platform_Close(file);
        EXPECT_EQ(length, c.length) << c.what;
    }
}

TEST_F(Host_Text_Test, OnlyRegularFilesAreRead) {
    ASSERT_EQ(mkfifo(Path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
    Write("plain.mnu", "%Main\n");
    ASSERT_EQ(symlink(Path("plain.mnu").c_str(), Path("link.mnu").c_str()), 0);
    // A FIFO with no writer would block an ordinary opening for ever.
    for (std::string name : {Path("fifo"), Path("folder"), std::string("/dev/zero"), std::string("/dev/null"),
                             Path("absent")})
        EXPECT_EQ(Platform_Open_Read(name.c_str()), nullptr) << name;
    // A link is followed, so what counts is the file it leads to: this one leads to a regular file
    // and opens.
    Dos_File* file = Platform_Open_Read(Path("link.mnu").c_str());
    EXPECT_NE(file, nullptr);
    Platform_Close(file);
}

TEST_F(Host_Text_Test, WrittenFilesCarryUtf8OnAUtf8HostOnly) {
    for (bool utf8 : {true, false}) {
        Start(utf8);
        Dos_File* file = Platform_Create(Path("T.BAT").c_str());
        ASSERT_NE(file, nullptr);
        // While this is on, bytes are written as they are, so 81h and CAh reach the file unchanged
        // even on a UTF-8 host. Once it is off, 94h becomes C3 B6 there. Line feeds become CR LF
        // either way.
        Platform_Write_As_Host(file, true);
        Platform_Write(file, "@REM :\x81\xCA\n", 9);
        Platform_Write_As_Host(file, false);
        Platform_Write(file, "echo Gr\x94\xE1" "e \xC4\n", 13);
        Platform_Close(file);
        std::string expected = utf8 ? "@REM :\x81\xCA\r\necho Gr\xC3\xB6\xC3\x9F" "e \xE2\x94\x80\r\n"
                                    : "@REM :\x81\xCA\r\necho Gr\x94\xE1" "e \xC4\r\n";
        EXPECT_EQ(Bytes("T.BAT"), expected) << utf8;
    }
}

// Values become program text where they convert without loss; the others
// stay the host's bytes, keep naming their files and go back unchanged.
TEST_F(Host_Text_Test, EnvironmentValuesAreProgramTextWhenTheyComeBack) {
    setenv("VXTEST_CITY", "Z\xC3\xBCrich", 1);
    setenv("VXTEST_FAR", "/srv/\xE6\x97\xA5", 1);
    setenv("VXTEST_BAD", "x\xFC", 1);
    for (bool utf8 : {true, false}) {
        Start(utf8);
        std::vector<std::string> entries;
        // Entries follow one another, each closed by a NUL, and an empty entry ends the block.
        for (const char* entry = Platform_Environment_Block(); *entry; entry += std::strlen(entry) + 1)
            if (std::string(entry).rfind("VXTEST_", 0) == 0) entries.emplace_back(entry);
        // One value out of three depends on the host. The second has a character the page lacks
        // and the third is not UTF-8, so both stay as they came rather than being converted in
        // part.
        std::vector<std::string> expected = {utf8 ? "VXTEST_CITY=Z\x81rich" : "VXTEST_CITY=Z\xC3\xBCrich",
                                             "VXTEST_FAR=/srv/\xE6\x97\xA5", "VXTEST_BAD=x\xFC"};
        std::sort(entries.begin(), entries.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries, expected) << utf8;
        char name[64];
        ASSERT_TRUE(Platform_Host_Text("/srv/\xE6\x97\xA5", name, sizeof name));
        EXPECT_STREQ(name, "/srv/\xE6\x97\xA5");
        ASSERT_TRUE(Platform_Host_Text("Z\x81rich", name, sizeof name));
        EXPECT_STREQ(name, utf8 ? "Z\xC3\xBCrich" : "Z\x81rich");
        // Three bytes of 81h need six bytes in UTF-8 and one more for the NUL, which does not fit
        // in 6. On the other host they stay three bytes and fit.
        EXPECT_EQ(Platform_Host_Text("\x81\x81\x81", name, 6), !utf8);  // six bytes in UTF-8
    }
}

TEST_F(Host_Text_Test, WriteBackReplacesItsFileOnlyBesideT) {
    const std::string t_entry = "t=" + Path("MEN\xC3\xBC.BAT");
    setenv("t", Path("MEN\xC3\xBC.BAT").c_str(), 1);
    // A link in the place of the write-back file is replaced, its target kept.
    Write("target", "kept\n");
    ASSERT_EQ(symlink(Path("target").c_str(), Path("env").c_str()), 0);
    setenv("VXENV", Path("env").c_str(), 1);
    Start(true);
    char* entry = Platform_Environment_Block();
    while (std::string(entry).rfind("t=", 0) != 0) entry += std::strlen(entry) + 1;
    // The program sees the name with 81h, yet the file written below holds C3 BC again: the entry
    // is turned back into host text on its way out.
    EXPECT_STREQ(entry, ("t=" + Path("MEN\x81.BAT")).c_str());
    Platform_Environment_Write_Back(entry);
    EXPECT_EQ(Bytes("target"), "kept\n");
    struct stat info {};
    // lstat looks at the name itself. stat would follow a link to its target and report a regular
    // file even if the link were still there.
    ASSERT_EQ(lstat(Path("env").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(Bytes("env"), t_entry + "\n");
    // A name that would not come back is written as it came.
    const std::string far = "t=" + Path("\xE6\x97\xA5.BAT");
    // The first two characters, "t=", are skipped because setenv takes the value alone.
    setenv("t", far.c_str() + 2, 1);
    Start(true);
    entry = Platform_Environment_Block();
    while (std::string(entry).rfind("t=", 0) != 0) entry += std::strlen(entry) + 1;
    Platform_Environment_Write_Back(entry);
    EXPECT_EQ(Bytes("env"), far + "\n");
    // Outside the directory of t nothing is written.
    ASSERT_EQ(mkdir(Path("other").c_str(), 0700), 0);
    // The file named by t lies in the test's directory and this one in a folder below it, which is
    // enough for nothing to be written.
    setenv("VXENV", Path("other/env").c_str(), 1);
    Start(true);
    entry = Platform_Environment_Block();
    while (std::string(entry).rfind("t=", 0) != 0) entry += std::strlen(entry) + 1;
    Platform_Environment_Write_Back(entry);
    EXPECT_NE(access(Path("other/env").c_str(), F_OK), 0);
}

TEST_F(Host_Text_Test, NamesThatLoseACharacterNeverMatch) {
    // The en dash has no byte on the page and would turn into '?', giving "Team?A". The last group
    // has a real question mark in its name, so it must still match.
    machine_connections = {{"FS1", "J\xC3\xBCrgen", {"Gr\xC3\xBCn", "Team\xE2\x80\x93" "A", "Team?B"}},
                           {"FS2", "\xE6\x97\xA5", {}}};
    std::uint16_t handle = 1;
    char name[48];
    ASSERT_EQ(NWGetConnectionInformation(handle, 1, name, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "J\x81rgen");
    EXPECT_EQ(NWIsObjectInSet(handle, name, 0x0100, "GROUPS_I'M_IN", "Gr\x81n", 0x0200), 0);
    // The en dash has no byte: "Team?A" in a script names another group.
    EXPECT_NE(NWIsObjectInSet(handle, name, 0x0100, "GROUPS_I'M_IN", "Team?A", 0x0200), 0);
    EXPECT_EQ(NWIsObjectInSet(handle, name, 0x0100, "GROUPS_I'M_IN", "Team?B", 0x0200), 0);
    ASSERT_EQ(NWGetConnectionInformation(2, 2, name, nullptr, nullptr, nullptr), 0);
    // The user's one character has no byte on the page either. A plain "?" here could equal a name
    // written in a script, so the answer must be something else.
    EXPECT_STRNE(name, "?");
}

}  // namespace
