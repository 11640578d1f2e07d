// "#space", "#floppy", "#logout" and "#reboot" in item lines. Owned by
// exec/machine.cpp.
#pragma once

#include <cstdint>

// The free bytes of a drive, 64 bits; false when it cannot be queried.
bool Disk_Space_Check(std::uint8_t drive, std::uint64_t* free_bytes);
void Get_Disk_Space(char* line);
void Find_Floppy(char* line);
void Logout();
[[noreturn]] void Reboot();
