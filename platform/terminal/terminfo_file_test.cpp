// Our own reader of compiled terminfo entries against libtinfo: over every
// entry installed on the machine, each capability the terminal device
// reads (every capability name in terminfo.cpp) has the same answer, the
// same entries are taken, and the directories are searched in the same
// order.
#include "platform/terminal/terminfo_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// term.h defines a macro for every capability; only the functions are used.
#include <term.h>
#undef lines
#undef columns

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal/terminfo.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

// setupterm: libtinfo does not free the description of a kind it refuses
// (a generic or hard-copy one), which the leak checker would report.
bool Libtinfo_Takes(const std::string& kind, int fd) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    int error = 0;
    const bool taken = setupterm(kind.c_str(), fd, &error) == 0;
#if defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    return taken;
}

namespace fs = std::filesystem;

// The capabilities the device fills parameters into.
const char* const formatted[] = {"cup", "hpa", "vpa", "cuf", "cub", "cud", "cuu", "setaf", "setab", nullptr};

// The parameters the device fills in: colours 0-15, or rows and columns
// (and counts) up to the largest screen's.
std::vector<std::pair<int, int>> Parameters_Tried(bool colour) {
    std::vector<std::pair<int, int>> tried;
    if (colour) {
        for (int number = 0; number < 16; ++number) tried.push_back({number, 0});
        return tried;
    }
    for (int first : {0, 1, 7, 8, 9, 10, 15, 16, 24, 99, 100, 254, 255})
        for (int second : {0, 1, 9, 10, 79, 80, 255}) tried.push_back({first, second});
    return tried;
}

enum Kind { FLAG, NUMBER, STRING };

bool Listed(const char* const* names, const std::string& name) {
    for (; *names; ++names)
        if (name == *names) return true;
    return false;
}

// Every quoted word of the device's terminfo code that names a capability.
std::map<std::string, Kind> Device_Capabilities() {
    std::ifstream source(VX_SOURCE_DIR "/platform/terminal/terminfo.cpp");
    std::stringstream text;
    text << source.rdbuf();
    std::map<std::string, Kind> names;
    const std::string code = text.str();
    const std::regex word("\"([a-z][a-z0-9]*)\"");
    for (auto match = std::sregex_iterator(code.begin(), code.end(), word); match != std::sregex_iterator(); ++match) {
        const std::string name = (*match)[1];
        if (Listed(strnames, name))
            names[name] = STRING;
        else if (Listed(numnames, name))
            names[name] = NUMBER;
        else if (Listed(boolnames, name))
            names[name] = FLAG;
    }
    return names;
}

// The environment of one test, given back at its end.
class Terminfo_File_Test : public ::testing::Test {
protected:
    fs::path home;
    std::map<std::string, std::optional<std::string>> saved;
    int fd = -1;

