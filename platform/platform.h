// The machine as the menu shell sees it: the one door from the program to the
// host. Everything here stands for a service of the PC (BIOS video, keyboard
// and equipment data, text video memory, the mouse driver, the DOS clock,
// files, free-space query and environment block, the network client). Only
// the files in platform/ know that the host is a POSIX terminal.
#pragma once

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------- start, end

// Code pages an edition may store its texts in.
enum Code_Page : std::uint8_t { CODE_PAGE_437 = 0, CODE_PAGE_865 = 1, CODE_PAGE_KAMENICKY = 2 };

// Picks the device (replay when VX_REPLAY names a file, else the terminal),
// reads the screen geometry and installs the handlers that restore the
// terminal on every way out. Called once, first thing in main.
void Platform_Start(Code_Page code_page);

// The machine without a screen or input, for a program that only reads
// files and the environment (checking a script): nothing of the terminal
// is touched. Called once, first thing, in place of Platform_Start.
void Platform_Start_Without_Screen(Code_Page code_page);

// Ends the process with an exit code. The end travels as a Process_End
// up to main, which hands it to Platform_Finish; nothing else catches it.
struct Process_End {
    int code;
};
[[noreturn]] void Platform_Exit(int code);

// Exit codes of the program, named for what the launcher does on each.
constexpr std::uint8_t exit_run_batch = 0;           // run the hand-off batch file, start again
constexpr std::uint8_t exit_stop = 1;                // the user left, or a fatal error: stop
constexpr std::uint8_t exit_run_batch_and_stop = 2;  // run the hand-off batch file, then stop
constexpr std::uint8_t exit_restart = 3;             // start again cold, with a fresh t
// Leaves the terminal as it was found, drops files left half written, and
// gives the exit code back for main to return.
int Platform_Finish(int code);

// Standard output goes to the null device for the rest of the process.
void Platform_Null_Standard_Output();

// Ctrl-C and Ctrl-Break never end the program; the handler is asked and its
// answer ignored, as DOS continues the program when it returns 1.
void Platform_Set_Break_Handler(int (*handler)());

// ---------------------------------------------------------------- video

// BIOS video mode (3 colour text, 7 monochrome).
std::uint8_t Platform_Video_Mode();
// BIOS data area 0040:004A: number of screen columns.
std::uint8_t Platform_Bios_Columns();
// BIOS data area 0040:0084: number of screen rows minus one (0 when unknown).
std::uint8_t Platform_Bios_Rows();
// Whether the screen has changed size since the last ask: true once per
// change, after which the two bytes above give the new size. The machine
// takes a new size only while the program waits for a key (the key-waiting
// test or a key read), so this changes only across one of those.
bool Platform_Screen_Resized();
// Video service 05h: make a display page active (only page 0 exists).
void Platform_Set_Active_Page(std::uint8_t page);
// Video service 03h: the cursor's start and end scan lines.
void Platform_Get_Cursor_Shape(std::uint8_t* top, std::uint8_t* bottom);
// Video service 01h: set the cursor shape; start 16 / end 0 hides it.
void Platform_Set_Cursor_Shape(std::uint8_t top, std::uint8_t bottom, std::uint8_t mode);
// Video service 02h, page 0: move the cursor.
void Platform_Set_Cursor_Position(std::uint8_t column, std::uint8_t row);
// Where the selection stands: the first cell inside the frame on the row of
// the top window's current item, or none when no menu window with an item
// is on top. A device may rest the host's cursor there for screen readers
// while the program's own cursor is hidden.
void Platform_Set_Item_Cell(std::uint8_t column, std::uint8_t row);
void Platform_Clear_Item_Cell();

// Text video memory: one 16-bit word per cell, attribute * 256 + character.
// Cells outside the screen are dropped on write and read as 0.
void Platform_Write_Cell(std::uint8_t column, std::uint8_t row, std::uint16_t cell);
// The same cell in count places of a row from column on (a fill of a row).
void Platform_Write_Cells(std::uint8_t column, std::uint8_t row, std::size_t count, std::uint16_t cell);
std::uint16_t Platform_Read_Cell(std::uint8_t column, std::uint8_t row);

// The console teletype writer: bytes go into the cells from the current
// console position, keeping each cell's attribute; CR, LF, tab and
// backspace move the position, the screen scrolls at the bottom.
void Platform_Console_Home();
void Platform_Console_Write(const char* bytes, std::size_t count);

// The standard error stream (fatal reports). Bytes are shown as the glyphs
// of the edition's code page; "\n" becomes a line end of the host.
void Platform_Error_Write(const char* bytes, std::size_t count);
// Host text (such as a file's name) to the standard error stream, as it is.
void Platform_Error_Write_Host(const char* bytes, std::size_t count);
// Host text to the standard output stream, as it is (the report of a check).
void Platform_Output_Write_Host(const char* bytes, std::size_t count);

// ---------------------------------------------------------------- keyboard

