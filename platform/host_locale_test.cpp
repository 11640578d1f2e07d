// Whether the host is UTF-8: the first of LC_ALL, LC_CTYPE and LANG that is
// set decides, and a UTF-8 name leaves the C library's locale untouched.
#include "platform/host_locale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

struct Environment_Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
    bool locale_left;  // setlocale not called: LC_CTYPE stays "C"
};

void Set_Or_Unset(const char* name, const char* value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// The three variables and the C library's LC_CTYPE as a test found them.
struct Saved_Environment {
    const char* names[3] = {"LC_ALL", "LC_CTYPE", "LANG"};
    std::optional<std::string> values[3];
    std::string locale = std::setlocale(LC_CTYPE, nullptr);
    Saved_Environment() {
        for (int i = 0; i < 3; ++i)
            if (const char* value = std::getenv(names[i])) values[i] = value;
    }
    ~Saved_Environment() {
        for (int i = 0; i < 3; ++i) Set_Or_Unset(names[i], values[i] ? values[i]->c_str() : nullptr);
        std::setlocale(LC_CTYPE, locale.c_str());
    }
};

TEST(Host_Locale, TheFirstVariableSetDecidesAndAUtf8NameSkipsTheLocale) {
    const Environment_Case cases[] = {
        {nullptr, nullptr, "C.UTF-8", true, true},
        {nullptr, nullptr, "C.utf8", true, true},
        {nullptr, nullptr, "xx_YY.Utf-8@modifier", true, true},
        {"C.UTF-8", "C", "C", true, true},
        {nullptr, "C.UTF-8", "C", true, true},
        {"", "", "C.UTF-8", true, true},  // empty counts as unset
        {"C", nullptr, "C.UTF-8", false, false},
        {nullptr, "POSIX", "C.UTF-8", false, false},
        {nullptr, nullptr, "C", false, false},
        {nullptr, nullptr, "C.UTF-16", false, false},
        {nullptr, nullptr, "C.UTF-8x", false, false},
        {nullptr, nullptr, "C.UTF", false, false},
        {nullptr, nullptr, nullptr, false, false},
    };
    Saved_Environment saved;
    for (const Environment_Case& c : cases) {
        std::setlocale(LC_CTYPE, "C");
        Set_Or_Unset("LC_ALL", c.lc_all);
        Set_Or_Unset("LC_CTYPE", c.lc_ctype);
        Set_Or_Unset("LANG", c.lang);
        std::string name = std::string(c.lc_all ? c.lc_all : "-") + " " + (c.lc_ctype ? c.lc_ctype : "-") + " " +
                           (c.lang ? c.lang : "-");
        EXPECT_EQ(Host_Locale_Utf8(), c.utf8) << name;
        if (c.locale_left) {
            EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C") << name;
        }
    }
}

TEST(Host_Locale, AnyOtherNameSetsTheLocaleFromTheEnvironment) {
    // The answer is the character set of the locale set from the
    // environment, not of the one the C library had before.
    Saved_Environment saved;
    unsetenv("LC_ALL");
    unsetenv("LANG");
    setenv("LC_CTYPE", "C", 1);
    std::setlocale(LC_CTYPE, "C.UTF-8");
    EXPECT_FALSE(Host_Locale_Utf8());
    EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "C");
}

}  // namespace
