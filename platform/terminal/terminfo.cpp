// The terminal's description: the compiled entry read by our own reader
// (platform/terminal/terminfo_file.cpp), or through libtinfo's setupterm
// where that reader does not take it; then the strings, numbers and flags
// the output path needs. Parameters are filled in by our own evaluator
// where it knows the form (the moves and colours of every common
// description), else by libtinfo's tiparm.
#include "platform/terminal/terminfo.h"

// term.h defines a macro for every capability; only the functions are used.
#include <term.h>
#undef lines
#undef columns

#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/terminal/terminfo_file.h"

namespace {

// The entry our own reader found, while its capabilities are taken; null
// while they come from libtinfo.
const Terminfo_Entry* own_entry = nullptr;

// A string capability, without the padding ($<5>) that only hardware
// terminals ever needed; empty where the terminal has none.
std::string String_Capability(const char* name) {
    const char* value = own_entry ? Terminfo_Entry_String(*own_entry, name) : tigetstr(name);
    if (!value || value == reinterpret_cast<char*>(-1)) return "";
    std::string text;
    for (const char* c = value; *c; ++c) {
        if (c[0] == '$' && c[1] == '<') {
            if (const char* end = std::strchr(c, '>')) {
                c = end;
                continue;
            }
        }
        text.push_back(*c);
    }
    return text;
}

int Number_Capability(const char* name) {
    int value = own_entry ? Terminfo_Entry_Number(*own_entry, name) : tigetnum(name);
    return value < 0 ? 0 : value;
}

bool Flag_Capability(const char* name) {
    return own_entry ? Terminfo_Entry_Flag(*own_entry, name) : tigetflag(name) > 0;
}

// A colour part of the name: the part a family keeps when a part before it
// is dropped.
bool Colour_Suffix(const std::string& part) {
    return part == "256color" || part == "16color" || part == "88color" || part == "color" ||
           part == "direct";
}

// sgr0 without the leaving of the line-drawing set, when it holds it at
// its start or end.
std::string Reset_Of(const std::string& sgr0, const std::string& rmacs) {
    // An sgr0 that is nothing but rmacs is returned whole, since cutting it would leave no reset
    // at all.
    if (rmacs.empty() || sgr0.size() <= rmacs.size()) return sgr0;
    if (sgr0.compare(0, rmacs.size(), rmacs) == 0) return sgr0.substr(rmacs.size());
    if (sgr0.compare(sgr0.size() - rmacs.size(), rmacs.size(), rmacs) == 0)
        return sgr0.substr(0, sgr0.size() - rmacs.size());
    return sgr0;
}

// The parameters of a sequence ESC [ parameters m, or "" for another form.
std::string Sgr_Parameters(const std::string& sequence) {
    if (sequence.size() < 4 || sequence.compare(0, 2, "\033[") != 0 || sequence.back() != 'm') return "";
    std::string parameters = sequence.substr(2, sequence.size() - 3);
    return parameters.find_first_not_of("0123456789;") == std::string::npos ? parameters : "";
}

// Whether sgr0 leaves the line-drawing set: it holds rmacs as it stands
// (linux-vt: ESC [ 0 m ESC ( K SI), or rmacs is the SGR parameter of
// a font that is one of sgr0's (ansi: ESC [ 0 ; 10 m and ESC [ 10 m).
bool Sgr0_Leaves_Line_Drawing(const std::string& sgr0, const std::string& rmacs) {
    if (rmacs.empty()) return false;
    if (sgr0.find(rmacs) != std::string::npos) return true;
    const std::string font = Sgr_Parameters(rmacs);
    if (font.empty() || font.find(';') != std::string::npos) return false;
    const std::string parameters = ";" + Sgr_Parameters(sgr0) + ";";
    return parameters.find(";" + font + ";") != std::string::npos;
}

// The sequences of the bright colours 8-15 where setaf and setab take
// direct RGB values from 8 up (xterm-direct): aixterm's SGR 90-97 and
// 100-107.
constexpr int indexed_colours = 256, first_bright = 8;
std::string Bright_Colour(bool foreground, int colour) {
    return "\033[" + std::to_string((foreground ? 90 : 100) + colour - first_bright) + "m";
}

void Read_Capabilities(Terminal_Caps* caps) {
    *caps = Terminal_Caps{};
    struct Named {
        std::string* field;
        const char* name;
    } strings[] = {
        {&caps->cup, "cup"},     {&caps->hpa, "hpa"},     {&caps->vpa, "vpa"},     {&caps->cuf, "cuf"},
        {&caps->cub, "cub"},     {&caps->cud, "cud"},     {&caps->cuu, "cuu"},     {&caps->cuf1, "cuf1"},
        {&caps->cub1, "cub1"},   {&caps->cud1, "cud1"},   {&caps->cuu1, "cuu1"},   {&caps->cr, "cr"},
        {&caps->home, "home"},   {&caps->sgr0, "sgr0"},   {&caps->bold, "bold"},   {&caps->blink, "blink"},
        {&caps->rev, "rev"},     {&caps->smul, "smul"},   {&caps->dim, "dim"},     {&caps->smacs, "smacs"},
        {&caps->rmacs, "rmacs"}, {&caps->enacs, "enacs"}, {&caps->civis, "civis"}, {&caps->cnorm, "cnorm"},
        {&caps->clear, "clear"}, {&caps->smcup, "smcup"}, {&caps->rmcup, "rmcup"}, {&caps->smkx, "smkx"},
        {&caps->rmkx, "rmkx"},   {&caps->smam, "smam"},   {&caps->rmam, "rmam"},
    };
    for (const Named& named : strings) *named.field = String_Capability(named.name);
    caps->reset = Reset_Of(caps->sgr0, caps->rmacs);
    caps->reset_leaves_line_drawing =
        caps->reset == caps->sgr0 && Sgr0_Leaves_Line_Drawing(caps->sgr0, caps->rmacs);
    // A move right that prints a blank would overwrite the cell it moves over.
    if (!caps->cuf1.empty() && caps->cuf1[0] != '\033') caps->cuf1.clear();
    caps->colours = Number_Capability("colors");
    caps->ncv = Number_Capability("ncv");
    caps->lines = Number_Capability("lines");
    caps->columns = Number_Capability("cols");
    caps->auto_margins = Flag_Capability("am");
    caps->wrap_glitch = Flag_Capability("xenl");
    caps->mouse = !String_Capability("kmous").empty();
    caps->setaf = String_Capability("setaf");
    caps->setab = String_Capability("setab");
    caps->direct_colour = caps->colours > indexed_colours;
    if (caps->setaf.empty() || caps->setab.empty()) caps->colours = 0;
    static const struct {
        const char* capability;
        const char* key;
    } key_capabilities[described_key_count] = {
        {"kcuu1", "Up"},       {"kcud1", "Down"}, {"kcub1", "Left"}, {"kcuf1", "Right"}, {"khome", "Home"},
        {"kend", "End"},       {"kpp", "PgUp"},   {"knp", "PgDn"},   {"kich1", "Ins"},   {"kdch1", "Del"},
        {"kf1", "F1"},         {"kf2", "F2"},     {"kf3", "F3"},     {"kf4", "F4"},      {"kf5", "F5"},
        {"kf6", "F6"},         {"kf7", "F7"},     {"kf8", "F8"},     {"kf9", "F9"},      {"kf10", "F10"},
        {"kcbt", "Shift+Tab"},
    };
    for (int i = 0; i < described_key_count; ++i)
        caps->keys[i] = {String_Capability(key_capabilities[i].capability), key_capabilities[i].key};
    const std::string acsc = String_Capability("acsc");
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) {
        auto letter = static_cast<unsigned char>(acsc[i]);
        if (letter < 128) caps->line_drawing[letter] = acsc[i + 1];
    }
}

