// The script loader on arbitrary bytes: the bytes are the menu script (and
// a second file it may include), loaded after the start-up steps that come
// before it; the start screen is built from what was loaded and a few keys
// run its items. An input of odd length is a re-entry whose hand-off batch
// file holds the same bytes, so that the window path is read back against
// the tree they made.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/handoff.h"
#include "core/spine.h"
#include "fuzz/fuzz_machine.h"
#include "input/events.h"
#include "screen/video.h"
#include "script/loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fuzz_Write_File("menu.mnu", data, size);
    Fuzz_Write_File("inc.mnu", data, size);
    bool re_entry = size % 2 == 1;
    bool mono = size % 4 >= 2;
    if (re_entry) Fuzz_Write_File("MENU.BAT", data, size);
    setenv("t", Fuzz_File(re_entry ? "MENU.BAT" : "MENU.TMP").c_str(), 1);

    Fuzz_Start_Machine(80, 25, 3);
    // Down, Enter, Enter, F1, Esc, Esc, Enter: into the first menus, and out.
    for (std::uint8_t choice : {3, 0, 0, 11, 1, 1, 0}) Fuzz_Queue(Fuzz_Input_Of(choice));
    Fuzz_Confine_Files(true);
    int code = Exit_Code_Of([mono] {
        Get_Video_Info(mono ? "mono" : "");
        Set_Up_Mouse();
        Set_Up_Enviroment();
        Parse("menu.mnu");
        Set_Up_Screen();
        Main_Loop();
    });
    Fuzz_End_Program_Run(code);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Fuzz_Initialize_Program();
    return 0;
}
