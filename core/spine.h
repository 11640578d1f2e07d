// The spine of the program: start-up order, the main loop and its run step,
// Ctrl-Break switched off. Owned by
// core/spine.cpp; main() itself stands in core/main.cpp.
#pragma once

// Runs the whole program for a command line; never returns (the process
// ends through Platform_Exit).
[[noreturn]] void Vorlix_Main(int argc, char** argv);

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