// Filling in parameters without libtinfo, for the forms that descriptions
// give their moves and colours: two parameters, %i, decimal output,
// constants, arithmetic, comparisons and %? %t %e %;, evaluated as
// libtinfo evaluates them. Anything else (%c, %s, widths, variables, a
// form without %p that takes the parameters termcap's way, a stack that
// would run dry or over) is left to tiparm: false then.
constexpr int parameter_stack_size = 20;  // libtinfo's

struct Parameter_Stack {
    std::int64_t values[parameter_stack_size];
    int count = 0;
    bool Push(std::int64_t value) {
        if (count == parameter_stack_size) return false;
        values[count++] = value;
        return true;
    }
    bool Pop(std::int64_t* value) {
        if (count == 0) return false;
        *value = values[--count];
        return true;
    }
};

// Whether the format names a parameter with %p: without one, libtinfo
// takes the parameters termcap's way.
bool Names_Parameters(const char* format) {
    for (const char* c = format; *c; ++c) {
        if (*c != '%') continue;
        if (*++c == 'p') return true;
        if (*c == '\0') break;
    }
    return false;
}

// Moves past the else part or the end of a conditional at this level, as
// libtinfo does after %t found false (with_else) or after a then part
// (%e): *at is left on the e or ; found. False at the end of the format.
bool Skip_Conditional(const char** at, bool with_else) {
    int level = 0;
    for (const char* c = *at + 1; *c; ++c) {
        if (*c != '%') continue;
        ++c;
        if (*c == '?') {
            ++level;
        } else if (*c == ';') {
            if (level == 0) {
                *at = c;
                return true;
            }
            --level;
        } else if (*c == 'e' && level == 0 && with_else) {
            *at = c;
            return true;
        } else if (*c == '\0') {
            return false;
        }
    }
    return false;
}

