// Writing the hand-off batch file. Owned by exec/batch.cpp.
#pragma once

// Writes the first line with the window path, then the item's remaining
// lines from current_text on, and ends the process (0, or 2 on "#exit").
[[noreturn]] void Make_Batch();
