// The spine of the program: start-up order, the main loop and its run step,
// the screen restored before every end, Ctrl-Break switched off. Owned by
// core/spine.cpp; main() itself stands in core/main.cpp.
#pragma once

#include <cstdint>

// Exit codes of the program, named for what the launcher does on each.
constexpr std::uint8_t exit_run_batch = 0;           // run the hand-off batch file, start again
constexpr std::uint8_t exit_stop = 1;                // the user left, or a fatal error: stop
constexpr std::uint8_t exit_run_batch_and_stop = 2;  // run the hand-off batch file, then stop
constexpr std::uint8_t exit_restart = 3;             // start again cold, with a fresh t

// Runs the whole program for a command line; never returns (the process
// ends through Platform_Exit).
[[noreturn]] void Vorlix_Main(int argc, char** argv);

// Cleared screen, cursor at 0,0 and shown, mouse pointer hidden.
void Clean_Up();
// Standard output to the null device; Ctrl-Break and Ctrl-C ignored.
void Break_Off();
// Answers every Ctrl-Break with "continue".
int C_Break_Handler();
// Builds the start screen and opens the first window; on a re-entry,
// reopens the recorded windows (Restore_Windows, core/handoff.h).
void Set_Up_Screen();
// The endless main loop.
[[noreturn]] void Main_Loop();
// One dispatch of the main loop on the current event.
void Dispatch_Event();
