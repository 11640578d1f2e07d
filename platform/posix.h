// POSIX services shared by the devices and the machine: disks, diskette
// drives, the clock, the local login and opening regular files. Owned by
// platform/posix.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device.h"

struct stat;

// Storage a start never touches, placed after the globals every start
// writes so that those share fewer pages: the large-data section, which
// the compiler knows as storage without contents on x86-64 alone.
#if defined(__x86_64__) && defined(__GNUC__)
#define VX_SELDOM_TOUCHED [[gnu::section(".lbss")]]
#else
#define VX_SELDOM_TOUCHED
#endif

bool Posix_Free_Space(std::uint8_t drive, std::uint64_t* free_bytes);
std::uint8_t Posix_Equipment_Byte();
void Posix_Clock(Clock_Reading* now);
// The local login as the workstation's one connection (VXNET=none: none).
void Posix_Connections(std::vector<Net_Connection>* connections);
// Opens a regular file for reading (blocking, as usual) and fills in its
// status; -1 when it does not open or is anything else, such as a FIFO or
// a device, which would block the opening or never end.
int Posix_Open_Regular(const char* name, struct stat* info);