    void SetUp() override {
        char pattern[] = "/tmp/vxterminfoXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        for (const char* name : {"HOME", "TERMINFO", "TERMINFO_DIRS", "LINES", "COLUMNS", "CC"}) {
            const char* value = std::getenv(name);
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
            unsetenv(name);
        }
        setenv("HOME", home.c_str(), 1);
        // No terminal: the sizes are those of the entry (or libtinfo's 24 x 80).
        fd = open("/dev/null", O_RDWR | O_CLOEXEC);
    }

    void TearDown() override {
        if (fd >= 0) close(fd);
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        fs::remove_all(home);
    }

    // Differences between libtinfo and our reader on one kind, one a line.
    std::string Differences(const std::string& kind, const std::map<std::string, Kind>& names) {
        std::string found;
        const bool theirs = Libtinfo_Takes(kind, fd);
        Terminfo_Entry entry;
        const bool ours = Terminfo_Read_Entry(kind, &entry);
        if (theirs != ours) found += kind + ": libtinfo " + (theirs ? "takes" : "refuses") + " it\n";
        if (!theirs || !ours) {
            if (theirs) del_curterm(cur_term);
            return found;
        }
        int lines = 0, columns = 0;
        Terminfo_Screen_Size(entry, fd, &lines, &columns);
        std::map<std::string, std::string> formats;  // the capabilities with parameters, as we read them
        for (const auto& [name, kind_of] : names) {
            std::string a, b;
            if (kind_of == STRING) {
                const char* value = tigetstr(name.c_str());
                const char* own = Terminfo_Entry_String(entry, name.c_str());
                a = value && value != reinterpret_cast<char*>(-1) ? "\"" + std::string(value) + "\"" : "none";
                b = own ? "\"" + std::string(own) + "\"" : "none";
                if (own && Listed(formatted, name)) formats[name] = own;
            } else if (kind_of == NUMBER) {
                int value = tigetnum(name.c_str());
                int own = name == "lines" ? lines : name == "cols" ? columns : Terminfo_Entry_Number(entry, name.c_str());
                a = std::to_string(value < 0 ? -1 : value);
                b = std::to_string(own < 0 ? -1 : own);
            } else {
                a = tigetflag(name.c_str()) > 0 ? "yes" : "no";
                b = Terminfo_Entry_Flag(entry, name.c_str()) ? "yes" : "no";
            }
            if (a != b) found += kind + " " + name + ": libtinfo " + a + ", ours " + b + "\n";
        }
        // Every name the device reads is one the reader knows.
        if (entry.asked_unknown) found += kind + ": a capability unknown to the reader was asked for\n";
        del_curterm(cur_term);
        // Parameters are filled in as libtinfo fills them, with no
        // description loaded: every move to the places and by the counts
        // of the largest screen, every colour.
        for (const auto& [name, format] : formats) {
            const bool colour = name == "setaf" || name == "setab";
            for (const auto& [first, second] : Parameters_Tried(colour)) {
                const char* value = tiparm(format.c_str(), first, second);
                const std::string theirs = value ? value : "";
                const std::string ours = Terminfo_Format(format, first, second);
                if (theirs != ours) {
                    found += kind + " " + name + " " + std::to_string(first) + "," + std::to_string(second) +
                             ": libtinfo \"" + theirs + "\", ours \"" + ours + "\"\n";
                    break;
                }
            }
        }
        return found;
    }
};

TEST_F(Terminfo_File_Test, EveryInstalledEntryReadsAsLibtinfoReadsIt) {
    const std::map<std::string, Kind> names = Device_Capabilities();
    // The device's names are found at all: cup, colors and am at least.
    ASSERT_EQ(names.count("cup"), 1u);
    ASSERT_EQ(names.count("colors"), 1u);
    ASSERT_EQ(names.count("am"), 1u);
    std::set<std::string> kinds;
    for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(directory, error); !error && it != fs::recursive_directory_iterator();
             it.increment(error))
            if (it->is_regular_file() || it->is_symlink()) kinds.insert(it->path().filename().string());
    }
    ASSERT_GT(kinds.size(), 100u) << "the terminfo database is not installed";
    std::string differences;
    int wide = 0;
    for (const std::string& kind : kinds) {
        differences += Differences(kind, names);
        Terminfo_Entry entry;
        if (Terminfo_Read_Entry(kind, &entry) && entry.wide_numbers) ++wide;
    }
    EXPECT_EQ(differences, "");
    EXPECT_GT(wide, 0) << "no entry of the 32-bit number format was compared";
}

TEST_F(Terminfo_File_Test, ANameTheReaderDoesNotKnowHasTheEntryTakenThroughLibtinfo) {
    Terminfo_Entry entry;
    ASSERT_TRUE(Terminfo_Read_Entry("xterm-256color", &entry));
    EXPECT_NE(Terminfo_Entry_String(entry, "cup"), nullptr);
    EXPECT_FALSE(entry.asked_unknown);
    // mc5p (printing a count of bytes) is a standard capability the device
    // does not read; RGB an extended one.
    EXPECT_EQ(Terminfo_Entry_String(entry, "mc5p"), nullptr);
    EXPECT_TRUE(entry.asked_unknown);
    Terminfo_Entry other;
    ASSERT_TRUE(Terminfo_Read_Entry("xterm-direct", &other));
    EXPECT_FALSE(Terminfo_Entry_Flag(other, "RGB"));
    EXPECT_TRUE(other.asked_unknown);
}

