// The scripted device of the tests and fuzz targets.
#include "tests/support/fake_device.h"

#include <deque>
#include <map>

#include "core/handoff.h"
#include "exec/variables.h"
#include "input/events.h"
#include "platform/device.h"
#include "screen/background.h"
#include "screen/boxes.h"
#include "screen/relayout.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/tree.h"

namespace {

std::uint8_t fake_columns = 80, fake_rows = 25, fake_mode = 3;
std::deque<Fake_Input> fake_input;
// The fields run hour, minute, day of the week, month, day. This stays constant so that a later
// start can put the clock back after a test has moved it.
const Clock_Reading start_clock{9, 0, 1, 1, 5};
Clock_Reading fake_clock = start_clock;
std::map<std::uint8_t, std::uint64_t> fake_disks;
std::uint8_t fake_equipment = 0;

void Fake_Open(std::uint8_t* columns, std::uint8_t* rows, std::uint8_t* mode) {
    *columns = fake_columns;
    *rows = fake_rows;
    *mode = fake_mode;
}

void Fake_Show() {}

// A poll that does not wait returns with the queue untouched, so the script advances one input per
// waiting poll, however often the program polls in between.
void Fake_Poll(bool wait) {
    if (!wait) return;
    // Platform_Exit must not return here, since front() on an empty deque is undefined.
    if (fake_input.empty()) Platform_Exit(fake_input_ended);
    Fake_Input input = fake_input.front();
    fake_input.pop_front();
    switch (input.kind) {
        case Fake_Input::KEY:
            Machine_Push_Key(input.a, input.b);
            break;
        case Fake_Input::MOUSE:
            Machine_Mouse_Cell(input.a, input.b, input.c);
            break;
        case Fake_Input::MINUTE:
            // 9:59 becomes 10:00 and 23:59 becomes 0:00, but the date stays as it was; a test that
            // crosses midnight queues Fake_New_Day to change it.
            if (++fake_clock.minute == 60) {
                fake_clock.minute = 0;
                fake_clock.hour = static_cast<std::uint8_t>((fake_clock.hour + 1) % 24);
            }
            break;
        case Fake_Input::RESIZE:
            Machine_Resize(input.a, input.b);
            break;
        case Fake_Input::NEW_DAY:
            fake_clock = {0, 0, input.a, input.b, input.c};
            break;
    }
}

void Fake_Read_Clock(Clock_Reading* now) { *now = fake_clock; }

bool Fake_Free_Space(std::uint8_t drive, std::uint64_t* free_bytes) {
    auto found = fake_disks.find(drive);
    // An unknown drive fails and leaves *free_bytes unwritten, which differs from a drive set to 0
    // bytes: that one succeeds and reports a full disk.
    if (found == fake_disks.end()) return false;
    *free_bytes = found->second;
    return true;
}

std::uint8_t Fake_Equipment_Byte() { return fake_equipment; }

void Fake_Close() {}

// The entries are positional, so their order must follow the members of Device.
const Device fake_device = {Fake_Open,       Fake_Show,           Fake_Poll, Fake_Read_Clock,
                            Fake_Free_Space, Fake_Equipment_Byte, Fake_Close};

}  // namespace

// Puts back all the state the device keeps between tests, before Machine_Start is handed the
// device. Calls such as Fake_Disk, Fake_Clock or Fake_Key belong after this one, or their effect
// is wiped.
void Start_Fake_Device(std::uint8_t columns, std::uint8_t rows, std::uint8_t mode, Code_Page code_page) {
    fake_columns = columns;
    fake_rows = rows;
    fake_mode = mode;
    fake_input.clear();
    fake_clock = start_clock;
    fake_disks.clear();
    fake_equipment = 0;
    Machine_Start(code_page, &fake_device);
}

void Fake_Queue(const Fake_Input& input) { fake_input.push_back(input); }

void Fake_Key(std::uint8_t char_code, std::uint8_t scan_code) {
    Fake_Queue({Fake_Input::KEY, char_code, scan_code, 0});
}

void Fake_Mouse(std::uint8_t column, std::uint8_t row, std::uint8_t buttons) {
    Fake_Queue({Fake_Input::MOUSE, column, row, buttons});
}

void Fake_Minute() { Fake_Queue({Fake_Input::MINUTE, 0, 0, 0}); }

void Fake_New_Day(std::uint8_t day_of_week, std::uint8_t month, std::uint8_t day) {
    Fake_Queue({Fake_Input::NEW_DAY, day_of_week, month, day});
}

void Fake_Resize(std::uint8_t columns, std::uint8_t rows) { Fake_Queue({Fake_Input::RESIZE, columns, rows, 0}); }

// Takes effect at once, ahead of inputs still queued, while Fake_Minute and Fake_New_Day wait
// their turn.
void Fake_Clock(std::uint8_t hour, std::uint8_t minute, std::uint8_t day_of_week, std::uint8_t month,
                std::uint8_t day) {
    fake_clock = {hour, minute, day_of_week, month, day};
}

void Fake_Disk(std::uint8_t drive, std::uint64_t free_bytes) { fake_disks[drive] = free_bytes; }

void Fake_Equipment(std::uint8_t equipment_byte) { fake_equipment = equipment_byte; }

// The fake device's own queue, clock and disks are not touched here; Start_Fake_Device resets
// those.
void Reset_Every_Area() {
    Reset_Tree();
    Reset_Video();
    Reset_Background();
    Reset_Windows();
    Reset_Boxes();
    Reset_Relayout();
    Reset_Events();
    Release_Variables();
    Reset_Handoff();
}
