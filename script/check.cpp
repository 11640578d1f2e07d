// Checking a menu script. The loader itself reads the script: the line
// reader shows the check every line it reads as the file holds it (for
// what the reader drops: comments, the part beyond what it keeps, lines of
// branches not loaded), the loader shows it each line before and after
// loading it, and every fatal error of loading is handed over, after which
// loading goes on with the next line. What the loader passes silently is
// looked for on the way and in the tree once it is built.
#include "script/check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/messages.h"
#include "exec/variables.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "screen/windows.h"
#include "script/conditionals.h"
#include "script/loader.h"
#include "script/reader.h"
#include "script/tree.h"

bool script_checked = false;
bool check_all_branches = false;

namespace {

constexpr std::size_t kept_line_limit = line_room - 1;  // characters the loader keeps of a line
constexpr std::uint8_t value_limit = 255;
constexpr int standard_columns = 80;
constexpr int standard_rows = 25;
constexpr int function_keys = 10;
constexpr char suffix[] = ".mnu";
// A trailing comment that silences diagnostics on its line.
constexpr char silencer[] = "vxcheck disable=";

// Stable codes: errors from 100, warnings from 200.
enum Code : std::uint16_t {
    VX_LOADER_STOPS = 100,
    VX_UNKNOWN_DIRECTIVE = 101,
    VX_MISSING_SUB_KEYWORD = 102,
    VX_BANG_WITHOUT_EQUALS = 103,
    VX_VALUE_ABOVE_255 = 104,
    VX_FUNCTION_KEY_NUMBER = 105,
    VX_EMPTY_MESSAGE = 106,
    VX_INCLUDE_NAME = 107,
    VX_CANNOT_OPEN = 108,
    VX_ITEM_BEFORE_MENU = 109,
    VX_LINE_WITHOUT_ITEM = 110,
    VX_TOO_MANY_HOT_KEYS = 111,
    VX_OUT_OF_MEMORY = 112,
    VX_FIRST_MENU_CANNOT_OPEN = 113,
    VX_COMMENT_CUTS_LINE = 201,
    VX_MENU_NEVER_OPENED = 202,
    VX_ITEM_WITHOUT_LINES = 203,
    VX_DEFINED_TWICE = 204,
    VX_MENU_TOO_LARGE = 205,
    VX_INCLUDE_NOT_FOUND = 206,
    VX_UNDEFINED_VARIABLE = 207,
    VX_CONDITION_ON_TYPED_VALUE = 208,
    VX_PLAIN_PASSWORD = 209,
    VX_LINE_TOO_LONG = 210,
    VX_NO_SUCH_MENU = 211,
};

// ---------------------------------------------------------------- the script's own text

// What the check needs of one line of a file that the loader does not
// keep. Only lines that have any are listed.
struct Line_Fact {
    std::uint32_t line = 0;
    std::uint32_t cut_column = 0;             // a ";" right after a word, with more text behind it
    std::string cut_text;                     // that text
    std::uint32_t kept_with_comments = 0;     // what the loader keeps while comments are on
    std::uint32_t kept_without_comments = 0;  // and while they are off
    std::string silenced;                     // codes named by a silencing comment
    bool include = false;                     // an "#include" (not "_if_exist") directive
    bool include_loaded = false;
    std::string include_name;  // host text
};

// A menu header line kept as the file holds it: its number, where its
// text starts, and whether that text is the program's own bytes, which
// become host text only when the line is shown.
struct Header {
    std::uint32_t line;
    bool program_text;
    std::size_t start;
};

struct Scanned_File {
    std::string name;
    std::vector<Line_Fact> facts;
    // The menu header lines, one after the other.
    std::string header_text;
    std::vector<Header> headers;
};

std::vector<Scanned_File> scanned;
// The files of the checks before, emptied: their room serves the next
// check in the process, which then need not be given fresh memory again.
std::vector<Scanned_File> spare_files;

bool Is_Blank(char c) { return c == ' ' || c == '\t'; }
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }
bool Is_Name_Character(char c) {
    return Is_Digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Labels and names compared as the loader compares them: the letters A to
// Z without regard to case.
// FNV-1a over the upper-case bytes.
constexpr std::uint64_t fnv_offset = 14695981039346656037u;
constexpr std::uint64_t fnv_prime = 1099511628211u;
struct Hash_Ignoring_Case {
    std::size_t operator()(std::string_view text) const {
        std::uint64_t hash = fnv_offset;
        for (char c : text) hash = (hash ^ static_cast<unsigned char>(Upper(c))) * fnv_prime;
        return static_cast<std::size_t>(hash);
    }
};
struct Equal_Ignoring_Case_View {
    bool operator()(std::string_view a, std::string_view b) const {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (Upper(a[i]) != Upper(b[i])) return false;
        return true;
    }
};
template <typename Value>
using Map_Ignoring_Case =
    std::unordered_map<std::string_view, Value, Hash_Ignoring_Case, Equal_Ignoring_Case_View>;

// The labels of every submenu line of the files, loaded or not.
std::unordered_set<std::string, Hash_Ignoring_Case, Equal_Ignoring_Case_View> labels_written;
bool labels_computed = false;  // a submenu line builds its label from a variable

std::string Upper_Text(const char* text, std::size_t length) {
    std::string upper(text, length);
    for (char& c : upper) c = Upper(c);
    return upper;
}

// Characters the loader keeps of the first `length` of a raw line: leading
// blanks and tabs as one blank, trailing ones dropped.
std::uint32_t Kept_Length(const char* text, std::size_t length) {
    std::size_t start = 0;
    while (start < length && Is_Blank(text[start])) ++start;
    std::size_t end = length;
    while (end > start && Is_Blank(text[end - 1])) --end;
    return static_cast<std::uint32_t>((start > 0 ? 1 : 0) + (end - start));
}

// The first ";" outside double quotes, or the length.
std::size_t Comment_Start(const char* text, std::size_t length) {
    bool quoted = false;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '"') quoted = !quoted;
        if (text[i] == ';' && !quoted) return i;
    }
    return length;
}

std::string Trimmed(const char* text, std::size_t length) {
    std::size_t start = 0;
    while (start < length && Is_Blank(text[start])) ++start;
    while (length > start && Is_Blank(text[length - 1])) --length;
    return std::string(text + start, length - start);
}

// The name after the "=" of an include directive, up to its comment, in
// the host's text.
std::string Include_Name(const char* text, std::size_t length) {
    std::size_t end = Comment_Start(text, length);
    const char* equals = static_cast<const char*>(std::memchr(text, '=', end));
    if (!equals) return "";
    std::size_t at = static_cast<std::size_t>(equals - text) + 1;
    return Trimmed(text + at, end - at);
}

// The codes after a silencing comment, and where that comment's ";"
// stands (npos without one). It is the last comment of its line.
std::size_t Silencing_Comment(const char* text, std::size_t length, std::size_t comment, std::string* codes) {
    std::string_view line(text, length);
    for (std::size_t at = line.find(silencer, comment); at != std::string_view::npos;
         at = line.find(silencer, at + 1)) {
        std::size_t before = at;
        while (before > comment && Is_Blank(line[before - 1])) --before;
        if (line[before - 1] != ';') continue;
        std::size_t from = at + sizeof silencer - 1;
        *codes = Upper_Text(text + from, length - from);
        return before - 1;
    }
    return std::string_view::npos;
}

// An "#include" directive (not "_if_exist"), in either case.
bool Is_Include(const Text_Line& raw) {
    // Compare reads no further than its keyword: the line is long enough.
    constexpr std::size_t include_length = sizeof "#include" - 1;
    constexpr std::size_t if_exist_length = sizeof "#include_if_exist" - 1;
    return raw.length > include_length && raw.text[0] == '#' && Compare(raw.text + 1, "include") &&
           !(raw.length >= if_exist_length && Compare(raw.text + 1, "include_if_exist"));
}

