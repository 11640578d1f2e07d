// The screen laid out again when the terminal changes size, and the notice
// of a terminal too small for the first menu. Owned by screen/relayout.cpp.
#pragma once

struct Menu;

// Lays the whole screen out again at the size the machine has now, as a
// re-entry builds it: the background from the backdrop up, then every
// window of the stack in its slot with its selected item, each placed for
// the new size (their saved areas are dropped, the mouse ranges and the
// shadow buffer made for the new size). A window that no longer fits is
// held back, with every window above it; held windows come back at the
// next re-layout unless another event came in between. When not even the
// first window fits, waits for the terminal to grow first (Wait_For_Room).
// The top window is left drawn in the lower style for the caller to draw
// it active.
void Lay_Out_Again();
// Any event but a new size: the windows held back stay closed.
void Forget_Held_Windows();
// Until the menu's window fits the screen: shows that the menu is too
// large, with the size the terminal needs, and waits for the terminal to
// change size. Escape ends the process with fatal error 5, so that a
// console that never grows is no trap.
void Wait_For_Room(const Menu* menu);

void Reset_Relayout();