// A copy of an installed entry under a name of the test's own, in a
// directory of the test.
void Place(const fs::path& directory, const std::string& from_kind, const std::string& as) {
    for (const char* system : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
        fs::path source = fs::path(system) / from_kind.substr(0, 1) / from_kind;
        if (!fs::exists(source)) continue;
        fs::create_directories(directory / as.substr(0, 1));
        fs::copy_file(source, directory / as.substr(0, 1) / as, fs::copy_options::overwrite_existing);
        return;
    }
    FAIL() << from_kind << " is not installed";
}

TEST_F(Terminfo_File_Test, TheDirectoriesAreSearchedInLibtinfosOrder) {
    // Each place holds another terminal under the same name; the colours
    // (and the cursor address) tell which one was read.
    const fs::path terminfo = home / "terminfo", dir_one = home / "one", dir_two = home / "two";
    const std::string name = "vxprobe";
    struct Case {
        const char* what;
        bool in_terminfo, in_home, in_one, in_two;
        bool set_terminfo;
        const char* dirs;  // TERMINFO_DIRS, with the two directories' places
    };
    const Case cases[] = {
        {"TERMINFO first", true, true, true, true, true, "ONE:TWO"},
        {"then ~/.terminfo", false, true, true, true, true, "ONE:TWO"},
        {"then TERMINFO_DIRS in order", false, false, true, true, true, "ONE:TWO"},
        {"the second of TERMINFO_DIRS", false, false, false, true, true, "ONE:TWO"},
        {"TERMINFO unset", true, false, false, true, false, "TWO"},
        {"none of them: not found", false, false, false, false, true, "ONE::TWO"},
    };
    const std::map<std::string, Kind> names = Device_Capabilities();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(terminfo);
        fs::remove_all(home / ".terminfo");
        fs::remove_all(dir_one);
        fs::remove_all(dir_two);
        if (c.in_terminfo) Place(terminfo, "xterm-256color", name);
        if (c.in_home) Place(home / ".terminfo", "vt100", name);
        if (c.in_one) Place(dir_one, "linux", name);
        if (c.in_two) Place(dir_two, "xterm-direct", name);
        if (c.set_terminfo)
            setenv("TERMINFO", terminfo.c_str(), 1);
        else
            unsetenv("TERMINFO");
        std::string dirs = c.dirs;
        dirs = std::regex_replace(dirs, std::regex("ONE"), dir_one.string());
        dirs = std::regex_replace(dirs, std::regex("TWO"), dir_two.string());
        setenv("TERMINFO_DIRS", dirs.c_str(), 1);
        EXPECT_EQ(Differences(name, names), "");
    }
}

// A FIFO in the place of an entry is passed over, never opened to wait:
// the entry is read from the next place that holds a file.
TEST_F(Terminfo_File_Test, AFifoInThePlaceOfAnEntryIsPassedOver) {
    const fs::path terminfo = home / "terminfo";
    const std::string name = "vxprobe";
    fs::remove_all(terminfo);
    fs::remove_all(home / ".terminfo");
    fs::create_directories(terminfo / "v");
    ASSERT_EQ(mkfifo((terminfo / "v" / name).c_str(), 0600), 0);
    Place(home / ".terminfo", "vt100", name);
    setenv("TERMINFO", terminfo.c_str(), 1);
    unsetenv("TERMINFO_DIRS");
    Terminfo_Entry entry;
    ASSERT_TRUE(Terminfo_Read_Entry(name, &entry));
    EXPECT_EQ(Terminfo_Entry_Number(entry, "colors"), -1) << "the vt100 of ~/.terminfo has no colours";
    fs::remove_all(home / ".terminfo");
    EXPECT_FALSE(Terminfo_Read_Entry(name, &entry));
}

}  // namespace