// The facts of a line that holds a ";", is longer than the loader keeps,
// or may be an include directive, added to `facts`; false when it has none
// worth keeping. Most comments neither cut a command nor silence anything:
// those lines are let go after one look.
bool Facts_Of_Line(std::uint32_t number, const Text_Line& raw, std::vector<Line_Fact>* facts) {
    std::size_t comment = Comment_Start(raw.text, raw.length);
    bool include = Is_Include(raw);
    bool may_cut = comment > 0 && comment + 1 < raw.length && !Is_Blank(raw.text[comment - 1]);
    if (raw.length <= kept_line_limit && !include && !may_cut &&
        (comment == raw.length ||
         std::string_view(raw.text, raw.length).find(silencer, comment) == std::string_view::npos))
        return false;
    Line_Fact* fact = &facts->emplace_back();
    fact->line = number;
    if (raw.length > kept_line_limit) {
        fact->kept_with_comments = Kept_Length(raw.text, comment);
        fact->kept_without_comments = Kept_Length(raw.text, raw.length);
    }
    if (comment < raw.length) {
        std::size_t end = raw.length;
        std::size_t silencing = Silencing_Comment(raw.text, raw.length, comment, &fact->silenced);
        if (silencing != std::string_view::npos) end = silencing;
        // A ";" right after a word with more text behind it cuts a command.
        if (comment > 0 && !Is_Blank(raw.text[comment - 1]) && comment + 1 < end) {
            std::string after = Trimmed(raw.text + comment + 1, end - comment - 1);
            if (!after.empty()) {
                fact->cut_column = static_cast<std::uint32_t>(comment + 1);
                fact->cut_text = std::move(after);
            }
        }
    }
    if (include) {
        fact->include = true;
        fact->include_name =
            raw.host ? Include_Name(raw.host, raw.host_length) : Include_Name(raw.text, raw.length);
    }
    if (fact->cut_column || !fact->silenced.empty() || fact->include ||
        fact->kept_with_comments > kept_line_limit || fact->kept_without_comments > kept_line_limit)
        return true;
    facts->pop_back();
    return false;
}

// Reads a file as the loader does, line by line, numbering the lines as
// the loader counts them, as long as each_line says to go on.
template <typename Each_Line>
bool Read_Raw_Lines(const std::string& name, Each_Line each_line) {
    Dos_File* file = Platform_Open_Read(name.c_str());
    if (!file) return false;
    Text_Line raw{};
    for (std::uint32_t number = 1; Platform_Read_Line(file, &raw); ++number) {
        // A line that begins with FFh ends the file for the loader.
        if (raw.length == 0 && raw.ends_at_mark) break;
        if (!each_line(number, raw)) break;
    }
    Platform_Close(file);
    return true;
}

std::string Host(const std::string& text);

// A line as the host wrote it.
std::string Host_Of(const Text_Line& raw) {
    return raw.host ? std::string(raw.host, raw.host_length) : Host(std::string(raw.text, raw.length));
}

// A submenu line opens its menu, also one in a branch that is not loaded
// now; one whose label is built from a variable may open any. A loaded
// one is known from the tree; the label of each line is held until the
// loader has either loaded the line or read on past it.
std::string pending_label;
bool label_pending = false;

void Label_Passed_Over() {
    label_pending = false;
    // The label ends at its comment; blanks before that are not its own.
    std::size_t end = Comment_Start(pending_label.data(), pending_label.size());
    while (end > 0 && Is_Blank(pending_label[end - 1])) --end;
    pending_label.resize(end);
    if (pending_label.find('%') != std::string::npos)
        labels_computed = true;
    else
        labels_written.insert(pending_label);
}

// The rest of a submenu line whose "%" stands at `at`: its label and what
// follows it. Only blanks stand before the "%", so the comment of the rest
// is the comment of the line.
[[gnu::noinline]] void Hold_Label(const Text_Line& raw, std::size_t at) {
    pending_label.assign(raw.text + at + 1, raw.length - at - 1);
    label_pending = true;
}

// An item line (it begins with a blank): its label when it is a submenu
// line.
void Note_Label_Written(const Text_Line& raw) {
    std::size_t at = 1;
    while (at < raw.length && Is_Blank(raw.text[at])) ++at;
    if (at < raw.length && raw.text[at] == '%') Hold_Label(raw, at);
}

// ---------------------------------------------------------------- where the loader is

// One conditional of the parse-time branches, while every branch is loaded.
struct Branch {
    std::uint32_t conditional;
    std::uint32_t branch;
    std::vector<std::string> names;  // variables its condition names
};

// A file being read, outermost first.
struct Level {
    Dos_File* file;
    int scanned_index;
    std::size_t branch_depth;  // branches open when the file began
    // The loader counts lines in 16 bits: the count seen last, and the
    // lines of the times it went round.
    std::uint16_t last_count;
    std::uint32_t rounds;
};

struct Location {
    int scanned_index = -1;
    std::uint32_t line = 0;
};

std::vector<Diagnostic>* findings = nullptr;
Checked_Files* files_read = nullptr;
std::vector<Level> levels;
std::vector<Branch> branches;
std::uint32_t conditionals_seen = 0;
int errors_noted = 0;
bool check_abandoned = false;
// Thrown past the loader when the errors reach the limit: loading ends.
struct Check_Abandoned {};

const char* current_line = nullptr;
Location current;
// The line the loader read last, and its facts (an index into its file's).
Location raw_location;
long raw_fact = -1;
Line_Fact* current_fact = nullptr;
// What a directive changed: the state before it.
std::uint8_t hot_keys_before = 0;
Item* keys_before[function_keys + 1];

// The run-time conditions open in the current item, each with its names.
std::vector<std::vector<std::string>> item_conditions;
// The name of the last "#ask" of the current item, until the next line
// shows whether choices follow.
std::string pending_ask;
bool in_ask_choices = false;

// The branches a definition stands in, while every branch is loaded: an
// index into `paths` (0, the empty path, otherwise).
struct Definition {
    Location where;
    std::uint32_t path;
};
// A label copied out of the tree while the loader has it at hand: by the
// time the menus are checked the tree has gone cold, and a large script
// would fetch every label and item from memory again.
struct Label {
    std::uint32_t hash;   // Label_Hash
    std::uint32_t start;  // in `label_bytes`
    std::uint32_t length;
};
std::string label_bytes;

// A hash under which labels equal but for the case of their letters are
// equal: each byte is taken with its 20h bit set, eight bytes at a time
// where there are eight (the last eight overlap the ones before).
std::uint32_t Label_Hash(const char* text, std::size_t length) {
    constexpr std::uint64_t case_bits = 0x2020202020202020u;
    constexpr std::uint64_t mix = 0x9E3779B97F4A7C15u;
    constexpr std::uint64_t last_mix = 0xC4CEB9FE1A85EC53u;
    constexpr int fold = 33;
    constexpr char case_bit = 0x20;
    std::uint64_t hash = fnv_offset ^ length;
    auto Mix = [&](std::uint64_t word) { hash = (hash ^ (word | case_bits)) * mix; };
    if (length >= sizeof(std::uint64_t)) {
        std::uint64_t word;
        for (std::size_t at = 0; at + sizeof word < length; at += sizeof word) {
            std::memcpy(&word, text + at, sizeof word);
            Mix(word);
        }
        std::memcpy(&word, text + length - sizeof word, sizeof word);
        Mix(word);
    } else {
        for (std::size_t i = 0; i < length; ++i)
            hash = (hash ^ static_cast<unsigned char>(text[i] | case_bit)) * fnv_prime;
    }
    // Every bit of the hash reaches its low bits, which pick the slot.
    hash ^= hash >> fold;
    hash *= last_mix;
    hash ^= hash >> fold;
    return static_cast<std::uint32_t>(hash);
}

