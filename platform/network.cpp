// The network client: the five calls of the client library over the
// connections the device gives the machine, the local login looked up
// only when a script first asks.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/machine_state.h"
#include "platform/platform.h"
#include "platform/posix.h"

std::vector<Net_Connection> machine_connections;
bool machine_logged_out = false;

// The local login waits to be looked up until the network client is used:
// most scripts never ask who is logged in.
bool local_login_pending = false;

namespace {

constexpr std::uint16_t nw_no_connection = 0x880F;
constexpr std::uint16_t nw_invalid_connection = 0x8801;
constexpr std::uint16_t nw_no_such_member = 0x89EA;

void Look_Up_Local_Login() {
    if (!local_login_pending) return;
    local_login_pending = false;
    Posix_Connections(&machine_connections);
}

const Net_Connection* Connection(std::uint16_t handle) {
    Look_Up_Local_Login();
    if (machine_logged_out || handle == 0 || handle > machine_connections.size()) return nullptr;
    return &machine_connections[handle - 1];
}

// A login or group name of the host as the program sees it: converted
// when it converts without loss, else the host's bytes, so that two names
// differing in a character the code page lacks never match.
std::string Program_Name(const std::string& host) {
    std::string text;
    if (machine_host_utf8 && Program_Entry(host.data(), host.size(), &text)) return text;
    return host;
}

bool Same_Letters(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return i == a.size() && b[i] == 0;
}

}  // namespace

std::uint16_t NWCallsInit(void*, void*) { return 0; }

std::uint16_t NWGetDefaultConnectionID(std::uint16_t* connection_handle) {
    Look_Up_Local_Login();
    if (machine_logged_out || machine_connections.empty()) return nw_no_connection;
    *connection_handle = 1;
    return 0;
}

std::uint16_t NWGetConnectionHandle(const char* server_name, std::uint16_t, std::uint16_t* connection_handle,
                                    void*) {
    Look_Up_Local_Login();
    if (machine_logged_out || !server_name) return nw_no_connection;
    for (std::size_t i = 0; i < machine_connections.size(); ++i)
        if (machine_connections[i].server == server_name) {
            *connection_handle = static_cast<std::uint16_t>(i + 1);
            return 0;
        }
    return nw_no_connection;
}

std::uint16_t NWGetConnectionNumber(std::uint16_t connection_handle, std::uint16_t* connection_number) {
    if (!Connection(connection_handle)) return nw_invalid_connection;
    *connection_number = connection_handle;
    return 0;
}

std::uint16_t NWGetConnectionInformation(std::uint16_t connection_handle, std::uint16_t connection_number,
                                         char* object_name, std::uint16_t* object_type, std::uint32_t* object_id,
                                         std::uint8_t* login_time) {
    const Net_Connection* connection = Connection(connection_handle);
    if (!connection || connection_number != connection_handle) return nw_invalid_connection;
    std::snprintf(object_name, nw_object_name_room, "%s", Program_Name(connection->user).c_str());
    if (object_type) *object_type = nw_user_object;
    if (object_id) *object_id = connection_handle;
    if (login_time) std::memset(login_time, 0, nw_login_time_room);
    return 0;
}

std::uint16_t NWIsObjectInSet(std::uint16_t connection_handle, const char* object_name, std::uint16_t object_type,
                              const char* property_name, const char* member_name, std::uint16_t member_type) {
    const Net_Connection* connection = Connection(connection_handle);
    if (!connection || !object_name || !property_name || !member_name) return nw_invalid_connection;
    if (object_type != nw_user_object || member_type != nw_group_object ||
        std::strcmp(property_name, nw_groups_property) != 0)
        return nw_no_such_member;
    if (!Same_Letters(Program_Name(connection->user), object_name)) return nw_no_such_member;
    for (const std::string& group : connection->groups)
        if (Program_Name(group) == member_name) return 0;
    return nw_no_such_member;
}

void Machine_Use_Local_Login() { local_login_pending = true; }
