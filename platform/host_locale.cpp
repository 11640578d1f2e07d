// Whether the host's text is UTF-8, without reading the locale's files
// where the environment already says so.
#include "platform/host_locale.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

namespace {

// The variables the C library takes the character set from, first first.
constexpr const char* ctype_variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};

// The locale LC_CTYPE would be set from: the first variable set and not
// empty, as setlocale takes them.
const char* Named_Ctype_Locale() {
    for (const char* variable : ctype_variables) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return nullptr;
}

// language[_territory].codeset[@modifier], the codeset as the C library
// compares it: letters and digits alone, in either case ("UTF-8", "utf8").
bool Names_Utf8(const char* name) {
    const char* codeset = std::strchr(name, '.');
    if (!codeset) return false;
    constexpr char utf8[] = "utf8";
    std::size_t matched = 0;
    for (const char* at = codeset + 1; *at && *at != '@'; ++at) {
        char letter = *at;
        if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
        bool counts = (letter >= 'a' && letter <= 'z') || (letter >= '0' && letter <= '9');
        if (!counts) continue;
        if (matched >= sizeof utf8 - 1 || letter != utf8[matched]) return false;
        ++matched;
    }
    return matched == sizeof utf8 - 1;
}

}  // namespace

bool Host_Locale_Utf8() {
    const char* named = Named_Ctype_Locale();
    if (named && Names_Utf8(named)) return true;
    return std::setlocale(LC_CTYPE, "") && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
}
