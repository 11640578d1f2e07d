// The lexical rules of script lines and the helpers that take them apart.
#include "script/reader.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/messages.h"
#include "platform/platform.h"
#include "screen/video.h"
#include "script/script_fixture.h"

namespace {

constexpr char end_mark = static_cast<char>(0xFF);

// The next line as the loader takes it, copied into buffer (at least 141
// bytes); at the end of the file the buffer begins with FFh instead.
void Read_Line(char* buffer, Dos_File* file) {
    const char* line = Next_Line(file, Platform_Line_Window(file), buffer);
    if (!line)
        buffer[0] = end_mark;
    else
        Keep_Line(line, buffer);
}

bool At_End_Of_File(const char* line) { return line[0] == end_mark; }

// Runs the reader's functions on small script files and literal texts and compares what comes back
// with expected values, mostly from tables of cases. The file tests write bytes, open them through
// the platform layer and call Read_Line, whose results land partly in the caller's buffer and
// partly in globals such as l_len, line_count and host_line. Those globals carry over from one
// read to the next, so they must be checked or copied before the following call. The tests of the
// text helpers need no file, but palette and colour depend on color_monitor, and a fatal value
// reports the current file and line.
class Reader_Test : public Script_Test {
protected:
    struct Read_Result {
        std::vector<std::string> lines;
        std::vector<int> lengths;
    };