Label Label_Of(const char* text, std::size_t length) {
    std::uint32_t hash = Label_Hash(text, length);
    Label kept{hash, static_cast<std::uint32_t>(label_bytes.size()), static_cast<std::uint32_t>(length)};
    label_bytes.append(text, length);
    return kept;
}

std::string_view Text_Of(const Label& label) {
    return std::string_view(label_bytes).substr(label.start, label.length);
}

struct Menu_Definition : Definition {
    Menu* menu;
    Label label;
    // The screen its window needs, and the quick selection it was
    // measured with (none while it is not measured).
    int columns;
    int rows;
    int measured_with;
};
constexpr int not_measured = -1;

// A menu is measured as soon as its items are all loaded, while its
// records are still at hand: items are linked only to the menu being
// loaded, so a menu is complete once the next one begins.
void Measure_Defined(Menu_Definition* defined) {
    Screen_For_Menu(defined->menu, &defined->columns, &defined->rows);
    defined->measured_with = quick_select;
}
struct Item_Definition {
    Location where;
    Item* item;
};
struct Key_Definition : Definition {
    std::uint16_t key;  // function key number, or the hot key's character (scan code * 256 when 0)
    bool function_key;
};
struct Reference {
    Location where;
    std::uint32_t column;
    std::uint32_t name;  // in `names`
    bool condition;      // in an "#if" line
    bool at_load;        // a directive, read while the script loads
};

std::vector<std::vector<Branch>> paths(1);
std::uint32_t Current_Path() {
    if (branches.empty()) return 0;
    paths.push_back(branches);
    return static_cast<std::uint32_t>(paths.size() - 1);
}

std::vector<Menu_Definition> menus_defined;
// Items whose lines ended before any came (candidates), and the last item,
// which may still get lines.
std::vector<Item_Definition> items_without_lines;
Item_Definition last_item{};

void Item_Ended() {
    if (last_item.item && !last_item.item->first_line) items_without_lines.push_back(last_item);
    last_item = {};
}
std::vector<Key_Definition> keys_defined;
std::vector<Reference> references;
struct Opener {
    Location where;
    Label label;
};
std::vector<Opener> openers;                    // the loaded submenu lines
std::map<std::string, bool> variables_defined;  // upper-case name: typed by the user
std::unordered_map<std::string, bool> environment_holds;
std::string last_environment_name;
bool last_environment_holds = false;

std::string Host(const std::string& text) {
    bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return text;
    std::vector<char> host(text.size() * 4 + 1);
    if (!Platform_Host_Text(text.c_str(), host.data(), host.size())) return text;
    return host.data();
}

std::string Quoted(const std::string& text) { return "\"" + Host(text) + "\""; }

std::string Code_Name(std::uint16_t code) { return "VX" + std::to_string(code); }

// A silencing comment on the line names the code.
bool Silenced(const Line_Fact* fact, std::uint16_t code) {
    if (!fact || fact->silenced.empty()) return false;
    std::string name = Code_Name(code);
    const std::string& list = fact->silenced;
    for (std::size_t at = list.find(name); at != std::string::npos; at = list.find(name, at + 1)) {
        std::size_t end = at + name.size();
        if ((at == 0 || !Is_Name_Character(list[at - 1])) &&
            (end == list.size() || !Is_Name_Character(list[end])))
            return true;
    }
    return false;
}

const Line_Fact* Fact_At(const Location& where) {
    if (where.scanned_index < 0) return nullptr;
    const auto& facts = scanned[static_cast<std::size_t>(where.scanned_index)].facts;
    auto found = std::lower_bound(facts.begin(), facts.end(), where.line,
                                  [](const Line_Fact& fact, std::uint32_t line) { return fact.line < line; });
    return found != facts.end() && found->line == where.line ? &*found : nullptr;
}

// The name the script was given.
std::string script_name;

std::string File_Name(const Location& where) {
    if (where.scanned_index < 0) return current_file ? current_file : script_name;
    return scanned[static_cast<std::size_t>(where.scanned_index)].name;
}

// Notes a diagnostic unless its line silences it; false when it was silenced.
bool Note(const Location& where, std::uint32_t column, Severity severity, std::uint16_t code,
          const std::string& message, bool kept_column = true) {
    if (Silenced(Fact_At(where), code)) return false;
    Diagnostic found;
    found.file = File_Name(where);
    found.line = where.line;
    found.column = where.line ? column : 0;
    found.severity = severity;
    found.code = code;
    found.message = message;
    found.kept_column = kept_column;
    findings->push_back(std::move(found));
    return true;
}

void Note_Attached(const Location& where, std::uint16_t code, const std::string& message) {
    Diagnostic found;
    found.file = File_Name(where);
    found.line = where.line;
    found.column = 1;
    found.severity = SEVERITY_NOTE;
    found.code = code;
    found.message = message;
    found.attached = true;
    findings->push_back(std::move(found));
}

// ---------------------------------------------------------------- errors

std::uint32_t Column_Of(const char* within) { return static_cast<std::uint32_t>(within - current_line) + 1; }

// The first word of a directive, as written.
std::string Directive_Word(const char* line) {
    std::size_t length = 1;
    while (line[length] && line[length] != ' ' && line[length] != '=' && line[length] != ',') ++length;
    return std::string(line, length);
}

// The first run of digits whose value, counted as the loader counts it,
// is above 255; null when there is none.
const char* Value_Above_Limit(const char* text, unsigned* value) {
    for (const char* at = text; *at; ++at) {
        if (!Is_Digit(*at)) continue;
        const char* start = at;
        unsigned counted = 0;
        for (; Is_Digit(*at); ++at) counted = (counted * 10 + static_cast<unsigned>(*at - '0')) % 1000;
        if (counted > value_limit) {
            *value = counted;
            return start;
        }
        if (!*at) break;
    }
    return nullptr;
}

struct Sub_Keywords {
    const char* keyword;
    const char* needs;
};
// The directives that take a second word, and the words they take.
constexpr Sub_Keywords sub_keywords[] = {
    {"saver ", "\"message\""},
    {"footer ", "\"color\" or \"highlight\""},
    {"message ", "\"palette\""},
    {"error ", "\"palette\""},
    {"header ", "\"palette\" or \"message\""},
    {"default ", "\"palette\" or \"placement\""},
    {"backdrop ", "\"color\", \"char\" or \"file\""},
};

struct Described {
    std::uint16_t code;
    std::uint32_t column;
    std::string message;
};

Described Syntax_Error_Of(const char* line) {
    const char* text = line + 1;
    if (line[0] != '#') return {VX_LOADER_STOPS, 1, "the loader stops here: \"Syntax Error.\""};
    if (Compare(text, "if ")) {
        for (const char* bang = std::strchr(text, '!'); bang; bang = std::strchr(bang + 1, '!'))
            if (bang[1] != '=')
                return {VX_BANG_WITHOUT_EQUALS, Column_Of(bang),
                        "\"!\" must be followed by \"=\" in a condition"};
        return {VX_BANG_WITHOUT_EQUALS, 1, "\"!\" must be followed by \"=\" in a condition"};
    }
    if (Compare(text, "if_group"))
        return {VX_UNKNOWN_DIRECTIVE, 1,
                "\"#if_group\" is not a directive; a group is tested with \"#if_member\""};
    for (const Sub_Keywords& sub : sub_keywords)
        if (Compare(text, sub.keyword)) {
            std::string word(sub.keyword, std::strlen(sub.keyword) - 1);
            return {VX_MISSING_SUB_KEYWORD, Column_Of(After_Space(text)),
                    Quoted("#" + word) + " needs a second word: " + sub.needs};
        }
    if (Compare(text, "if_member") || Compare(text, "if_username") || Compare(text, "if"))
        return {VX_LOADER_STOPS, 1, "conditionals nest deeper than the loader can count"};
    return {VX_UNKNOWN_DIRECTIVE, 1, "unknown directive " + Quoted(Directive_Word(line))};
}

