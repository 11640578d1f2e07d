// terminfo through libtinfo, apart from the harness: term.h defines a
// macro for every capability name.
#include "tests/e2e/terminfo_keys.h"

#include <term.h>
#include <unistd.h>

std::string Terminfo_String(const std::string& kind, const char* capability) {
    int error = 0;
    if (setupterm(kind.c_str(), STDOUT_FILENO, &error) != 0) return "";
    const char* value = tigetstr(capability);
    std::string text = value && value != reinterpret_cast<char*>(-1) ? value : "";
    del_curterm(cur_term);
    return text;
}