    // Every line Read_Line returns from a file of these bytes, up to the
    // end mark.
    Read_Result Read_All(const std::string& bytes) {
        Write("lines.txt", bytes);
        Dos_File* file = Platform_Open_Read("lines.txt");
        Read_Result result;
        if (!file) return result;
        char buffer[line_room];
        // The bound lets the test finish even if the end mark never comes; a case of more than 100
        // lines would be cut short here.
        for (int guard = 0; guard < 100; ++guard) {
            Read_Line(buffer, file);
            // Where char is signed the mark reads back as -1, which never equals 0xFF without the
            // cast.
            if (static_cast<unsigned char>(buffer[0]) == 0xFF) break;
            result.lines.emplace_back(buffer);
            // The next Read_Line resets l_len, so the length is saved along with its line.
            result.lengths.push_back(l_len);
        }
        Platform_Close(file);
        return result;
    }
};

TEST_F(Reader_Test, ReadLineAppliesTheLexicalRules) {
    struct Case {
        const char* what;
        std::string bytes;
        bool comments;
        std::vector<std::string> lines;
    };
    // In the case "\t \tcmd\targ  x" the leading run becomes one blank, the inner tab becomes a
    // blank, and the two blanks before x stay, as only blanks at the start shrink.
    const Case cases[] = {
        {"blanks and tabs", " \t  \t\n", true, {""}},
        {"comment line", "; a comment\n", true, {""}},
        {"comment after blanks", "   ; indented comment\n", true, {""}},
        {"text before a comment loses its blanks", "Title   \t; comment\n", true, {"Title"}},
        {"leading blanks and tabs shrink to one", "\t \tcmd\targ  x\n", true, {" cmd arg  x"}},
        {"trailing blanks go", "word   \n", true, {"word"}},
        {"quoted semicolon is kept", "echo \"a;b\" ; gone\n", true, {"echo \"a;b\""}},
        {"an unclosed quote ends with its line", "say \"x;y\nnext ; gone\n", true, {"say \"x;y", "next"}},
        {"comments off", "; kept\n", false, {"; kept"}},
        {"carriage returns are dropped", "one\r\ntwo\r\n", true, {"one", "two"}},
        {"last line without a line feed", "a\nlast", true, {"a", "last"}},
        {"Ctrl-Z ends the file",
         "a\nb\x1a"
         "c\n",
         true,
         {"a", "b"}},
        {"0xFF inside a line ends the line",
         "ab\xff"
         "cd\n",
         true,
         {"ab", "cd"}},
        {"0xFF at the start of a line reads as the end",
         "\xff"
         "after\n",
         true,
         {}},
        {"empty lines count", "\n\nx\n", true, {"", "", "x"}},
    };
    for (const Case& c : cases) {
        // The line count below is compared with this case's lines alone, so no count may carry
        // over from the case before.
        Start_Fake_Machine();
        allow_comments = c.comments ? 1 : 0;
        Read_Result result = Read_All(c.bytes);
        EXPECT_EQ(result.lines, c.lines) << c.what;
        // This check suits only lines without a NUL: the string stops at the first one, while
        // l_len counts past it.
        for (std::size_t i = 0; i < result.lines.size(); ++i)
            EXPECT_EQ(result.lengths[i], static_cast<int>(result.lines[i].size())) << c.what;
        // Reading the end mark does not raise line_count, so a file that begins with 0xFF leaves
        // it at 0.
        EXPECT_EQ(static_cast<std::size_t>(line_count), c.lines.size()) << c.what;
    }
}

TEST_F(Reader_Test, LongLinesKeepTheirFirst140Characters) {
    // 141 is the first length over the limit, and the larger ones exceed what the 8-bit l_len can
    // hold, so the cut must come before the length is stored.
    for (std::size_t length : {141u, 200u, 10000u}) {
        Start_Fake_Machine();
        std::string long_line;
        for (std::size_t i = 0; i < length; ++i) long_line.push_back(static_cast<char>('a' + i % 26));
        Write("long.txt", long_line + "\nnext\n");
        Dos_File* file = Platform_Open_Read("long.txt");
        ASSERT_NE(file, nullptr);
        // The line buffer sits inside a larger one, whose tail must stay untouched.
        char guarded[line_room + 64];
        std::memset(guarded, '#', sizeof guarded);
        Read_Line(guarded, file);
        EXPECT_EQ(std::string(guarded), long_line.substr(0, 140)) << length;
        EXPECT_EQ(l_len, 140) << length;
        // Index 140 holds the terminator of a full line, so the untouched part begins at 141.
        for (std::size_t i = line_room; i < sizeof guarded; ++i) ASSERT_EQ(guarded[i], '#') << length;
        Read_Line(guarded, file);
        // The cut-off remainder is discarded with its line and does not come back as a line of its
        // own.
        EXPECT_STREQ(guarded, "next") << length;
        EXPECT_EQ(line_count, 2);
        Platform_Close(file);
    }
}

// The rules applied to one line by itself, byte by byte, after its CRs
// are dropped: the reader's answer for every line of a large file.
std::string Line_By_The_Rules(std::string line, bool comments) {
    std::erase(line, '\r');
    std::string kept;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted && comments) {
            break;
        }
        if (c == '\t') c = ' ';
        bool second_leading_blank = c == ' ' && kept == " ";
        if (!second_leading_blank && kept.size() < 140) kept.push_back(c);
    }
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept;
}