Described Value_Error_Of(const char* line) {
    const char* text = line + 1;
    unsigned value = 0;
    const char* above = Value_Above_Limit(line, &value);
    if (line[0] == '#' && Compare(text, "f") && Is_Digit(text[1]) && !above) {
        return {VX_FUNCTION_KEY_NUMBER, 2,
                "function key number " + std::to_string(Get_Value(text, 0)) + " is not 1 to 10"};
    }
    if (line[0] == '#' && (Compare(text, "include_if_exist") || Compare(text, "include"))) {
        const char* name = After_Equals(text);
        if (!*name)
            return {VX_INCLUDE_NAME, 1, Quoted(Directive_Word(line)) + " needs a file name after \"=\""};
        return {VX_INCLUDE_NAME, Column_Of(name),
                "the file name is longer than " + std::to_string(include_name_limit) + " characters"};
    }
    if (line[0] == '#' && (Compare(text, "saver ") || Compare(text, "header ")) && !*After_Equals(text)) {
        std::string word = Compare(text, "saver ") ? "#saver message" : "#header message";
        return {VX_EMPTY_MESSAGE, 1, Quoted(word) + " needs a text after \"=\""};
    }
    if (above)
        return {VX_VALUE_ABOVE_255, Column_Of(above), "the value " + std::to_string(value) + " is above 255"};
    return {VX_LOADER_STOPS, 1, "the loader stops here: \"Illegal or Missing Value.\""};
}

// Whether an included file is there, looked for as the loader looks:
// beside the including file, then in the current directory, as written or
// with ".mnu".
bool Include_Found(const std::string& name, const std::string& beside) {
    for (const std::string& tried : {name, name + suffix}) {
        Dos_File* file = Platform_Open_Beside(tried.c_str(), beside.c_str());
        if (!file) file = Platform_Open_Read(tried.c_str());
        if (file) {
            Platform_Close(file);
            return true;
        }
    }
    return false;
}

Described Error_Of(int message_number, const char* line) {
    switch (message_number) {
        case message_syntax_error:
            return Syntax_Error_Of(line);
        case message_illegal_value:
            return Value_Error_Of(line);
        case message_unexpected_menu_structure:
            if (line[0] == ' ')
                return {
                    VX_LINE_WITHOUT_ITEM, 2,
                    "an item line with no item above it: a menu header must be followed by an item title"};
            return {VX_ITEM_BEFORE_MENU, 1,
                    "the item " + Quoted(line) + " comes before the first menu header"};
        case message_memory_allocation_error:
            if (line[0] == '#' && Compare(line + 1, "key"))
                return {VX_TOO_MANY_HOT_KEYS, 1, "more than 19 hot keys: the loader stops at the twentieth"};
            return {VX_OUT_OF_MEMORY, 1, "the script does not fit in memory"};
        case message_unable_to_open_file: {
            std::string name = current_file ? current_file : "";
            if (Include_Found(name, File_Name(current)))
                return {
                    VX_CANNOT_OPEN, 1,
                    "the included file \"" + name + "\" is being read already: a file cannot include itself"};
            return {VX_CANNOT_OPEN, 1,
                    "the included file \"" + name +
                        "\" is not found beside this file nor in the current directory (also with \".mnu\")"};
        }
        default:
            break;
    }
    return {VX_LOADER_STOPS, 1, std::string("the loader stops here: ") + Quoted(message[message_number])};
}

// ---------------------------------------------------------------- branches and definitions

bool Exclusive(const std::vector<Branch>& a, const std::vector<Branch>& b) {
    for (const Branch& x : a)
        for (const Branch& y : b)
            if (x.conditional == y.conditional && x.branch != y.branch) return true;
    return false;
}

// Whether any byte of the word is a "%".
constexpr bool Word_Holds_Percent(std::uint64_t word) { return Platform_Word_Holds(word, '%') != 0; }

template <typename Part>
std::uint64_t Load(const char* text) {
    Part part;
    std::memcpy(&part, text, sizeof part);
    return part;
}

// Whether the first `length` bytes of a text hold a "%", looked at eight
// bytes at a time; the last load of a text overlaps the one before it.
bool Holds_Percent(const char* text, std::size_t length) {
    constexpr int half_word = 32;
    if (length < sizeof(std::uint32_t)) {
        for (std::size_t i = 0; i < length; ++i)
            if (text[i] == '%') return true;
        return false;
    }
    if (length < sizeof(std::uint64_t))
        return Word_Holds_Percent(Load<std::uint32_t>(text) |
                                  Load<std::uint32_t>(text + length - sizeof(std::uint32_t)) << half_word);
    for (std::size_t at = 0; at + sizeof(std::uint64_t) < length; at += sizeof(std::uint64_t))
        if (Word_Holds_Percent(Load<std::uint64_t>(text + at))) return true;
    return Word_Holds_Percent(Load<std::uint64_t>(text + length - sizeof(std::uint64_t)));
}

// The names of the references in a text: "%NAME%" with a name of letters,
// digits and "_", each with its column.
template <typename Each>
void For_Each_Reference(const char* text, Each each) {
    for (const char* at = std::strchr(text, '%'); at; at = std::strchr(at, '%')) {
        const char* name = at + 1;
        const char* end = name;
        while (Is_Name_Character(*end)) ++end;
        if (end > name && *end == '%') {
            each(at, std::string_view(name, static_cast<std::size_t>(end - name)));
            at = end + 1;
        } else {
            at = end;
        }
    }
}

std::string Upper_Name(std::string_view name) { return Upper_Text(name.data(), name.size()); }

std::vector<std::string> Names_In(const char* text) {
    std::vector<std::string> names;
    For_Each_Reference(text, [&](const char*, std::string_view name) { names.push_back(Upper_Name(name)); });
    return names;
}

bool Environment_Holds_Now(const std::string& name) {
    auto known = environment_holds.find(name);
    if (known != environment_holds.end()) return known->second;
    // The loader's own substitution: a name it does not find stays as written.
    std::string reference = "%" + name + "%";
    char replaced[line_room];
    Transcribe_String(reference.c_str(), replaced);
    bool holds = !Equal_Ignoring_Case(reference.c_str(), replaced);
    environment_holds.emplace(name, holds);
    return holds;
}

bool Environment_Holds(std::string_view name) {
    // Scripts name the same few variables again and again.
    if (!last_environment_name.empty() && Equal_Ignoring_Case_View{}(name, last_environment_name))
        return last_environment_holds;
    last_environment_name = Upper_Name(name);
    last_environment_holds = Environment_Holds_Now(last_environment_name);
    return last_environment_holds;
}

bool Guarded(std::string_view name) {
    auto Names = [&](const std::vector<std::string>& names) {
        return std::any_of(names.begin(), names.end(), [&](const std::string& guarded) {
            return Equal_Ignoring_Case_View{}(guarded, name);
        });
    };
    return std::any_of(branches.begin(), branches.end(),
                       [&](const Branch& branch) { return Names(branch.names); }) ||
           std::any_of(item_conditions.begin(), item_conditions.end(), Names);
}

// The names references name, each kept once (upper case).
std::deque<std::string> names;
Map_Ignoring_Case<std::uint32_t> name_numbers;

