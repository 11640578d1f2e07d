// The start-up order, and the main loop with its dispatch over event types
// and its run step.
#include "core/spine.h"

#include "core/handoff.h"
#include "core/messages.h"
#include "exec/interpreter.h"
#include "input/dialogs.h"
#include "input/events.h"
#include "input/navigation.h"
#include "platform/platform.h"
#include "screen/background.h"
#include "screen/boxes.h"
#include "screen/relayout.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/loader.h"
#include "script/tree.h"

namespace {

// The top window drawn active with current_item under the bar.
void Activate_Top_Window() {
    Display_Menu(nullptr);
    Select(current_item);
}

void Run_Step() {
    Win[win_index].item = current_item;
    Display_Menu(current_item);
    while (event.type == event_run_item || event.type == event_run_special_item) {
        Win[win_index].chosen_via = chosen_via_own_item;
        if (event.type == event_run_special_item) {
            std::uint8_t slot = event.key < special_slots ? event.key : 0;
            current_item = special_item[slot];
            Win[win_index].chosen_via = static_cast<std::uint16_t>(chosen_via_special_item + slot);
        }
        Execute_Item();
    }
    current_item = Win[win_index].item;
    Activate_Top_Window();
}

// Close windows, or ask to leave the first one.
void Close_Or_Ask() {
    if (win_index > 0) {
        Remove_Window();
        Activate_Top_Window();
        return;
    }
    if (!exitable) return;
    Display_Menu(current_item);
    Exit_Query();
    Activate_Top_Window();
    if (event.type == event_run_special_item) Run_Step();
}

}  // namespace

void Vorlix_Main(int argc, char** argv) {
    Break_Off();
    Clear_Text_Screen();
    while (Platform_Key_Waiting()) Platform_Read_Key();
    NWCallsInit(nullptr, nullptr);
    Get_Video_Info(argc == 3 ? argv[2] : "");
    Set_Up_Mouse();
    if (argc < 2) Critical_Error(message_call_from_launcher);
    Set_Up_Enviroment();
    Parse(argv[1]);
    Set_Up_Screen();
    Main_Loop();
}

void Break_Off() {
    Platform_Null_Standard_Output();
    Platform_Set_Break_Handler(C_Break_Handler);
}

int C_Break_Handler() { return 1; }

void Set_Up_Screen() {
    Hide_Cursor();
    // A terminal too small for the first menu is waited for until it grows.
    Wait_For_Room(first_menu);
    Display_Backdrop();
    Display_Header();
    Display_Footer();
    Display_Back_Boxes();
    win_index = empty_stack;
    if (!Windowfy_Menu(first_menu)) Critical_Error(message_unable_to_display_script);
    if (!first_run) Restore_Windows();
    shadow = draw_shadow;
    Size_Shadow_Buffer();
    current_item = Win[win_index].item;
    Activate_Top_Window();
}

void Main_Loop() {
    for (;;) {
        // A new size that came during a dialog, a box or the saver is laid
        // out here, once the main loop has the screen back.
        if (resize_pending) {
            Lay_Out_Again();
            Activate_Top_Window();
        }
        Wait_For_Event();
        Dispatch_Event();
    }
}

void Dispatch_Event() {
    if (event.type != event_screen_resized) Forget_Held_Windows();
    if (event.type == event_typed_character) Scan_For_Letter(event.key);
    if (Move_Selection()) return;
    switch (event.type) {
    case event_close_top_window:
    case event_close_windows: Close_Or_Ask(); break;
    case event_run_item:
    case event_run_special_item: Run_Step(); break;
    default: break;
    }
}