bool Binary_Operation(char operation, std::int64_t x, std::int64_t y, std::int64_t* result) {
    switch (operation) {
        case '+': *result = x + y; return true;
        case '-': *result = x - y; return true;
        case '*': *result = x * y; return true;
        case '/': if (y == 0) return false; *result = x / y; return true;
        case 'm': if (y == 0) return false; *result = x % y; return true;
        case '&': *result = x & y; return true;
        case '|': *result = x | y; return true;
        case '^': *result = x ^ y; return true;
        case '=': *result = x == y; return true;
        case '<': *result = x < y; return true;
        case '>': *result = x > y; return true;
        case 'A': *result = x && y; return true;
        case 'O': *result = x || y; return true;
        default: return false;
    }
}

bool In_Int_Range(std::int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

bool Format_Here(const char* format, int first, int second, std::string* out) {
    if (!Names_Parameters(format)) return false;
    std::int64_t parameters[2] = {first, second};
    Parameter_Stack stack;
    std::int64_t x = 0, y = 0;
    for (const char* c = format; *c; ++c) {
        if (*c != '%') {
            out->push_back(*c);
            continue;
        }
        const char directive = *++c;
        switch (directive) {
            case '%': out->push_back('%'); break;
            case 'i': ++parameters[0]; ++parameters[1]; break;
            case 'p':
                if (c[1] != '1' && c[1] != '2') return false;
                if (!stack.Push(parameters[*++c - '1'])) return false;
                break;
            case 'd': {
                if (!stack.Pop(&x) || !In_Int_Range(x)) return false;
                char digits[16];
                const auto written = std::to_chars(digits, digits + sizeof digits, x);
                out->append(digits, written.ptr);
                break;
            }
            case '{': {
                std::int64_t number = 0;
                const char* digit = c + 1;
                for (; *digit >= '0' && *digit <= '9' && number <= INT32_MAX; ++digit) number = number * 10 + (*digit - '0');
                if (digit == c + 1 || *digit != '}' || !stack.Push(number)) return false;
                c = digit;
                break;
            }
            case '!':
            case '~':
                if (!stack.Pop(&x)) return false;
                stack.Push(directive == '!' ? !x : ~x);
                break;
            case '?':
            case ';': break;
            case 't':
                if (!stack.Pop(&x)) return false;
                if (!x && !Skip_Conditional(&c, true)) return false;
                break;
            case 'e':
                if (!Skip_Conditional(&c, false)) return false;
                break;
            default: {
                std::int64_t result = 0;
                if (!stack.Pop(&y) || !stack.Pop(&x) || !Binary_Operation(directive, x, y, &result) ||
                    !In_Int_Range(result))
                    return false;
                stack.Push(result);
                break;
            }
        }
    }
    return true;
}

}  // namespace