std::uint32_t Name_Number(std::string_view name) {
    auto known = name_numbers.find(name);
    if (known != name_numbers.end()) return known->second;
    names.push_back(Upper_Name(name));
    auto number = static_cast<std::uint32_t>(names.size() - 1);
    name_numbers.emplace(names.back(), number);
    return number;
}

void Note_References(const char* text, bool condition, bool at_load) {
    For_Each_Reference(text, [&](const char* at, std::string_view name) {
        // What the environment holds is there while the script loads; a
        // condition in an item is looked at for typed values whatever it holds.
        if ((!condition || at_load) && Environment_Holds(name)) return;
        if (!condition && Guarded(name)) return;
        references.push_back({current, Column_Of(at), Name_Number(name), condition, at_load});
    });
}

void Define_Variable_Name(const char* text, bool typed) {
    const char* name = After_Space(text);
    std::size_t length = 0;
    while (name[length] && name[length] != ',') ++length;
    std::string upper = Upper_Text(name, length);
    while (!upper.empty() && upper.back() == ' ') upper.pop_back();
    auto [entry, added] = variables_defined.emplace(upper, typed);
    if (!added && typed) entry->second = true;
    pending_ask = typed ? upper : "";
}

// An item line: the traps of commands, references and definitions.
[[gnu::noinline]] void Check_Item_Line(const char* line) {
    const char* text = line + 1;
    bool continuation = text[0] == '"';
    if (!pending_ask.empty() && continuation) {
        // Choices follow: the value is the supervisor's, not typed.
        variables_defined[pending_ask] = false;
        in_ask_choices = true;
    }
    pending_ask.clear();
    if (!continuation) in_ask_choices = false;
    if (current_fact && current_fact->cut_column && allow_comments)
        Note(current, current_fact->cut_column, SEVERITY_WARNING, VX_COMMENT_CUTS_LINE,
             "\";\" starts a comment: " + Quoted(current_fact->cut_text) +
                 " is cut from this line; put \"#nocomments\" before the item, or write the \";\" between "
                 "double quotes",
             false);
    if (text[0] == '%') return;
    if (in_ask_choices) return;
    // Most item lines name no variable: they are let go after one look.
    std::size_t length = Line_Text_Length(line);
    bool references = length > 1 && Holds_Percent(text, length - 1);
    if (text[0] == '#') {
        if (Compare(text, "#if")) {
            item_conditions.emplace_back();
            if (references) {
                item_conditions.back() = Names_In(text);
                Note_References(text, true, false);
            }
            return;
        }
        if (Compare(text, "#endif")) {
            if (!item_conditions.empty()) item_conditions.pop_back();
            return;
        }
        if (Compare(text, "#else")) return;
        if (Compare(text, "#ask ")) {
            Define_Variable_Name(text, true);
            return;
        }
        if (Compare(text, "#floppy ")) {
            Define_Variable_Name(text, false);
            return;
        }
        if (Compare(text, "#password ")) {
            const char* word = After_Space(text);
            Dos_File* file = levels.empty() ? nullptr : levels.back().file;
            if (word[0] != '%' && Platform_Others_May_Read(file) &&
                Platform_Password_Check(word, "") == password_not_hashed)
                Note(current, Column_Of(*word ? word : text), SEVERITY_WARNING, VX_PLAIN_PASSWORD,
                     "\"#password\" holds a plain word in a file that others can read; write a crypt(3) hash "
                     "of it instead (mkpasswd -m yescrypt, or openssl passwd -6)");
        }
    }
    if (references) Note_References(text, false, false);
}

// A directive, before it is loaded: branches, and the texts it substitutes.
[[gnu::noinline]] void Check_Directive(const char* line) {
    const char* text = line + 1;
    bool opens = Compare(text, "if ") || Compare(text, "if_member ") || Compare(text, "if_username ");
    if (opens) {
        Note_References(text, true, true);
        if (check_all_branches) branches.push_back({++conditionals_seen, 0, Names_In(text)});
    } else if (Compare(text, "else")) {
        if (check_all_branches && branches.size() > levels.back().branch_depth) ++branches.back().branch;
    } else if (Compare(text, "endif")) {
        if (check_all_branches && branches.size() > levels.back().branch_depth) branches.pop_back();
    } else if ((Compare(text, "saver ") || Compare(text, "header ")) &&
               Compare(After_Space(text), "message")) {
        Note_References(After_Equals(text), false, true);
    }
    hot_keys_before = hot_keys;
    std::copy(special_item, special_item + function_keys + 1, keys_before);
}

// The file of the line: a new one begins; one the loader came back to
// ends the files it had included.
[[gnu::noinline]] void Enter_File(Dos_File* file) {
    for (std::size_t i = levels.size(); i-- > 0;)
        if (levels[i].file == file) {
            while (levels.size() > i + 1) {
                branches.resize(std::min(branches.size(), levels.back().branch_depth));
                levels.pop_back();
            }
            return;
        }
    if (files_read) {
        std::uint64_t identity = Platform_File_Identity(file);
        if (levels.empty())
            files_read->script = identity;
        else
            files_read->included.push_back(identity);
    }
    const char* name = Platform_File_Name(file);
    if (spare_files.empty()) {
        scanned.emplace_back();
    } else {
        scanned.push_back(std::move(spare_files.back()));
        spare_files.pop_back();
    }
    scanned.back().name = name ? name : "";
    levels.push_back({file, static_cast<int>(scanned.size() - 1), branches.size(), 0, 0});
}

// The rare cases of the line hooks, out of their way: most lines pass
// through the hooks with a few looks.

// Menu headers are kept as written: the check of the menus after loading
// names them.
[[gnu::noinline]] void Keep_Header(std::uint32_t number, const Text_Line& raw) {
    Scanned_File& scan = scanned[static_cast<std::size_t>(raw_location.scanned_index)];
    scan.headers.push_back({number, !raw.host, scan.header_text.size()});
    if (raw.host)
        scan.header_text.append(raw.host, raw.host_length);
    else
        scan.header_text.append(raw.text, raw.length);
}

[[gnu::noinline]] void Look_For_Facts(std::uint32_t number, const Text_Line& raw) {
    auto& facts = scanned[static_cast<std::size_t>(raw_location.scanned_index)].facts;
    if (Facts_Of_Line(number, raw, &facts)) raw_fact = static_cast<long>(facts.size() - 1);
}

// The facts of the line the loader is given.
[[gnu::noinline]] void Take_Facts() {
    current_fact = &scanned[static_cast<std::size_t>(raw_location.scanned_index)]
                        .facts[static_cast<std::size_t>(raw_fact)];
    std::uint32_t kept =
        allow_comments ? current_fact->kept_with_comments : current_fact->kept_without_comments;
    if (kept > kept_line_limit)
        Note(current, kept_line_limit + 1, SEVERITY_WARNING, VX_LINE_TOO_LONG,
             "the line is longer than " + std::to_string(kept_line_limit) +
                 " characters; the loader keeps the first " + std::to_string(kept_line_limit));
    if (current_fact->include) current_fact->include_loaded = true;
}

[[gnu::noinline]] void Menu_Loaded() {
    if (!menus_defined.empty() && menus_defined.back().menu != current_menu)
        Measure_Defined(&menus_defined.back());
    menus_defined.push_back({{current, Current_Path()},
                             current_menu,
                             Label_Of(current_menu->label, current_menu->label_length),
                             0,
                             0,
                             not_measured});
}

[[gnu::noinline]] void Directive_Loaded() {
    if (hot_keys != hot_keys_before && hot_keys > 0) {
        const Item* key = special_item[hot_keys - 1];
        std::uint16_t code = key->number ? key->number : static_cast<std::uint16_t>(key->title_length << 8);
        keys_defined.push_back({{current, Current_Path()}, code, false});
    }
    // Most directives define no function key.
    bool changed = false;
    for (int k = 1; k <= function_keys; ++k) changed |= special_item[k] != keys_before[k];
    if (changed)
        for (int k = 1; k <= function_keys; ++k)
            if (special_item[k] != keys_before[k])
                keys_defined.push_back({{current, Current_Path()}, static_cast<std::uint16_t>(k), true});
    // A special block is not an item of the menu.
    item_conditions.clear();
}