// Lines of every kind, some longer than the part of the file read at a
// time, so that lines stand across its borders; a byte beyond ASCII far
// into the file has it read whole from there on, and FFh then ends lines.
TEST_F(Reader_Test, LinesAcrossTheReadingWindowFollowTheRules) {
    const char alphabet[] = {'a', 'b', ' ', ' ', '\t', '"', ';', '\r', '\0', 'x', 'y', 'z'};
    struct Case {
        const char* what;
        bool comments;
        const char* far_byte;  // put into a line 200 KB into the file
    } const cases[] = {
        {"ASCII", true, ""},
        {"ASCII, comments off", false, ""},
        {"a byte of the code page", true, "\x81"},
        {"FFh, which ends its line", true, "\xFF"},
    };
    for (const Case& c : cases) {
        Start_Fake_Machine();
        allow_comments = c.comments ? 1 : 0;
        std::uint32_t seed = 12345;
        auto Next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
        std::string bytes;
        std::vector<std::string> expected;
        std::string pending;  // the line being written, up to its end
        auto End_Line = [&](char end) {
            bytes += pending;
            bytes.push_back(end);
            expected.push_back(Line_By_The_Rules(pending, c.comments));
            pending.clear();
        };
        while (bytes.size() < 400000) {
            std::size_t length = Next() % 23 == 0 ? Next() % 3000 : Next() % 40;
            if (expected.size() == 5000) length = 100000;  // longer than the part read at a time
            for (std::size_t i = 0; i < length; ++i) pending.push_back(alphabet[Next() % sizeof alphabet]);
            if (*c.far_byte && bytes.size() > 200000 && bytes.find(c.far_byte) == std::string::npos) {
                pending += 'k';
                // An FFh ends the line before it; a byte of the code page
                // stands in its line.
                if (c.far_byte[0] == '\xFF')
                    End_Line('\xFF');
                else
                    pending += c.far_byte;
                pending += "tail";
            }
            End_Line('\n');
        }
        Write("big.txt", bytes);
        Dos_File* file = Platform_Open_Read("big.txt");
        ASSERT_NE(file, nullptr) << c.what;
        char buffer[line_room];
        std::size_t read = 0;
        for (;; ++read) {
            Read_Line(buffer, file);
            if (At_End_Of_File(buffer)) break;
            ASSERT_LT(read, expected.size()) << c.what;
            ASSERT_EQ(std::string(buffer, l_len), expected[read]) << c.what << ", line " << read + 1;
            ASSERT_EQ(buffer[l_len], 0) << c.what << ", line " << read + 1;
        }
        EXPECT_EQ(read, expected.size()) << c.what;
        EXPECT_EQ(line_count, read) << c.what;
        Platform_Close(file);
    }
}

// The CRs at a line's end are dropped wherever they stand against the
// groups of bytes the reader looks at together (which begin at the line's
// start): runs of CRs across a group's edge, a CR inside a line just
// before or after one, blanks before the CRs; the lines ended by line
// feeds, and in a file of the code page by FFh and line feeds in turn.
TEST_F(Reader_Test, CrsAtTheLineEndAreDroppedAtEveryPlaceInTheGroups) {
    const char* const tails[] = {"", "a", "ab c", "a\rb", "\r a", "word  ", "\rx", "x\r\r y"};
    for (char end : {'\n', '\xFF'}) {
        std::string bytes;
        std::vector<std::string> expected;
        if (end != '\n') {
            // A byte of the code page before the first FFh: the file is no
            // UTF-8, so FFh ends lines in it.
            bytes = "k\x81\n";
            expected.push_back("k\x81");
        }
        for (int lead = 0; lead < 70; ++lead)
            for (const char* tail : tails)
                for (int crs = 0; crs <= 3; ++crs) {
                    std::string line = std::string(static_cast<std::size_t>(lead), 'p') + tail +
                                       std::string(static_cast<std::size_t>(crs), '\r');
                    // A line of nothing but CRs before FFh ends the file.
                    if (end != '\n' && Line_By_The_Rules(line, true).empty()) continue;
                    // In the FFh file every other line ends with a line feed.
                    bytes += line + (expected.size() % 2 ? end : '\n');
                    expected.push_back(Line_By_The_Rules(line, true));
                }
        Write("crs.txt", bytes);
        Dos_File* file = Platform_Open_Read("crs.txt");
        ASSERT_NE(file, nullptr);
        char buffer[line_room];
        for (std::size_t read = 0; read < expected.size(); ++read) {
            Read_Line(buffer, file);
            ASSERT_FALSE(At_End_Of_File(buffer)) << int{end} << ", line " << read + 1;
            ASSERT_EQ(std::string(buffer, l_len), expected[read]) << int{end} << ", line " << read + 1;
        }
        Read_Line(buffer, file);
        EXPECT_TRUE(At_End_Of_File(buffer)) << int{end};
        Platform_Close(file);
    }
}

