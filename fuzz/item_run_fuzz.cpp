// An item run on arbitrary item lines. The first byte picks the screen and
// a few settings, the second the number of keys and mouse changes a user
// gives at the waits, which follow; the rest are the lines of the first
// item of the first menu. The item is run as the main loop runs a chosen
// item, and the main loop goes on until the input runs out; the hand-off
// batch file goes to the scratch directory through t.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/handoff.h"
#include "core/spine.h"
#include "fuzz/fuzz_machine.h"
#include "input/events.h"
#include "screen/video.h"
#include "script/loader.h"

namespace {

struct Screen_Choice {
    std::uint8_t columns, rows, mode;
};

// Lines an item line may not hold as the loader stores it: the line end,
// the NUL that ends the text, the bytes that end a line or the file.
bool Ends_Line(std::uint8_t byte) { return byte == '\n' || byte == 0 || byte == 0x1A || byte == 0xFF; }

// The menu script: the lines under the first item, a second item that
// opens a submenu, a function key and a hot key. Comments are off so that
// a ";" in a line stays in it.
std::string Script_Of(std::uint8_t settings, const std::uint8_t* lines, std::size_t size) {
    std::string script = "#nocomments\n#f1=Help\n echo help\n#key 0,45\n #exit\n";
    if (settings & 0x04) script += "#shadow\n";
    if (settings & 0x08) script += "#quickselect\n";
    if (settings & 0x10) script += "#cascade\n";
    if (settings & 0x20) script += "#timer 1\n";
    if (settings & 0x40) script += "#noexit\n";
    if (settings & 0x80) script += "#display,1,20,2\n \"%t%\n";
    script += "%Main\nRun\n";
    std::string line;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || Ends_Line(lines[i])) {
            script += " " + line + "\n";
            line.clear();
        } else {
            line.push_back(static_cast<char>(lines[i]));
        }
    }
    script += "Other\n %Sub\n%Sub\nOne\n echo one\nTwo\n #ask Two,Name\n echo %Two%\n";
    return script;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    static const Screen_Choice screens[] = {{80, 25, 3}, {80, 25, 7}, {40, 12, 3}, {132, 50, 3}};
    const Screen_Choice& screen = screens[data[0] & 3];
    std::size_t keys = data[1];
    if (keys > size - 2) keys = size - 2;
    std::string script = Script_Of(data[0], data + 2 + keys, size - 2 - keys);
    Fuzz_Write_File("item.mnu", reinterpret_cast<const std::uint8_t*>(script.data()), script.size());
    setenv("t", Fuzz_File("MENU.TMP").c_str(), 1);

    Fuzz_Start_Machine(screen.columns, screen.rows, screen.mode);
    for (std::size_t i = 0; i < keys; ++i) Fuzz_Queue(Fuzz_Input_Of(data[2 + i]));
    Fuzz_Confine_Files(true);
    int code = Exit_Code_Of([] {
        Get_Video_Info("");
        Set_Up_Mouse();
        Set_Up_Enviroment();
        Parse("item.mnu");
        Set_Up_Screen();
        // Enter on the first item, as the main loop runs it.
        event.type = event_run_item;
        Dispatch_Event();
        Main_Loop();
    });
    Fuzz_End_Program_Run(code);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_Initialize_Program();
    return 0;
}
