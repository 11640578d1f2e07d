// The replay device's input: arbitrary bytes as a replay file, opened as a
// run of the program opens it, then taken step by step as the program's
// waits take it, with the machine's services asked in between.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_machine.h"
#include "platform/device.h"
#include "platform/platform.h"

namespace {

// Asks what the program asks of the machine at a wait: the mouse, the keys,
// the clock, the disks and the network.
void Use_The_Machine() {
    std::uint16_t x = 0, y = 0, buttons = 0;
    Platform_Mouse_State(&x, &y, &buttons);
    std::uint8_t hour = 0, minute = 0, day_of_week = 0, month = 0, day = 0;
    Platform_Time_Of_Day(&hour, &minute);
    Platform_Date(&day_of_week, &month, &day);
    if (hour > 23 || minute > 59 || day_of_week > 6 || month < 1 || month > 12 || day < 1 || day > 31)
        std::abort();
    for (std::uint8_t drive = 0; drive < 30; ++drive) {
        std::uint64_t free_bytes = 0;
        Platform_Free_Space(drive, &free_bytes);
    }
    Platform_Equipment_Byte();
    std::uint16_t handle = 0, number = 0;
    if (NWGetDefaultConnectionID(&handle) == 0 && NWGetConnectionNumber(handle, &number) == 0) {
        char name[48];
        std::uint16_t type = 0;
        std::uint32_t id = 0;
        std::uint8_t login_time[7];
        NWGetConnectionInformation(handle, number, name, &type, &id, login_time);
        NWIsObjectInSet(handle, name, type, "GROUPS_I'M_IN", "EVERYONE", 0x0200);
    }
    while (Platform_Key_Waiting()) Platform_Read_Key();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz_Write_File("input.replay", data, size);
    static const Code_Page pages[] = {CODE_PAGE_437, CODE_PAGE_865, CODE_PAGE_KAMENICKY};
    int code = Exit_Code_Of([size] {
        Machine_Start(pages[size % 3], &replay_device);
        if (Machine_Columns() < 1 || Machine_Rows() < 1) std::abort();
        for (;;) Use_The_Machine();
    });
    replay_device.close();
    Fuzz_End_Run();
    // The replay runs out (124) or holds a line the device cannot follow (125).
    if (code != 124 && code != 125) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("VX_REPLAY", Fuzz_File("input.replay").c_str(), 1);
    setenv("VX_REPLAY_OUT", "/dev/null", 1);
    return 0;
}