std::string Terminfo_Format(const std::string& format, int first, int second) {
    std::string filled;
    if (Format_Here(format.c_str(), first, second, &filled)) return filled;
    const char* theirs = tiparm(format.c_str(), first, second);
    return theirs ? theirs : "";
}

const std::string& Terminfo_Colour(const Terminal_Caps& caps, bool foreground, int colour) {
    static const std::string none;
    if (colour < 0 || colour >= terminfo_colours || colour >= caps.colours) return none;
    std::string& sequence = foreground ? caps.foreground[colour] : caps.background[colour];
    const std::uint32_t bit = 1u << (foreground ? colour : terminfo_colours + colour);
    if (!(caps.colours_filled & bit)) {
        const std::string& format = foreground ? caps.setaf : caps.setab;
        if (caps.direct_colour && colour >= first_bright)
            sequence = Bright_Colour(foreground, colour);
        else if (!format.empty())
            sequence = Terminfo_Format(format, colour);
        caps.colours_filled |= bit;
    }
    return sequence;
}

// Fills kinds from the most exact name to the most general and returns how many were written, at
// most room. Each pass shortens the name, so the loop ends; an empty kind gives 0.
int Terminal_Kind_Fallbacks(const std::string& kind, std::string* kinds, int room) {
    int count = 0;
    std::string name = kind;
    while (!name.empty() && count < room) {
        kinds[count++] = name;
        std::size_t last = name.rfind('-');
        // Nothing is left to drop without a dash, and cutting at a leading one would leave an
        // empty name.
        if (last == std::string::npos || last == 0) break;
        std::size_t before = last > 0 ? name.rfind('-', last - 1) : std::string::npos;
        if (Colour_Suffix(name.substr(last + 1)) && before != std::string::npos && before > 0)
            name.erase(before, last - before);  // xterm-foo-256color: xterm-256color
        else
            name.erase(last);
    }
    // Any kind of 256 colours speaks as xterm's does.
    const std::string colours_256 = "-256color";
    const bool ends_256 =
        kind.size() > colours_256.size() &&
        kind.compare(kind.size() - colours_256.size(), colours_256.size(), colours_256) == 0;
    // "screen-256color" gives itself, "screen", then "xterm-256color". A chain ending in "xterm"
    // has already tried the 256-colour name where there was room. The test of count against room
    // comes first, so kinds[count - 1] is read only once an entry exists.
    if (ends_256 && count < room && kinds[count - 1] != "xterm-256color" && kinds[count - 1] != "xterm")
        kinds[count++] = "xterm-256color";
    return count;
}

Terminfo_Result Terminfo_Load(const std::string& kind, int fd, Terminal_Caps* caps, std::string* loaded) {
    constexpr int most_kinds = 8;
    std::string kinds[most_kinds];
    const int count = Terminal_Kind_Fallbacks(kind, kinds, most_kinds);
    for (int i = 0; i < count; ++i) {
        Terminfo_Entry entry;
        bool own = Terminfo_Read_Entry(kinds[i], &entry);
        if (own) {
            own_entry = &entry;
            Read_Capabilities(caps);
            own_entry = nullptr;
            own = !entry.asked_unknown;
        }
        if (own) {
            Terminfo_Screen_Size(entry, fd, &caps->lines, &caps->columns);
        } else {
            int error = 0;
            if (setupterm(kinds[i].c_str(), fd, &error) != 0) continue;
            Read_Capabilities(caps);
            // The description is read; the copy libtinfo keeps is not needed.
            del_curterm(cur_term);
        }
        *loaded = kinds[i];
        return caps->cup.empty() ? TERMINFO_NO_CURSOR : TERMINFO_LOADED;
    }
    return TERMINFO_UNKNOWN;
}
