// Placeholders for the parts of the program that are not built yet: each
// stands in until the real definition links in, and ends the program with
// a report when it is reached. This file goes once every part is built.
#include <cstdio>
#include <cstdlib>
#include "core/messages.h"
#include "core/spine.h"
#include "core/handoff.h"
#include "screen/video.h"
#include "screen/background.h"
#include "screen/windows.h"
#include "screen/boxes.h"
#include "input/events.h"
#include "input/navigation.h"
#include "input/dialogs.h"
#include "exec/variables.h"
#include "exec/interpreter.h"
#include "exec/batch.h"
#include "exec/conditionals.h"
#include "exec/prompts.h"
#include "exec/machine.h"
#include "net/identity.h"
#include "script/reader.h"
#include "script/loader.h"
#include "script/directives.h"
#include "script/conditionals.h"
#include "core/lang/lang.h"
#include "platform/device.h"

// Gives the linker a weak definition for functions and global data declared across the program's
// headers. An ordinary definition of the same symbol in another object file wins without a
// duplicate-symbol error, so parts can be replaced one at a time. Function bodies report their
// name through Not_Built and abort, except six that simply return; data starts out zeroed or empty
// and is read without any report. A function whose parameter types differ from the real one has a
// different symbol, so it is not replaced. A linker also does not pull a member out of a static
// library merely to replace a weak definition it already has.
#define VX_PLACEHOLDER __attribute__((weak))
namespace { [[noreturn]] void Not_Built(const char* name) { std::fprintf(stderr, "vorlix: %s is not built yet\n", name); std::abort(); } }
// Callers count on this not returning: Vorlix_Main goes straight on to argv[1] after reporting
// that it is missing. Aborting keeps that promise as well as the real function does.
[[noreturn]] VX_PLACEHOLDER void Critical_Error(int) { Not_Built("Critical_Error"); }
// No return statement is needed in this or the other functions with a result, because Not_Built is
// [[noreturn]] and control cannot reach the closing brace.
VX_PLACEHOLDER std::uint8_t Crit_Error_Handler() { Not_Built("Crit_Error_Handler"); }
[[noreturn]] VX_PLACEHOLDER void Vorlix_Main(int, char**) { Not_Built("Vorlix_Main"); }
VX_PLACEHOLDER void Clean_Up() { Not_Built("Clean_Up"); }
// Vorlix_Main calls this before anything else. Reports from Not_Built go to standard error, so
// they still show once standard output has been sent to the null device.
VX_PLACEHOLDER void Break_Off() { Not_Built("Break_Off"); }
VX_PLACEHOLDER int C_Break_Handler() { Not_Built("C_Break_Handler"); }
VX_PLACEHOLDER void Set_Up_Screen() { Not_Built("Set_Up_Screen"); }
// This is the last call in Vorlix_Main, which is itself [[noreturn]], so coming back from here
// would be undefined behaviour.
[[noreturn]] VX_PLACEHOLDER void Main_Loop() { Not_Built("Main_Loop"); }
VX_PLACEHOLDER void Dispatch_Event() { Not_Built("Dispatch_Event"); }
VX_PLACEHOLDER char* env_start{};
// A const object at namespace scope is private to its file unless declared extern, and a weak
// symbol has to be visible outside it. Write_First_Line measures the text with strlen, so a real
// header must end in a null byte and hold none before it.
VX_PLACEHOLDER extern const char batch_header[] = "";
VX_PLACEHOLDER void Set_Up_Enviroment() { Not_Built("Set_Up_Enviroment"); }
VX_PLACEHOLDER void Restore_Windows() { Not_Built("Restore_Windows"); }
// This limit and the next are counted differently: the batch test reads rows 0 through
// max_screen_y, but expects max_screen_x characters in a row. A screen of 80 by 25 would therefore
// have 80 here and 24 below.
VX_PLACEHOLDER std::uint8_t max_screen_x{};
VX_PLACEHOLDER std::uint8_t max_screen_y{};
VX_PLACEHOLDER std::uint32_t video_start{};
VX_PLACEHOLDER std::uint8_t video_mode{};
VX_PLACEHOLDER std::uint8_t cursor_top{};
VX_PLACEHOLDER std::uint8_t cursor_bottom{};
VX_PLACEHOLDER std::uint16_t color_monitor{};
VX_PLACEHOLDER Palette palette[10]{};
VX_PLACEHOLDER std::uint8_t default_palette{};
VX_PLACEHOLDER std::uint8_t header_palette{};
VX_PLACEHOLDER std::uint8_t error_palette{};
VX_PLACEHOLDER std::uint8_t message_palette{};
VX_PLACEHOLDER std::uint8_t backdrop_color{};
VX_PLACEHOLDER std::uint8_t footer_color{};
VX_PLACEHOLDER std::uint8_t footer_highlight{};
VX_PLACEHOLDER std::uint8_t left{};
VX_PLACEHOLDER std::uint8_t right{};
VX_PLACEHOLDER std::uint8_t top{};
VX_PLACEHOLDER std::uint8_t bottom{};
VX_PLACEHOLDER std::uint8_t width{};
VX_PLACEHOLDER std::uint8_t height{};
VX_PLACEHOLDER void Get_Video_Info(const char*) { Not_Built("Get_Video_Info"); }
VX_PLACEHOLDER void Monochrome_Defaults() { Not_Built("Monochrome_Defaults"); }
VX_PLACEHOLDER void Hide_Cursor() { Not_Built("Hide_Cursor"); }
VX_PLACEHOLDER void Show_Cursor() { Not_Built("Show_Cursor"); }
VX_PLACEHOLDER void Put_Cursor(std::uint8_t, std::uint8_t) { Not_Built("Put_Cursor"); }
VX_PLACEHOLDER void Hide_Mouse() { Not_Built("Hide_Mouse"); }
VX_PLACEHOLDER void Show_Mouse() { Not_Built("Show_Mouse"); }
VX_PLACEHOLDER void Draw(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) { Not_Built("Draw"); }
VX_PLACEHOLDER std::uint8_t Read_Color(std::uint8_t, std::uint8_t) { Not_Built("Read_Color"); }
VX_PLACEHOLDER void Put_Color(std::uint8_t, std::uint8_t, std::uint8_t) { Not_Built("Put_Color"); }
VX_PLACEHOLDER void Fill_Screen(std::uint8_t, std::uint8_t) { Not_Built("Fill_Screen"); }
VX_PLACEHOLDER Saved_Area* Store_Screen() { Not_Built("Store_Screen"); }
VX_PLACEHOLDER void Restore_Screen(Saved_Area*) { Not_Built("Restore_Screen"); }
VX_PLACEHOLDER void Release_Screen(Saved_Area*) { Not_Built("Release_Screen"); }
// Returns quietly where most functions here abort, so a general reset can call it before the real
// part exists. Nothing is cleared by it.
VX_PLACEHOLDER void Reset_Video() {  }
VX_PLACEHOLDER std::uint8_t current_minute{};
VX_PLACEHOLDER std::uint16_t clock_place{};
VX_PLACEHOLDER std::uint8_t selected_fn{};
VX_PLACEHOLDER void Display_Backdrop() { Not_Built("Display_Backdrop"); }
VX_PLACEHOLDER void Display_Header() { Not_Built("Display_Header"); }
VX_PLACEHOLDER void Display_Footer() { Not_Built("Display_Footer"); }
VX_PLACEHOLDER void Update_Time() { Not_Built("Update_Time"); }
VX_PLACEHOLDER void Select_Fn(std::uint8_t) { Not_Built("Select_Fn"); }
VX_PLACEHOLDER void Unselect_Fn() { Not_Built("Unselect_Fn"); }
VX_PLACEHOLDER void Screen_Saver() { Not_Built("Screen_Saver"); }
VX_PLACEHOLDER void Reset_Background() {  }
// Write_First_Line turns each open slot into two bytes by adding 64. Item number 2 with chosen_via
// 10 gives 66 and 74, the letters "BJ"; a zeroed slot has a null item, counted as number 0, and
// gives "@@".
VX_PLACEHOLDER Window Win[window_slots]{};
// Zero means that slot 0 is the top window, not that no window is open. The mark for none is 255,
// which Set_Up_Screen stores before opening the first menu and for which Write_First_Line writes
// no letters.
VX_PLACEHOLDER std::uint8_t win_index{};
VX_PLACEHOLDER std::uint8_t* shad_buf{};
// A result of zero means the window could not be opened; Set_Up_Screen treats that as fatal for
// the first menu.
VX_PLACEHOLDER std::uint16_t Windowfy_Menu(Menu*) { Not_Built("Windowfy_Menu"); }
// Null is a regular argument: Activate_Top_Window passes it and then calls Select to place the
// bar, while Run_Step passes current_item before running it.
VX_PLACEHOLDER void Display_Menu(Item*) { Not_Built("Display_Menu"); }
VX_PLACEHOLDER void Select(Item*) { Not_Built("Select"); }
VX_PLACEHOLDER void Display_Shadow() { Not_Built("Display_Shadow"); }
VX_PLACEHOLDER void Remove_Shadow() { Not_Built("Remove_Shadow"); }
VX_PLACEHOLDER std::uint8_t Old_Window(std::uint8_t, std::uint8_t) { Not_Built("Old_Window"); }
VX_PLACEHOLDER void Last_Window_Globals() { Not_Built("Last_Window_Globals"); }
VX_PLACEHOLDER void Remove_Window() { Not_Built("Remove_Window"); }
VX_PLACEHOLDER void Reset_Windows() {  }
VX_PLACEHOLDER std::uint16_t Display_Text_Box(const char* const*, std::uint8_t, std::uint8_t, std::uint8_t) { Not_Built("Display_Text_Box"); }
VX_PLACEHOLDER void Error_Box(const char*, const char*) { Not_Built("Error_Box"); }
VX_PLACEHOLDER void Display_Back_Boxes() { Not_Built("Display_Back_Boxes"); }
VX_PLACEHOLDER void Reset_Boxes() {  }
// Shared by the whole input path: Dispatch_Event acts on what is left here after Wait_For_Event.
// For a special item, key carries the slot number, and Run_Step falls back to slot 0 when it is
// out of range.
VX_PLACEHOLDER Event event{};
VX_PLACEHOLDER std::uint8_t last_x{};
VX_PLACEHOLDER std::uint8_t last_y{};
VX_PLACEHOLDER std::uint8_t last_button{};
VX_PLACEHOLDER void Set_Up_Mouse() { Not_Built("Set_Up_Mouse"); }
VX_PLACEHOLDER void Wait_For_Event() { Not_Built("Wait_For_Event"); }
VX_PLACEHOLDER void Pause_Until_Serious_Action() { Not_Built("Pause_Until_Serious_Action"); }
VX_PLACEHOLDER void Update_Mouse() { Not_Built("Update_Mouse"); }
VX_PLACEHOLDER void Get_Key_Input() { Not_Built("Get_Key_Input"); }
VX_PLACEHOLDER void Scan_For_Letter(std::uint8_t) { Not_Built("Scan_For_Letter"); }
VX_PLACEHOLDER void Reset_Events() {  }
VX_PLACEHOLDER Item* Home_Item() { Not_Built("Home_Item"); }
VX_PLACEHOLDER Item* End_Item() { Not_Built("End_Item"); }
VX_PLACEHOLDER Item* Previous_Item() { Not_Built("Previous_Item"); }
VX_PLACEHOLDER Item* Next_Item() { Not_Built("Next_Item"); }
VX_PLACEHOLDER Item* Number_To_Item(std::uint8_t) { Not_Built("Number_To_Item"); }
VX_PLACEHOLDER std::uint8_t Do_Query_Window(Menu*) { Not_Built("Do_Query_Window"); }
// The answer comes back through event, not a result: Close_Or_Ask redraws the window and then runs
// a special item if event.type asks for one.
VX_PLACEHOLDER void Exit_Query() { Not_Built("Exit_Query"); }
VX_PLACEHOLDER void Choice_Query(const char*, char*) { Not_Built("Choice_Query"); }
VX_PLACEHOLDER void String_Query(const char*, char*, std::uint16_t) { Not_Built("String_Query"); }
VX_PLACEHOLDER Variable vars[variable_slots + 1]{};
// Slots below this number are in use. Typed values are named by slot plus one, so the one in slot
// 4 becomes VXASK_5 even when slots before it hold untyped or empty values.
VX_PLACEHOLDER std::uint8_t var_number{};
// No size is passed, and Make_Batch hands over a buffer of 140 bytes, so the real function has to
// keep its output within that.
VX_PLACEHOLDER void Transcribe_String(const char*, char*) { Not_Built("Transcribe_String"); }
VX_PLACEHOLDER std::uint16_t Get_VX_Var(const char*, char*, std::uint8_t) { Not_Built("Get_VX_Var"); }
// A first byte of 0xFF in the output means not found; Make_Batch checks for it before using the
// path. The room is a std::uint8_t, so a buffer can be given as 255 bytes at most.
VX_PLACEHOLDER void Find_Env_Var(const char*, char*, std::uint8_t) { Not_Built("Find_Env_Var"); }
VX_PLACEHOLDER std::uint16_t Fcompare(const char*, const char*) { Not_Built("Fcompare"); }
VX_PLACEHOLDER void Define_Variable(const char*, const char*, bool) { Not_Built("Define_Variable"); }
// With this empty body vars and var_number stay as they are, so variables defined afterwards would
// not start again at slot 0.
VX_PLACEHOLDER void Release_Variables() {  }
// Run_Step repeats this call while event.type is a run event, so the real function must change the
// type or end the process, or the loop never finishes.
VX_PLACEHOLDER void Execute_Item() { Not_Built("Execute_Item"); }
VX_PLACEHOLDER std::uint16_t What_To_Do(const char*) { Not_Built("What_To_Do"); }
[[noreturn]] VX_PLACEHOLDER void Make_Batch() { Not_Built("Make_Batch"); }
// Make_Batch steps to next_line after this returns, so current_text must be left on the last line
// dealt with, or null. For a false "#if" followed by "echo 2", "#else", "echo 3", stopping on
// "#else" makes "echo 3" the next line; stopping on "echo 3" would lose it.
VX_PLACEHOLDER void Exec_If(char*) { Not_Built("Exec_If"); }
VX_PLACEHOLDER void Exec_If_Member(char*) { Not_Built("Exec_If_Member"); }
VX_PLACEHOLDER void Exec_If_Username(char*) { Not_Built("Exec_If_Username"); }
VX_PLACEHOLDER void Exec_Else(char*) { Not_Built("Exec_Else"); }
VX_PLACEHOLDER void Ask_For_Var(char*) { Not_Built("Ask_For_Var"); }
VX_PLACEHOLDER void Ask_For_Pass(char*) { Not_Built("Ask_For_Pass"); }
VX_PLACEHOLDER void Create_Text_Box(char*) { Not_Built("Create_Text_Box"); }
VX_PLACEHOLDER std::uint32_t Disk_Space_Check(std::uint8_t) { Not_Built("Disk_Space_Check"); }
VX_PLACEHOLDER void Get_Disk_Space(char*) { Not_Built("Get_Disk_Space"); }
VX_PLACEHOLDER void Find_Floppy(char*) { Not_Built("Find_Floppy"); }
VX_PLACEHOLDER void Logout() { Not_Built("Logout"); }
[[noreturn]] VX_PLACEHOLDER void Reboot() { Not_Built("Reboot"); }
VX_PLACEHOLDER std::uint16_t UserName(char*) { Not_Built("UserName"); }
VX_PLACEHOLDER std::uint16_t IsMember(char*) { Not_Built("IsMember"); }
VX_PLACEHOLDER void Read_Line(char*, Dos_File*) { Not_Built("Read_Line"); }
VX_PLACEHOLDER std::uint16_t Compare(const char*, const char*) { Not_Built("Compare"); }
VX_PLACEHOLDER const char* After_Space(const char*) { Not_Built("After_Space"); }
VX_PLACEHOLDER const char* After_Equals(const char*) { Not_Built("After_Equals"); }
VX_PLACEHOLDER const char* After_Comma(const char*) { Not_Built("After_Comma"); }
VX_PLACEHOLDER std::uint8_t Get_Value(const char*, std::uint8_t) { Not_Built("Get_Value"); }
VX_PLACEHOLDER std::uint8_t Get_Palette(const char*, std::uint8_t) { Not_Built("Get_Palette"); }
VX_PLACEHOLDER std::uint8_t Get_Color(const char*, std::uint8_t) { Not_Built("Get_Color"); }
// Vorlix_Main calls this just before Set_Up_Screen, which needs first_menu to be in place.
VX_PLACEHOLDER void Parse(const char*) { Not_Built("Parse"); }
VX_PLACEHOLDER void Parse_Engine() { Not_Built("Parse_Engine"); }
VX_PLACEHOLDER void Parse_Engine_Exist() { Not_Built("Parse_Engine_Exist"); }
VX_PLACEHOLDER void Parse_Menu(const char*) { Not_Built("Parse_Menu"); }
VX_PLACEHOLDER void Parse_Item(const char*) { Not_Built("Parse_Item"); }
VX_PLACEHOLDER void Parse_Item_Text(const char*) { Not_Built("Parse_Item_Text"); }
VX_PLACEHOLDER Menu* Find_Menu(Linked_Text*) { Not_Built("Find_Menu"); }
VX_PLACEHOLDER void Parse_Command(const char*, Dos_File*) { Not_Built("Parse_Command"); }
VX_PLACEHOLDER void Parse_If(const char*, Dos_File*) { Not_Built("Parse_If"); }
VX_PLACEHOLDER void Parse_If_Member(const char*, Dos_File*) { Not_Built("Parse_If_Member"); }
VX_PLACEHOLDER void Parse_If_Username(const char*, Dos_File*) { Not_Built("Parse_If_Username"); }
VX_PLACEHOLDER void Parse_Else(Dos_File*) { Not_Built("Parse_Else"); }
VX_PLACEHOLDER void Include(const char*) { Not_Built("Include"); }
VX_PLACEHOLDER void IncludeExist(const char*) { Not_Built("IncludeExist"); }
// Each edition is a symbol of its own, so a finished one replaces its placeholder while the others
// stay empty.
VX_PLACEHOLDER extern const Edition edition_pt_br = {};
VX_PLACEHOLDER extern const Edition edition_fr = {};
VX_PLACEHOLDER extern const Edition edition_nl = {};
VX_PLACEHOLDER extern const Edition edition_de = {};
VX_PLACEHOLDER extern const Edition edition_da = {};
VX_PLACEHOLDER extern const Edition edition_cs = {};
VX_PLACEHOLDER extern const Edition edition_sv = {};
VX_PLACEHOLDER extern const Edition edition_no = {};
// Using a device that is still empty names no missing part, since only function bodies reach
// Not_Built.
VX_PLACEHOLDER extern const Device terminal_device = {};
VX_PLACEHOLDER extern const Device replay_device = {};
