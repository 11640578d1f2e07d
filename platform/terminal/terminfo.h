// What the terminal can do, read once from its terminfo description: the
// capabilities the output path uses, with padding removed, and the colour
// sequences filled in as they are first needed. Owned by
// platform/terminal/terminfo.cpp.
#pragma once

#include <cstdint>
#include <string>

constexpr int terminfo_colours = 16;

// Attribute bits of terminfo's ncv (no colour video).
constexpr int ncv_underline = 2, ncv_reverse = 4, ncv_blink = 8, ncv_dim = 16, ncv_bold = 32;

// A key as the description names it (kcuu1, kdch1, kf1, ...): its bytes,
// and the PC key it stands for ("Up", "Del", "F1", ...).
struct Described_Key_String {
    std::string bytes;
    const char* key;
};
constexpr int described_key_count = 21;

struct Terminal_Caps {
    // Cursor motion: formats with parameters, and the fixed moves.
    std::string cup, hpa, vpa, cuf, cub, cud, cuu;
    std::string cuf1, cub1, cud1, cuu1, cr, home;
    // Attributes; reset is sgr0 without the part that leaves the
    // line-drawing set, when sgr0 holds such a part (the device keeps
    // track of that set itself).
    std::string sgr0, reset, bold, blink, rev, smul, dim;
    bool reset_leaves_line_drawing;  // reset still leaves the set: sgr0 holds that part inside
    std::string smacs, rmacs, enacs;
    std::string civis, cnorm, clear, smcup, rmcup, smkx, rmkx, smam, rmam;
    // setaf and setab as the description gives them; each colour's
    // sequence is filled in when it is first sent (Terminfo_Colour), and
    // kept here.
    std::string setaf, setab;
    bool direct_colour;  // setaf and setab take RGB values from 8 up
    mutable std::string foreground[terminfo_colours], background[terminfo_colours];
    mutable std::uint32_t colours_filled;  // a bit for each foreground, then each background
    char line_drawing[128];  // acsc: the terminal's character for each VT100 line-drawing letter, 0 for none
    int colours;             // 0 when the terminal has none
    int ncv;
    int lines, columns;  // the sizes the description gives, 0 when none
    bool auto_margins, wrap_glitch;
    bool mouse;  // the terminal reports the pointer
    // The cursor and editing keys, F1-F10 and Shift+Tab as the terminal
    // sends them.
    Described_Key_String keys[described_key_count];
};

// The strings of a capability with parameters filled in.
std::string Terminfo_Format(const std::string& format, int first, int second = 0);

// The sequence that selects a colour (0-15) as foreground or background;
// empty where the terminal has no such colour.
const std::string& Terminfo_Colour(const Terminal_Caps& caps, bool foreground, int colour);

// Why loading can fail.
enum Terminfo_Result : std::uint8_t {
    TERMINFO_LOADED,
    TERMINFO_UNKNOWN,   // no description of the kind or of its family
    TERMINFO_NO_CURSOR  // the kind cannot address the cursor (dumb)
};

// The kinds tried for a kind that terminfo may lack, best first: the kind
// itself, then its family with one part of the name dropped at a time
// ("screen-256color-x", "screen-256color", "screen"; a colour suffix
// stays: "xterm-foo-256color", "xterm-256color", "xterm"); a kind of 256
// colours of no known family ends with xterm-256color. Returns how many
// were written.
int Terminal_Kind_Fallbacks(const std::string& kind, std::string* kinds, int room);

// Reads the description of the kind (or of its family) for the terminal
// on fd; *loaded names the kind that was found.
Terminfo_Result Terminfo_Load(const std::string& kind, int fd, Terminal_Caps* caps, std::string* loaded);
