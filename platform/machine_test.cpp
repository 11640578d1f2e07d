// The stand-in PC: cells, keyboard buffer, console writer, files, network.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "platform/device.h"
#include "platform/platform.h"
#include "tests/support/fixture.h"

namespace {

class Platform_Machine_Test : public Vorlix_Test {};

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

TEST_F(Platform_Machine_Test, ExtendedKeysReadAsZeroThenScanCode) {
    Machine_Push_Key('a', 0x1E);
    Machine_Push_Key(0, 0x48);
    ASSERT_TRUE(Platform_Key_Waiting());
    EXPECT_EQ(Platform_Read_Key(), 'a');
    EXPECT_EQ(Platform_Read_Key(), 0);
    EXPECT_TRUE(Platform_Key_Waiting());
    EXPECT_EQ(Platform_Read_Key(), 0x48);
    EXPECT_FALSE(Platform_Key_Waiting());
}

TEST_F(Platform_Machine_Test, KeyBufferHoldsFifteenKeys) {
    for (int i = 0; i < 20; ++i) Machine_Push_Key(static_cast<std::uint8_t>('a' + i), 0);
    int read = 0;
    while (Platform_Key_Waiting()) {
        EXPECT_EQ(Platform_Read_Key(), 'a' + read);
        ++read;
    }
    EXPECT_EQ(read, 15);
}

TEST_F(Platform_Machine_Test, KeyWaitingTakesInputOnlyWhenTheProgramPolls) {
    Fake_Key('x');
    // Without a poll of the mouse first (the start-up flush), nothing is taken.
    EXPECT_FALSE(Platform_Key_Waiting());
    std::uint16_t x, y, b;
    Platform_Mouse_State(&x, &y, &b);
    EXPECT_TRUE(Platform_Key_Waiting());
    EXPECT_EQ(Platform_Read_Key(), 'x');
    Platform_Mouse_State(&x, &y, &b);
    EXPECT_EQ(Exit_Code_Of([] { Platform_Key_Waiting(); }), fake_input_ended);
}

// The machine takes a reported size at the program's next wait, not before.
void Wait_Once() {
    std::uint16_t x, y, b;
    Platform_Mouse_State(&x, &y, &b);
    Platform_Key_Waiting();
}

TEST_F(Platform_Machine_Test, AResizeIsTakenAtAWaitAndKeepsTheCellsBothSizesShare) {
    Platform_Write_Cell(2, 1, 0x1E41);
    Platform_Write_Cell(79, 24, 0x1E42);
    Machine_Resize(100, 30);
    EXPECT_EQ(Platform_Bios_Columns(), 80) << "not before the program waits";
    EXPECT_FALSE(Platform_Screen_Resized());
    Fake_Minute();
    Wait_Once();
    EXPECT_EQ(Platform_Bios_Columns(), 100);
    EXPECT_EQ(Platform_Bios_Rows(), 29);
    EXPECT_TRUE(Platform_Screen_Resized());
    EXPECT_FALSE(Platform_Screen_Resized()) << "reported once";
    EXPECT_EQ(Platform_Read_Cell(2, 1), 0x1E41);
    EXPECT_EQ(Platform_Read_Cell(79, 24), 0x1E42);
    EXPECT_EQ(Platform_Read_Cell(99, 29), 0x0720);

    // Smaller: what lies outside is gone, also when the screen grows again.
    Fake_Resize(40, 12);
    Fake_Resize(80, 25);
    Wait_Once();
    EXPECT_TRUE(Platform_Screen_Resized());
    EXPECT_EQ(Platform_Read_Cell(79, 24), 0) << "outside the 40 x 12 screen";
    Wait_Once();
    EXPECT_EQ(Platform_Read_Cell(2, 1), 0x1E41);
    EXPECT_EQ(Platform_Read_Cell(79, 24), 0x0720);
}

TEST_F(Platform_Machine_Test, AResizeToTheSameSizeIsNoChangeAndAnUnknownSizeIsTheStandardOne) {
    Fake_Resize(80, 25);
    Wait_Once();
    EXPECT_FALSE(Platform_Screen_Resized());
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
    Platform_Console_Write("Hi\tX\r\nB", 7);
    EXPECT_EQ(Platform_Read_Cell(0, 0), 0x1F48);  // 'H' on the old attribute
    EXPECT_EQ(Screen_Char(8, 0), 'X');
    EXPECT_EQ(Screen_Char(0, 1), 'B');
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
    EXPECT_NE(access(name.c_str(), F_OK), 0);
    Platform_Close(file);
    Dos_File* back = Platform_Open_Read(name.c_str());
    ASSERT_NE(back, nullptr);
    std::string text;
    for (int c; (c = Platform_Read_Char(back)) >= 0;) text.push_back(static_cast<char>(c));
    Platform_Close(back);
    EXPECT_EQ(text, "one\ntwo");  // CR dropped on reading
    std::FILE* raw = std::fopen(name.c_str(), "rb");
    char bytes[16] = {};
    std::size_t n = std::fread(bytes, 1, sizeof bytes, raw);
    std::fclose(raw);
    EXPECT_EQ(std::string(bytes, n), "one\r\ntwo");
    // A file left open when the process ends is dropped.
    Dos_File* half = Platform_Create((std::string(directory) + "/H.BAT").c_str());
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
    ASSERT_EQ(write(fd, "a\r\nb\x1A" "c", 6), 6);
    close(fd);
    Dos_File* file = Platform_Open_Read(name);
    std::string text;
    for (int c; (c = Platform_Read_Char(file)) >= 0;) text.push_back(static_cast<char>(c));
    Platform_Close(file);
    unlink(name);
    EXPECT_EQ(text, "a\nb");
}

TEST_F(Platform_Machine_Test, FreeSpaceIsClampedBelowTheFailureValue) {
    std::uint16_t spc, clusters, bps;
    Posix_Space_To_Query(1ull << 40, &spc, &clusters, &bps);
    std::uint64_t product = std::uint64_t{spc} * clusters * bps;
    EXPECT_LT(product, 0xFFFFFFFFull);
    EXPECT_GT(product, 0xF0000000ull);
    Posix_Space_To_Query(1500000, &spc, &clusters, &bps);
    product = std::uint64_t{spc} * clusters * bps;
    EXPECT_LE(product, 1500000u);
    EXPECT_GT(product, 1500000u - 512u * spc);
}

TEST_F(Platform_Machine_Test, NetworkClientAnswersForItsConnectionsOnly) {
    machine_connections = {{"FS1", "JDOE", {"STAFF", "ADMIN"}}, {"FS2", "JD2", {}}};
    std::uint16_t handle = 0, number = 0;
    ASSERT_EQ(NWGetDefaultConnectionID(&handle), 0);
    ASSERT_EQ(NWGetConnectionNumber(handle, &number), 0);
    char name[48];
    ASSERT_EQ(NWGetConnectionInformation(handle, number, name, nullptr, nullptr, nullptr), 0);
    EXPECT_STREQ(name, "JDOE");
    EXPECT_EQ(NWIsObjectInSet(handle, name, 0x0100, "GROUPS_I'M_IN", "STAFF", 0x0200), 0);
    EXPECT_NE(NWIsObjectInSet(handle, name, 0x0100, "GROUPS_I'M_IN", "staff", 0x0200), 0);
    EXPECT_EQ(NWGetConnectionHandle("FS2", 0, &handle, nullptr), 0);
    EXPECT_EQ(handle, 2);
    EXPECT_NE(NWGetConnectionHandle("FS3", 0, &handle, nullptr), 0);
    Platform_Network_Logout();
    EXPECT_NE(NWGetDefaultConnectionID(&handle), 0);
}

TEST_F(Platform_Machine_Test, ErrorOutputShowsCodePageGlyphsAsUtf8) {
    Platform_Error_Write("\x9A\xC4\n", 3);
    EXPECT_EQ(Machine_Error_Output(), "\xC3\x9C\xE2\x94\x80\n");  // Ü ─
}

}  // namespace
