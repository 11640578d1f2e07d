// The parts of the machine that a POSIX host answers for itself: the clock,
// disks as directories, diskette drives, and the local login as the
// workstation's network connection.
#include "platform/posix.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/device.h"

namespace {

// The directory that stands for a drive: 0 is the current directory,
// 1 to 26 the letters A to Z through VXDRIVE_A .. VXDRIVE_Z (C: is / unless
// set otherwise). Empty when the drive does not exist.
std::string Drive_Directory(std::uint8_t drive) {
    if (drive == 0) return ".";
    if (drive > 26) return "";
    char name[] = "VXDRIVE_A";
    name[8] = static_cast<char>('A' + drive - 1);
    const char* directory = std::getenv(name);
    if (directory) return directory;
    if (drive == 3) return "/";
    return "";
}

}  // namespace

bool Posix_Free_Space(std::uint8_t drive, std::uint64_t* free_bytes) {
    std::string directory = Drive_Directory(drive);
    if (directory.empty()) return false;
    struct statvfs info {};
    if (statvfs(directory.c_str(), &info) != 0) return false;
    *free_bytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    return true;
}

std::uint8_t Posix_Equipment_Byte() {
    // Diskette drives are the drives A: and B: that have a directory set.
    int drives = 0;
    if (std::getenv("VXDRIVE_B"))
        drives = 2;
    else if (std::getenv("VXDRIVE_A"))
        drives = 1;
    if (drives == 0) return 0;
    return static_cast<std::uint8_t>(1 | ((drives - 1) << 6));
}

void Posix_Clock(Clock_Reading* now) {
    std::time_t seconds = std::time(nullptr);
    std::tm local {};
    localtime_r(&seconds, &local);
    now->hour = static_cast<std::uint8_t>(local.tm_hour);
    now->minute = static_cast<std::uint8_t>(local.tm_min);
    now->day_of_week = static_cast<std::uint8_t>(local.tm_wday);
    now->month = static_cast<std::uint8_t>(local.tm_mon + 1);
    now->day = static_cast<std::uint8_t>(local.tm_mday);
}

void Posix_Connections(std::vector<Net_Connection>* connections) {
    connections->clear();
    const char* net = std::getenv("VXNET");
    if (net && std::string(net) == "none") return;
    Net_Connection connection;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0) return;
    for (char* c = host; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 32);
    connection.server = host;
    struct passwd* account = getpwuid(geteuid());
    if (!account) return;
    connection.user = account->pw_name;
    int count = 64;
    std::vector<gid_t> ids(static_cast<std::size_t>(count));
    if (getgrouplist(account->pw_name, account->pw_gid, ids.data(), &count) < 0) {
        ids.resize(static_cast<std::size_t>(count));
        getgrouplist(account->pw_name, account->pw_gid, ids.data(), &count);
    }
    ids.resize(static_cast<std::size_t>(count));
    for (gid_t id : ids)
        if (struct group* entry = getgrgid(id)) connection.groups.emplace_back(entry->gr_name);
    connections->push_back(connection);
}

int Posix_Open_Regular(const char* name, struct stat* info) {
    // Without O_NONBLOCK a FIFO would block here before anything could see
    // that it is one. The flag stays: reads of a regular file never wait
    // for data, so it changes nothing there.
    int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}