// BIOS keyboard buffer. Key_Waiting is where the program may sleep: with
// nothing to report it shows the cells and waits for input or for the next
// minute of the clock, then answers.
bool Platform_Key_Waiting();
// Whether a key is in the buffer now, without taking input or waiting.
bool Platform_Key_Buffered();
// Reads one key without echo: a character code, or 0 and then, on the next
// read, the scan code. Waits when the buffer is empty.
std::uint8_t Platform_Read_Key();
// A masked entry (a password) opens or closes: the machine then keeps what
// is typed into it out of a recorded session.
void Platform_Masked_Entry(bool open);

// ---------------------------------------------------------------- mouse

// Mouse driver (interrupt 33h) functions 0, 1, 2, 3, 4, 7, 8. Positions are
// in driver units: a cell is 8 units wide and 8 high.
void Platform_Mouse_Reset();
void Platform_Mouse_Show();
void Platform_Mouse_Hide();
void Platform_Mouse_State(std::uint16_t* x, std::uint16_t* y, std::uint16_t* buttons);
void Platform_Mouse_Set_Position(std::uint16_t x, std::uint16_t y);
void Platform_Mouse_Range_X(std::uint16_t low, std::uint16_t high);
void Platform_Mouse_Range_Y(std::uint16_t low, std::uint16_t high);

// ---------------------------------------------------------------- clock

void Platform_Time_Of_Day(std::uint8_t* hour, std::uint8_t* minute);
// day_of_week: 0 Sunday .. 6 Saturday; month 1..12; day 1..31.
void Platform_Date(std::uint8_t* day_of_week, std::uint8_t* month, std::uint8_t* day);

// ---------------------------------------------------------------- environment

// The command interpreter's environment block: entries NAME=value, each
// ended by a zero byte, the block ended by an empty entry. The program may
// rewrite the characters of a value in place.
char* Platform_Environment_Block();
// Where each entry of that block begins (offsets into it, in the block's
// order), for a look-up that steps from entry to entry without measuring
// each; `count` is set to their number. Null when `block` is not that
// block. Entries never move: a rewrite in place keeps every length.
const std::uint32_t* Platform_Environment_Entries(const char* block, std::size_t* count);
// After an in-place rewrite: hands the entry (NAME=value) back to the
// launcher so that it and every later start see the change.
void Platform_Environment_Write_Back(const char* entry);
// The same for several entries at once: the write-back file is written
// once for all of them.
void Platform_Environment_Write_Back_Entries(const char* const* entries, std::size_t count);
// The entry of t in the block (the entry named t, in either case), or null
// when the block holds none.
char* Platform_T_Entry();

// ---------------------------------------------------------------- files

// DOS text files. Reading drops every CR and ends at Ctrl-Z; writing turns
// "\n" into CR LF. A file being written appears under its name only when it
// is closed, so it is either complete or absent.
//
// Names are the host's bytes. Only regular files are read. A file that is
// UTF-8 with characters beyond ASCII is host text: it is read whole and
// taken as program text (each character its code-page byte, '?' for one
// the code page lacks). Any other file is read byte for byte, one of ASCII
// alone a part at a time as its lines are taken.
// UTF-16 files are refused with a note on standard error.
struct Dos_File;
Dos_File* Platform_Open_Read(const char* name);
Dos_File* Platform_Create(const char* name);
// Opens a file named relative to the directory of another file, as a
// script file finds an include or a backdrop beside itself: null when the
// name is absolute, when `neighbour` (a name from Platform_File_Name) has
// no directory, or when no such file opens there.
Dos_File* Platform_Open_Beside(const char* name, const char* neighbour);
// The host's name of an open file, as it was opened; valid while it is open.
const char* Platform_File_Name(Dos_File* file);
// Next byte of a file being read, or -1 at the end.
int Platform_Read_Char(Dos_File* file);
// The next line of a file being read, up to its line feed or a byte FFh
// (which DOS programs read as the end of a file); false at the end.
struct Text_Line {
    const char* text;  // program text, without CR and line feed
    std::size_t length;
    const char* host;  // the line as the host wrote it when that differs from text, else null
    std::size_t host_length;
    bool lost;           // some character of host has no byte of its own in text
    bool ends_at_mark;   // a byte FFh, not a line feed, ended the line
};
bool Platform_Read_Line(Dos_File* file, Text_Line* line);
// The lines of a file of program text held so far, for a reader that
// splits them itself: from where reading stands to the end of the last
// whole line held (after its line feed), or to the end of the text once
// the file is all read. The bytes are as the file holds them, CRs
// included. The reader moves `at` past the lines it takes, and may change
// the bytes of those lines; every other read of the file goes on from
// `at`. A file of host text has none: its lines come with the host's own
// text from Platform_Read_Line.
struct Line_Window {
    char* at;
    char* end;
    bool marks;  // a byte FFh ends a line as well
};
// Null for a file of host text or one being written; valid while the file
// is open.
Line_Window* Platform_Line_Window(Dos_File* file);
// Reads on until the window holds a whole line: null when nothing is left,
// or when the file turned out to be host text (Platform_Read_Line then
// gives its lines).
Line_Window* Platform_Fill_Line_Window(Dos_File* file);
// In host text the bytes after a character's first have the form 10xxxxxx.
constexpr bool Platform_Host_Continues(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }
// Whether any of the eight bytes of a word is `byte`, for scans of text a
// word at a time: nonzero when one is, and the lowest flag (80h of a byte)
// stands at the first such byte.
constexpr std::uint64_t Platform_Word_Holds(std::uint64_t word, unsigned char byte) {
    constexpr std::uint64_t every_byte = 0x0101010101010101u;
    std::uint64_t difference = word ^ (every_byte * byte);
    return (difference - every_byte) & ~difference & (every_byte << 7);
}
// Program text into a file being written: on a UTF-8 host, each byte from
// 80h up as its character's UTF-8. After Platform_Write_As_Host(file, true)
// the bytes are written as they stand (host text, or bytes that are no text).
void Platform_Write(Dos_File* file, const char* bytes, std::size_t count);
void Platform_Write_As_Host(Dos_File* file, bool as_host);
// The host text of a program text (a file name such as the value of t, a
// value put into a command written from the host's text): the text itself
// when it came from the host as its bytes (an environment value that would
// not come back from its conversion), else its conversion. False when it
// does not fit in room.
bool Platform_Host_Text(const char* text, char* host, std::size_t room);
// Closes a file. One being written must be written completely, flushed and
// renamed into place; false when any of that failed (it is then absent).
bool Platform_Close(Dos_File* file);
// Deletes a file; nothing happens when it does not exist.
void Platform_Delete(const char* name);
// A name for the file that identifies it whatever path reached it (device
// and inode), or 0 when it cannot be told; used to see that a script is
// already being read.
std::uint64_t Platform_File_Identity(Dos_File* file);
// Whether a file being read may be read by users other than its owner and
// its group (its mode as it was opened).
bool Platform_Others_May_Read(Dos_File* file);

