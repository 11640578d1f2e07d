// The contract with the launcher: the variable t in the command
// interpreter's environment, first start or re-entry, and the window path
// of the hand-off batch file, written and read back. Owned by core/handoff.cpp.
#pragma once

#include <cstdint>

struct Dos_File;

// Finds t (setting env_start, exec/variables.h), decides first start or
// re-entry, rewrites the extension to BAT
// on a first start (and hands the change back to the launcher); fatal 6.
void Set_Up_Enviroment();

// The restore half of Set_Up_Screen: reads the window path of the hand-off
// batch file, reopens the windows with their selections and deletes it.
void Restore_Windows();

// Hands the title of the item being run back to the launcher, after the
// entries already handed back (as VXITEM=title), and after it the titles
// that led to the item, from the first window up (VXPATH=Tools > Mail).
void Hand_Back_Item_Title();

// env_start back to null (tests).
void Reset_Handoff();

// The first line of the hand-off batch file: its header and two letters
// for every open window, its selected item's number and how its last item
// was chosen, which Restore_Windows reads back on the re-entry.
void Write_First_Line(Dos_File* file);