TEST_F(Reader_Test, EndOfFileLeavesTheMarkAndTheCount) {
    Write("short.txt", "only\n");
    Dos_File* file = Platform_Open_Read("short.txt");
    ASSERT_NE(file, nullptr);
    char buffer[line_room];
    Read_Line(buffer, file);
    // Wipes out the first line, so that the bytes seen after the next read are either its own or
    // this filler.
    std::memset(buffer, 'z', sizeof buffer);
    Read_Line(buffer, file);
    EXPECT_EQ(static_cast<unsigned char>(buffer[0]), 0xFF);
    EXPECT_EQ(buffer[1], 'z');  // nothing but the mark is written
    EXPECT_EQ(line_count, 1);
    Platform_Close(file);
}

// A line of a UTF-8 file keeps its host text beside its program text, under
// the same rules, counted in characters.
TEST_F(Reader_Test, HostTextFollowsTheLineRulesInCharacters) {
    const std::string u_umlaut = "\xC3\xBC";
    std::string long_line;
    for (int i = 0; i < 150; ++i) long_line += u_umlaut;
    Write("lines.txt", "\t \tcp x /srv/\xE6\x97\xA5/ \"a;\xC3\xBC\" ; dropped \xC3\xBC\r\nplain\n" + long_line + "\n");
    Dos_File* file = Platform_Open_Read("lines.txt");
    ASSERT_NE(file, nullptr);
    char buffer[line_room];
    Read_Line(buffer, file);
    EXPECT_STREQ(buffer, " cp x /srv/?/ \"a;\x81\"");
    ASSERT_NE(host_line, nullptr);
    EXPECT_STREQ(host_line, " cp x /srv/\xE6\x97\xA5/ \"a;\xC3\xBC\"");
    EXPECT_TRUE(host_line_lost);
    // A place in the line stands for the same place in its host text.
    EXPECT_STREQ(Host_Text(buffer + 11), "\xE6\x97\xA5/ \"a;\xC3\xBC\"");
    // 17 characters come before this place in both texts, but 19 bytes in the host text, where the
    // earlier character takes three bytes instead of one.
    EXPECT_STREQ(Host_Text(buffer + 17), "\xC3\xBC\"");
    Read_Line(buffer, file);
    EXPECT_EQ(host_line, nullptr);
    // With no host text for the line, Host_Text hands back the very pointer it was given.
    EXPECT_EQ(Host_Text(buffer + 1), buffer + 1);
    Read_Line(buffer, file);
    EXPECT_EQ(l_len, 140);
    ASSERT_NE(host_line, nullptr);
    // The limit counts characters: 140 of them at two bytes each make 280 bytes.
    EXPECT_EQ(std::string(host_line), long_line.substr(0, 280));
    // Lost speaks of characters without a byte of their own, not of the ten cut off at the limit.
    EXPECT_FALSE(host_line_lost);
    Platform_Close(file);
}

