// "#space", "#floppy", "#logout" and "#reboot" in item lines. Owned by
// exec/machine.cpp.
#pragma once

#include <cstdint>

std::uint32_t Disk_Space_Check(std::uint8_t drive);
void Get_Disk_Space(char* line);
void Find_Floppy(char* line);
void Logout();
[[noreturn]] void Reboot();