// ---------------------------------------------------------------- memory

// Memory that will be written whole: `size` bytes (a multiple of the page
// size) whose pages the host maps in one call instead of one at a time as
// each is first written. Null when the host gives none.
void* Platform_Filled_Memory(std::size_t size);
void Platform_Release_Memory(void* memory, std::size_t size);

// ---------------------------------------------------------------- disks

// Interrupt 21h function 36h: free space of a drive (0 the current drive,
// 1 A:, 2 B:, ...) in bytes, any size. Returns false when the drive cannot
// be queried.
bool Platform_Free_Space(std::uint8_t drive, std::uint64_t* free_bytes);
// The critical-error vector (interrupt 24h): the handler answers every disk
// error during a query; returns the handler that was in place.
using Critical_Handler = std::uint8_t (*)();
Critical_Handler Platform_Set_Critical_Handler(Critical_Handler handler);
// BIOS data area 0040:0010: the equipment byte (bit 0 diskettes present,
// bits 6-7 number of diskette drives minus one).
std::uint8_t Platform_Equipment_Byte();

// ---------------------------------------------------------------- passwords

// The answers of Platform_Password_Check.
constexpr int password_not_hashed = -1;
constexpr int password_differs = 0;
constexpr int password_matches = 1;
// Checks a typed word against a crypt(3) hash of the system's library;
// password_not_hashed when the text is no hash that the library accepts.
int Platform_Password_Check(const char* hash, const char* typed);

// ---------------------------------------------------------------- machine

// Warm restart: the menu session starts again cold. Never returns.
[[noreturn]] void Platform_Warm_Restart();
// The network shell's logout service: ends the workstation's connection.
void Platform_Network_Logout();

// ---------------------------------------------------------------- network client

// The five calls of the network client library and its initialisation.
// Each returns a completion code, 0 for success.

// The bindery's object types, the property that lists a user's groups, and
// the room the calls fill: an object's name with its terminator, the login
// time (year, month, day, hour, minute, second, day of week).
constexpr std::uint16_t nw_user_object = 0x0100;
constexpr std::uint16_t nw_group_object = 0x0200;
constexpr char nw_groups_property[] = "GROUPS_I'M_IN";
constexpr std::size_t nw_object_name_room = 48;
constexpr std::size_t nw_login_time_room = 7;

std::uint16_t NWCallsInit(void* reserved1, void* reserved2);
std::uint16_t NWGetDefaultConnectionID(std::uint16_t* connection_handle);
std::uint16_t NWGetConnectionHandle(const char* server_name, std::uint16_t reserved,
                                    std::uint16_t* connection_handle, void* reserved2);
std::uint16_t NWGetConnectionNumber(std::uint16_t connection_handle, std::uint16_t* connection_number);
std::uint16_t NWGetConnectionInformation(std::uint16_t connection_handle, std::uint16_t connection_number,
                                         char* object_name, std::uint16_t* object_type,
                                         std::uint32_t* object_id, std::uint8_t* login_time);
std::uint16_t NWIsObjectInSet(std::uint16_t connection_handle, const char* object_name,
                              std::uint16_t object_type, const char* property_name,
                              const char* member_name, std::uint16_t member_type);