TEST_F(Reader_Test, CompareIsAPrefixTestOfLettersInAnyCase) {
    struct Case {
        const char* text;
        const char* keyword;
        int expected;
    };
    const Case cases[] = {
        {"SHADOW 1,2", "shadow", 1},
        {"keys 27", "key", 1},
        {"if", "if ", 1},  // the end of the text matches the keyword's blank
        {"if x", "if ", 1},
        {"if_member x", "if ", 0},
        {"iffy", "if ", 0},
        {"ke", "key", 0},
        {"", "endif", 0},
        {"#if_username a", "#if", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compare(c.text, c.keyword), c.expected) << '"' << c.text << "\" / \"" << c.keyword << '"';
}

TEST_F(Reader_Test, SteppingHelpersStopAtTheEndWhenTheMarkIsMissing) {
    struct Case {
        const char* (*step)(const char*);
        const char* text;
        std::size_t offset;  // where the result points
    };
    const Case cases[] = {
        {After_Space, "if   x y", 5}, {After_Space, "word", 4},     {After_Equals, "f1 =  Help me", 6},
        {After_Equals, "a =", 3},     {After_Equals, "no mark", 7}, {After_Comma, "1 ,  2,3", 5},
        {After_Comma, "12", 2},       {After_Equals, "a ,= b", 5},  // blanks before the mark are not skipped
    };
    // Comparing pointers rather than texts shows that the result lies inside the text passed in.
    for (const Case& c : cases) EXPECT_EQ(c.step(c.text), c.text + c.offset) << '"' << c.text << '"';
}

TEST_F(Reader_Test, GetValueReadsTheLastThreeDigitsBeforeTheFirstComma) {
    struct Case {
        const char* text;
        int expected;
    };
    // For "1234" the value is cut to three digits after each step, so 123 * 10 + 4 = 1234 leaves
    // 234. A comma met before any digit gives the default, 7, as in ", 5".
    const Case cases[] = {
        {"", 7},          {"no digits", 7}, {", 5", 7},    {"timer=12", 12},
        {"x -3", 3},      {"0", 0},         {"1234", 234}, {"00000000000000000000000000000000000000255", 255},
        {"key 0, 45", 0}, {"a 1,2", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(Get_Value(c.text, 7), c.expected) << '"' << c.text << '"';
}

TEST_F(Reader_Test, ValuesAbove255AreFatalWithFileAndLine) {
    // "1256" leaves 256, the smallest value that is refused.
    for (const char* text : {"300", "1256", "9999999999999999999999999999999999999999"}) {
        Start_Fake_Machine();
        current_file = "menu.mnu";
        line_count = 3;
        EXPECT_EQ(Exit_Code_Of([&] { Get_Value(text, 0); }), exit_stop) << text;
        EXPECT_EQ(Report(), Fatal_Report("Illegal or Missing Value.", "menu.mnu", 3)) << text;
    }
}

TEST_F(Reader_Test, PaletteAndColourFollowTheMonitor) {
    struct Case {
        bool colour;
        bool is_palette;
        const char* text;
        std::uint8_t default_value;
        int expected;
    };
    // With "17,3", 17 << 4 is 0x110; joined with 3 and cut to a byte it gives 0x13. With ",14" the
    // background stays 7 from the default 0x70, giving 0x7E.
    const Case cases[] = {
        {true, true, "9", 5, 9},
        {true, true, "10", 5, 5},
        {true, true, "", 5, 5},
        {false, true, "3", 5, 5},
        {false, true, "300", 5, 5},  // not even read
        {true, false, "1, 14", 0x07, 0x1E},
        {true, false, "1", 0x07, 0x17},
        {true, false, ",14", 0x70, 0x7E},
        {true, false, "17,3", 0x00, 0x13},  // the background loses its high bits
        {true, false, "0,20", 0x00, 0x14},  // the foreground spills over
        {false, false, "1,14", 0x07, 0x07},
    };
    for (const Case& c : cases) {
        color_monitor = c.colour ? 1 : 0;
        int got = c.is_palette ? Get_Palette(c.text, c.default_value) : Get_Color(c.text, c.default_value);
        EXPECT_EQ(got, c.expected) << (c.colour ? "colour " : "mono ") << '"' << c.text << '"';
    }
}

TEST_F(Reader_Test, TextsAreEqualOnlyAsWholesWithLettersInAnyCase) {
    EXPECT_EQ(Equal_Ignoring_Case("Main", "mAIN"), 1);
    EXPECT_EQ(Equal_Ignoring_Case("Main ", "Main"), 0);
    EXPECT_EQ(Equal_Ignoring_Case("Mai", "Main"), 0);
    // These two differ only in the bit 0x20, which Compare ignores, so Compare would match them.
    EXPECT_EQ(Equal_Ignoring_Case("[", "{"), 0);  // only letters fold
    EXPECT_EQ(Equal_Ignoring_Case("", ""), 1);
}

}  // namespace
