// The program's entry: the machine is started for the edition's code page,
// the program runs until it ends the process, and the end is handed back
// to the machine, which leaves the terminal as it found it.
#include "core/lang/lang.h"
#include "core/spine.h"
#include "platform/platform.h"
#include "script/check.h"

int main(int argc, char** argv) {
    if (Check_Requested(argc, argv)) return Check_Command(argc, argv, edition.code_page);
    try {
        Platform_Start(edition.code_page);
        Vorlix_Main(argc, argv);
    } catch (const Process_End& end) {
        return Platform_Finish(end.code);
    }
}