// A title or a menu header begins a new item: its conditions and
// questions are its own.
[[gnu::noinline]] void New_Item() {
    item_conditions.clear();
    pending_ask.clear();
    in_ask_choices = false;
}

[[gnu::noinline]] void Title_Loaded() {
    Item_Ended();
    last_item = {current, current_item};
}

[[gnu::noinline]] void Submenu_Line_Loaded(const char* line) {
    if (!current_text || std::strchr(line + 2, '%')) return;
    const char* label = current_text->text + 1;
    openers.push_back({current, Label_Of(label, std::strlen(label))});
}

}  // namespace

void Check_Raw_Line(const Text_Line& raw, Dos_File* file) {
    if (levels.empty() || levels.back().file != file) Enter_File(file);
    Level& level = levels.back();
    constexpr std::uint32_t count_round = 0x10000;
    if (line_count < level.last_count) level.rounds += count_round;
    level.last_count = line_count;
    std::uint32_t number = level.rounds + line_count;
    raw_location = {level.scanned_index, number};
    raw_fact = -1;
    if (label_pending) Label_Passed_Over();
    if (raw.length == 0) return;
    char first = raw.text[0];
    if (first == '%')
        Keep_Header(number, raw);
    else if (Is_Blank(first))
        Note_Label_Written(raw);
    // Compare reads no further than "in": the line is long enough.
    bool maybe_include = first == '#' && raw.length > sizeof "#include" - 1 && Compare(raw.text + 1, "in");
    // A line the reader kept whole holds no comment.
    bool kept_whole = l_len == raw.length;
    if (maybe_include || raw.length > kept_line_limit ||
        (!kept_whole && std::memchr(raw.text, ';', raw.length)))
        Look_For_Facts(number, raw);
}

void Check_Line(const char* line) {
    if (!line[0]) return;
    current_line = line;
    current = raw_location;
    label_pending = false;
    current_fact = nullptr;
    if (raw_fact >= 0) Take_Facts();
    switch (line[0]) {
        case ' ':
            Check_Item_Line(line);
            break;
        case '#':
            Check_Directive(line);
            break;
        default:
            New_Item();
            break;
    }
}

void Check_Line_Loaded(const char* line) {
    // A line that included a file: the included lines were checked each.
    if (line != current_line || !line[0]) return;
    switch (line[0]) {
        case '%':
            Menu_Loaded();
            break;
        case '#':
            Directive_Loaded();
            break;
        case ' ':
            if (line[1] == '%') Submenu_Line_Loaded(line);
            break;
        default:
            Title_Loaded();
            break;
    }
}

void Note_Load_Error(int message_number) {
    if (current.scanned_index < 0 || !current_line) {
        // The script itself does not open.
        Note(current, 0, SEVERITY_ERROR, VX_CANNOT_OPEN, "cannot open the file (nor with \".mnu\" added)");
        ++errors_noted;
        throw Load_Rejected{};
    }
    Described error = Error_Of(message_number, current_line);
    if (!Silenced(current_fact, error.code)) {
        if (errors_noted == check_error_limit) {
            Note(current, 1, SEVERITY_NOTE, error.code,
                 "more than " + std::to_string(check_error_limit) +
                     " errors: the check of this script stops here");
            check_abandoned = true;
            throw Check_Abandoned{};
        }
        ++errors_noted;
        Note(current, error.column, SEVERITY_ERROR, error.code, error.message);
    }
    throw Load_Rejected{};
}

