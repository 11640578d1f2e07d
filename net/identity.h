// The network user-name and group-membership tests. Owned by
// net/identity.cpp. Both change their argument in place (the first "/"
// ends the server name).
#pragma once

#include <cstdint>

std::uint16_t UserName(char* argument);
std::uint16_t IsMember(char* argument);
