// The keys a kind of terminal sends, as its terminfo description names
// them: what the end-to-end tests type for that kind.
#pragma once

#include <string>

// The string capability (kcud1, kf1, ...) of the kind; "" when the kind
// or the capability is unknown.
std::string Terminfo_String(const std::string& kind, const char* capability);