namespace {

// ---------------------------------------------------------------- after loading

// The accented letters of the code pages stand from 80h to A5h.
constexpr unsigned char first_accented_letter = 0x80;
constexpr unsigned char last_accented_letter = 0xA5;

bool Looks_Like_Choice(const Item* item) {
    // A title that begins with a letter or digit names a choice; rules and
    // headings of separators begin with their drawing.
    auto first = static_cast<unsigned char>(item->title[0]);
    if (first >= first_accented_letter) return first <= last_accented_letter;
    return first != '_' && Is_Name_Character(static_cast<char>(first));
}

// Menus by label: an open table of the first definitions, each slot the
// definition's index in `menus_defined` and one, or 0 while it is free.
struct Label_Slot {
    std::uint32_t definition;  // index and one
    std::uint32_t hash;
};
struct Label_Table {
    std::vector<Label_Slot> slots;
    std::size_t mask = 0;
};

void Size_Label_Table(Label_Table* table, std::size_t labels) {
    std::size_t room = 16;
    while (room < labels + labels / 2) room *= 2;
    table->slots.assign(room, Label_Slot{0, 0});
    table->mask = room - 1;
}

// The menus of the script by label; each definition's first one, and
// whether a loaded line opens it (kept from check to check for their room).
Label_Table labels;
std::vector<std::uint32_t> first_of;
std::vector<bool> opened;

// The slot of the label's first definition, or the free slot where it
// would go.
Label_Slot* Slot_Of(Label_Table* table, const Label& label) {
    std::string_view text = Text_Of(label);
    for (std::size_t at = label.hash & table->mask;; at = (at + 1) & table->mask) {
        Label_Slot& slot = table->slots[at];
        if (!slot.definition) return &slot;
        if (slot.hash == label.hash &&
            Equal_Ignoring_Case_View{}(Text_Of(menus_defined[slot.definition - 1].label), text))
            return &slot;
    }
}

void Check_Menus() {
    if (!first_menu) {
        Location file_level;
        Note(file_level, 0, SEVERITY_ERROR, VX_FIRST_MENU_CANNOT_OPEN,
             "the script defines no menu: there is nothing to open");
        return;
    }
    Size_Label_Table(&labels, menus_defined.size());
    first_of.assign(menus_defined.size(), 0);
    opened.assign(menus_defined.size(), false);
    for (std::uint32_t i = 0; i < menus_defined.size(); ++i) {
        const Menu_Definition& defined = menus_defined[i];
        Label_Slot* slot = Slot_Of(&labels, defined.label);
        if (!slot->definition) *slot = {i + 1, defined.label.hash};
        first_of[i] = slot->definition - 1;
        const Menu_Definition& earlier = menus_defined[first_of[i]];
        if (first_of[i] == i || Exclusive(paths[earlier.path], paths[defined.path])) continue;
        std::string text(Text_Of(defined.label));
        if (Note(defined.where, 1, SEVERITY_WARNING, VX_DEFINED_TWICE,
                 "the menu label " + Quoted(text) + " is defined twice; \"%" + Host(text) +
                     "\" opens the first"))
            Note_Attached(earlier.where, VX_DEFINED_TWICE, "the first definition is here");
    }
    Map_Ignoring_Case<bool> unknown;
    for (const Opener& opener : openers) {
        std::uint32_t slot = Slot_Of(&labels, opener.label)->definition;
        std::string_view label = Text_Of(opener.label);
        if (slot) {
            opened[slot - 1] = true;
        } else if (unknown.emplace(label, true).second) {
            Note(opener.where, 2, SEVERITY_WARNING, VX_NO_SUCH_MENU,
                 "no menu is labelled " + Quoted(std::string(label)) +
                     ": the item shows \"Unable to locate menu labeled:\"");
        }
    }
    for (std::uint32_t i = 0; i < menus_defined.size(); ++i) {
        Menu_Definition& defined = menus_defined[i];
        const Menu* menu = defined.menu;
        std::string_view label = Text_Of(defined.label);
        bool first_definition = first_of[i] == i;
        if (first_definition && menu == first_menu) {
            bool choosable = false;
            for (const Item* item = menu->first_item; item; item = item->next_item)
                choosable |= Choosable(item);
            if (!choosable)
                Note(defined.where, 1, SEVERITY_ERROR, VX_FIRST_MENU_CANNOT_OPEN,
                     "the first menu " + Quoted(std::string(label)) +
                         " has no item with lines: it cannot be opened");
        } else if (first_definition && !opened[i] && !labels_computed &&
                   !labels_written.count(std::string(label))) {
            Note(defined.where, 1, SEVERITY_WARNING, VX_MENU_NEVER_OPENED,
                 "the menu " + Quoted(std::string(label)) + " is never opened: no item line \"%" +
                     Host(std::string(label)) + "\"");
        }
        // Quick selection widens the choices: a directive after the menu
        // may have changed it.
        if (defined.measured_with != quick_select) Measure_Defined(&defined);
        int columns = defined.columns, rows = defined.rows;
        if (columns > standard_columns || rows > standard_rows)
            Note(defined.where, 1, SEVERITY_WARNING, VX_MENU_TOO_LARGE,
                 "the menu " + Quoted(std::string(label)) + " needs a screen of " + std::to_string(columns) +
                     " x " + std::to_string(rows) + ", more than 80 x 25");
    }
}

void Check_Items() {
    Item_Ended();
    for (const Item_Definition& defined : items_without_lines)
        if (!defined.item->first_line && Looks_Like_Choice(defined.item))
            Note(defined.where, 1, SEVERITY_WARNING, VX_ITEM_WITHOUT_LINES,
                 "the item " + Quoted(defined.item->title) + " has no lines: it is shown as a separator");
}

std::string Key_Name(const Key_Definition& key) {
    if (key.function_key) return "the function key F" + std::to_string(key.key);
    if (key.key & 0xFF) return "the hot key " + std::to_string(key.key & 0xFF);
    return "the hot key 0," + std::to_string(key.key >> 8);
}

void Check_Keys() {
    for (std::size_t i = 0; i < keys_defined.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            const Key_Definition& a = keys_defined[j];
            const Key_Definition& b = keys_defined[i];
            if (a.function_key != b.function_key || a.key != b.key || Exclusive(paths[a.path], paths[b.path]))
                continue;
            std::string outcome =
                b.function_key ? "; this one replaces the first" : "; the first one is used";
            if (Note(b.where, 1, SEVERITY_WARNING, VX_DEFINED_TWICE,
                     Key_Name(b) + " is defined twice" + outcome))
                Note_Attached(a.where, VX_DEFINED_TWICE, "the first definition is here");
            break;
        }
}

void Check_References() {
    for (const Reference& reference : references) {
        const std::string& name = names[reference.name];
        auto defined = variables_defined.find(name);
        std::string shown = "%" + name + "%";
        if (reference.condition) {
            if (defined == variables_defined.end()) continue;
            if (reference.at_load)
                Note(
                    reference.where, reference.column, SEVERITY_WARNING, VX_CONDITION_ON_TYPED_VALUE,
                    "the condition reads " + shown +
                        ", which only an item's \"#ask\" or \"#floppy\" defines: it does not exist while the "
                        "script loads; indent the condition into the item");
            else if (!reference.at_load && defined->second)
                Note(reference.where, reference.column, SEVERITY_WARNING, VX_CONDITION_ON_TYPED_VALUE,
                     "the condition compares " + shown +
                         ", a value the user types: it holds only for that text typed to the letter; offer a "
                         "choice list instead");
            continue;
        }
        if (defined == variables_defined.end())
            Note(reference.where, reference.column, SEVERITY_WARNING, VX_UNDEFINED_VARIABLE,
                 shown + " is defined nowhere in the script and is not in the environment");
    }
}

void Check_Skipped_Includes() {
    for (std::size_t i = 0; i < scanned.size(); ++i)
        for (const Line_Fact& fact : scanned[i].facts) {
            if (!fact.include || fact.include_loaded || fact.include_name.empty()) continue;
            if (Include_Found(fact.include_name, scanned[i].name)) continue;
            Location where{static_cast<int>(i), fact.line};
            Note(where, 1, SEVERITY_WARNING, VX_INCLUDE_NOT_FOUND,
                 "the included file \"" + fact.include_name +
                     "\" is not found; its branch is not loaded now, but it fails where the branch is taken");
        }
}

void Start_Check(std::vector<Diagnostic>* found, bool all_branches) {
    findings = found;
    script_checked = true;
    check_all_branches = all_branches;
    for (Scanned_File& file : scanned) {
        file.facts.clear();
        file.header_text.clear();
        file.headers.clear();
        spare_files.push_back(std::move(file));
    }
    scanned.clear();
    labels_written.clear();
    label_pending = false;
    levels.clear();
    branches.clear();
    conditionals_seen = 0;
    errors_noted = 0;
    check_abandoned = false;
    current_line = nullptr;
    current = {};
    current_fact = nullptr;
    raw_location = {};
    raw_fact = -1;
    item_conditions.clear();
    pending_ask.clear();
    in_ask_choices = false;
    menus_defined.clear();
    label_bytes.clear();
    items_without_lines.clear();
    last_item = {};
    keys_defined.clear();
    references.clear();
    names.clear();
    name_numbers.clear();
    paths.resize(1);
    openers.clear();
    labels_computed = false;
    variables_defined.clear();
    environment_holds.clear();
    last_environment_name.clear();
}

// ---------------------------------------------------------------- the report

std::uint32_t Characters(const std::string& host) {
    std::uint32_t count = 0;
    for (char c : host)
        if (!Platform_Host_Continues(c)) ++count;
    return count;
}

std::string Json_String(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

const char* Severity_Name(Severity severity) {
    switch (severity) {
        case SEVERITY_ERROR:
            return "error";
        case SEVERITY_WARNING:
            return "warning";
        default:
            return "note";
    }
}

// The order of the files: diagnostics of one file by line, each note
// after the diagnostic it belongs to.
void Sort_By_Line(std::vector<Diagnostic>* found) {
    struct Group {
        std::size_t file_order;
        std::uint32_t line;
        std::size_t first, count;
    };
    // The files in the order the loader first read them.
    std::vector<std::string> files;
    for (const Scanned_File& file : scanned) files.push_back(file.name);
    std::vector<Group> groups;
    for (std::size_t i = 0; i < found->size(); ++i) {
        const Diagnostic& d = (*found)[i];
        if (d.attached && !groups.empty()) {
            ++groups.back().count;
            continue;
        }
        auto known = std::find(files.begin(), files.end(), d.file);
        if (known == files.end()) known = files.insert(files.end(), d.file);
        groups.push_back({static_cast<std::size_t>(known - files.begin()), d.line, i, 1});
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.file_order != b.file_order ? a.file_order < b.file_order : a.line < b.line;
    });
    std::vector<Diagnostic> sorted;
    sorted.reserve(found->size());
    for (const Group& group : groups)
        for (std::size_t i = 0; i < group.count; ++i) sorted.push_back(std::move((*found)[group.first + i]));
    found->swap(sorted);
}

}  // namespace

