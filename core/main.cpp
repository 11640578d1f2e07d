// The program's entry: the machine is started for the edition's code page,
// the program runs until it ends the process, and the end is handed back
// to the machine, which leaves the terminal as it found it. --help and
// --version answer before anything of the machine starts, as vxrun's do.
#include <cstdio>
#include <cstring>

#include "core/lang/lang.h"
#include "core/spine.h"
#include "platform/platform.h"
#include "script/check.h"

namespace {

constexpr int exit_answered = 0;

const char* const help_text =
    "usage: " VX_PROGRAM " SCRIPT [mono|color]\n"
    "       " VX_PROGRAM " --check [--all-branches] [--format=json] [--no-warnings]\n"
    "              FILE...\n"
    "       " VX_PROGRAM " --help | --version\n"
    "\n"
    "The menu program of Vorlix. It is started by the launcher, which gives\n"
    "it the variable t and runs the commands of the items the user chooses:\n"
    "start a menu with \"vxrun SCRIPT\" (VXEDITION chooses the edition).\n"
    "\n"
    "  mono       a monochrome screen; color keeps the terminal's colours\n"
    "  --check    lists every problem of the scripts, without a terminal\n"
    "  --help     this text\n"
    "  --version  the version\n"
    "\n"
    "See vorlix(1) and vxrun(1).\n";

// True when the command line asks only for the help or the version, which
// are then on standard output.
bool Answered_Question(int argc, char** argv) {
    if (argc != 2) return false;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(help_text, stdout);
        return true;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::fputs(VX_PROGRAM " " VX_VERSION "\n", stdout);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (Answered_Question(argc, argv)) return std::fflush(stdout) == 0 ? exit_answered : exit_stop;
    if (Check_Requested(argc, argv)) return Check_Command(argc, argv, edition.code_page);
    try {
        Platform_Start(edition.code_page);
        Vorlix_Main(argc, argv);
    } catch (const Process_End& end) {
        return Platform_Finish(end.code);
    }
}