namespace {

// The source lines of the script's diagnostics: a menu header as the
// scan kept it, any other line read back from its file up to the last line
// wanted; and their columns counted on them.
void Fill_Sources(std::vector<Diagnostic>* found) {
    std::map<std::pair<std::string, std::uint32_t>, std::string> sources;
    std::map<std::string, std::vector<std::uint32_t>> wanted;
    for (const Diagnostic& d : *found) {
        if (!d.line || sources.count({d.file, d.line})) continue;
        auto file = std::find_if(scanned.begin(), scanned.end(),
                                 [&](const Scanned_File& f) { return f.name == d.file; });
        if (file != scanned.end()) {
            auto header = std::lower_bound(file->headers.begin(), file->headers.end(), d.line,
                                           [](const Header& h, std::uint32_t line) { return h.line < line; });
            if (header != file->headers.end() && header->line == d.line) {
                std::size_t end =
                    header + 1 != file->headers.end() ? header[1].start : file->header_text.size();
                std::string text = file->header_text.substr(header->start, end - header->start);
                sources[{d.file, d.line}] = header->program_text ? Host(text) : text;
                continue;
            }
        }
        wanted[d.file].push_back(d.line);
    }
    for (auto& [file, lines] : wanted) {
        std::sort(lines.begin(), lines.end());
        std::size_t next = 0;
        Read_Raw_Lines(file, [&, &lines = lines, &file = file](std::uint32_t number, const Text_Line& raw) {
            if (number != lines[next]) return true;
            sources[{file, number}] = Host_Of(raw);
            while (next < lines.size() && lines[next] == number) ++next;
            return next < lines.size();
        });
    }
    for (Diagnostic& d : *found) {
        if (!d.line) continue;
        auto source = sources.find({d.file, d.line});
        if (source == sources.end()) continue;
        d.source = source->second;
        // The loader kept the leading blanks and tabs as one blank.
        std::uint32_t leading = 0;
        while (leading < d.source.size() && Is_Blank(d.source[leading])) ++leading;
        if (d.kept_column && leading > 1 && d.column > 1) d.column += leading - 1;
        d.kept_column = false;
    }
}

}  // namespace

void Check_Script(const char* name, bool all_branches, std::vector<Diagnostic>* found, Checked_Files* files) {
    std::vector<Diagnostic> own;
    files_read = files;
    Reset_Tree();
    Release_Variables();
    Get_Video_Info("");
    Start_Check(&own, all_branches);
    script_name = name ? name : "";
    try {
        Parse(name);
    } catch (const Load_Rejected&) {
        // The script's own name was refused before it was read.
    } catch (const Check_Abandoned&) {
    }
    if (label_pending) Label_Passed_Over();
    current_file = nullptr;
    if (!check_abandoned && !levels.empty()) {
        Check_Menus();
        Check_Items();
        Check_Keys();
        Check_References();
        Check_Skipped_Includes();
    }
    script_checked = false;
    check_all_branches = false;
    findings = nullptr;
    files_read = nullptr;
    Sort_By_Line(&own);
    Fill_Sources(&own);
    for (Diagnostic& d : own) found->push_back(std::move(d));
}

std::string Text_Report(const std::vector<Diagnostic>& found) {
    std::string out;
    for (const Diagnostic& d : found) {
        out += d.file;
        if (d.line) out += ":" + std::to_string(d.line) + ":" + std::to_string(d.column);
        out += std::string(": ") + Severity_Name(d.severity) + ": " + d.message + " [" + Code_Name(d.code) +
               "]\n";
        if (!d.line) continue;
        std::string number = std::to_string(d.line);
        std::string margin = std::string(number.size() < 5 ? 5 - number.size() : 0, ' ');
        out += margin + number + " | " + d.source + "\n";
        out += margin + std::string(number.size(), ' ') + " | ";
        // Blanks under the characters before the column, tabs under tabs.
        std::uint32_t before = 0;
        for (std::size_t i = 0; i < d.source.size() && before + 1 < d.column; ++i) {
            char c = d.source[i];
            if (Platform_Host_Continues(c)) continue;
            out += c == '\t' ? '\t' : ' ';
            ++before;
        }
        const std::uint32_t characters = Characters(d.source);
        while (before + 1 < d.column && before < characters + 1) {
            out += ' ';
            ++before;
        }
        out += "^\n";
    }
    return out;
}

std::string Json_Report(const std::vector<Diagnostic>& found) {
    std::string out = "[";
    for (std::size_t i = 0; i < found.size(); ++i) {
        const Diagnostic& d = found[i];
        out += i ? ",\n " : "\n ";
        out += "{\"file\": " + Json_String(d.file) + ", \"line\": " + std::to_string(d.line) +
               ", \"column\": " + std::to_string(d.column) + ", \"severity\": \"" +
               Severity_Name(d.severity) + "\", \"code\": \"" + Code_Name(d.code) +
               "\", \"message\": " + Json_String(d.message) + "}";
    }
    out += found.empty() ? "]\n" : "\n]\n";
    return out;
}

bool Check_Requested(int argc, char** argv) { return argc > 1 && std::strcmp(argv[1], "--check") == 0; }

namespace {

constexpr int exit_clean = 0;
constexpr int exit_errors = 1;
constexpr int exit_warnings = 2;
constexpr int exit_usage = 64;

void Write_Out(const std::string& text) { Platform_Output_Write_Host(text.data(), text.size()); }
void Write_Error(const std::string& text) { Platform_Error_Write_Host(text.data(), text.size()); }

int Run_Check(int argc, char** argv) {
    bool all_branches = false, json = false, warnings = true;
    std::vector<const char*> names;
    bool options_end = false;
    for (int i = 2; i < argc; ++i) {
        const char* word = argv[i];
        if (options_end || word[0] != '-' || !word[1]) {
            names.push_back(word);
        } else if (!std::strcmp(word, "--")) {
            options_end = true;
        } else if (!std::strcmp(word, "--all-branches")) {
            all_branches = true;
        } else if (!std::strcmp(word, "--format=json")) {
            json = true;
        } else if (!std::strcmp(word, "--format=text")) {
            json = false;
        } else if (!std::strcmp(word, "--no-warnings")) {
            warnings = false;
        } else {
            Write_Error(std::string("vorlix --check: unknown option ") + word +
                        "\nusage: vorlix --check [--all-branches] [--format=json] [--no-warnings] FILE...\n");
            return exit_usage;
        }
    }
    if (names.empty()) {
        Write_Error("usage: vorlix --check [--all-branches] [--format=json] [--no-warnings] FILE...\n");
        return exit_usage;
    }
    // A file that another script named here includes is checked as part
    // of that script, where it stands, not on its own: a part of a menu
    // is seldom a whole one.
    std::vector<std::vector<Diagnostic>> each(names.size());
    std::vector<Checked_Files> read(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) Check_Script(names[i], all_branches, &each[i], &read[i]);
    std::vector<Diagnostic> found;
    for (std::size_t i = 0; i < names.size(); ++i) {
        bool part_of_another = false;
        for (std::size_t j = 0; j < names.size() && read[i].script; ++j)
            if (j != i && std::count(read[j].included.begin(), read[j].included.end(), read[i].script))
                part_of_another = true;
        if (part_of_another) continue;
        for (Diagnostic& d : each[i]) found.push_back(std::move(d));
    }
    if (!warnings) {
        std::vector<Diagnostic> kept;
        bool keeping = true;
        for (Diagnostic& d : found) {
            if (!d.attached) keeping = d.severity != SEVERITY_WARNING;
            if (keeping) kept.push_back(std::move(d));
        }
        found.swap(kept);
    }
    Write_Out(json ? Json_Report(found) : Text_Report(found));
    bool errors = false, warned = false;
    for (const Diagnostic& d : found) {
        errors |= d.severity == SEVERITY_ERROR;
        warned |= d.severity == SEVERITY_WARNING;
    }
    return errors ? exit_errors : warned ? exit_warnings : exit_clean;
}

}  // namespace

int Check_Command(int argc, char** argv, Code_Page code_page) {
    try {
        Platform_Start_Without_Screen(code_page);
        int status = Run_Check(argc, argv);
        std::fflush(stdout);
        return Platform_Finish(status);
    } catch (const Process_End& end) {
        return Platform_Finish(end.code);
    }
}
