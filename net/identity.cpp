// The user-name and group-membership tests, asked of the network client.
// Any call that fails makes the test give 0; nothing is reported.
#include "net/identity.h"

#include <cstring>

#include "platform/platform.h"
#include "script/reader.h"

namespace {

struct Login {
    std::uint16_t connection;
    char object_name[nw_object_name_room];
    const char* name;  // the user or group name of the argument
};

void Upper_Case(char* text) {
    for (; *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 32);
}

// Splits "server/name" at its first "/" (the server then in upper case),
// and asks for the object logged in on that server's connection, or on
// the default one when no server is named.
bool Find_Login(char* argument, Login* login) {
    char* slash = std::strchr(argument, '/');
    std::uint16_t connection = 0;
    if (slash) {
        *slash = 0;
        Upper_Case(argument);
        if (NWGetConnectionHandle(argument, 0, &connection, nullptr) != 0) return false;
        login->name = slash + 1;
    } else {
        if (NWGetDefaultConnectionID(&connection) != 0) return false;
        login->name = argument;
    }
    std::uint16_t number = 0;
    if (NWGetConnectionNumber(connection, &number) != 0) return false;
    std::uint16_t object_type = 0;
    std::uint32_t object_id = 0;
    std::uint8_t login_time[nw_login_time_room];
    if (NWGetConnectionInformation(connection, number, login->object_name, &object_type, &object_id,
                                   login_time) != 0)
        return false;
    login->object_name[nw_object_name_room - 1] = 0;
    login->connection = connection;
    return true;
}

}  // namespace

std::uint16_t UserName(char* argument) {
    Login login{};
    if (!Find_Login(argument, &login)) return 0;
    return Equal_Ignoring_Case(login.object_name, login.name);
}

std::uint16_t IsMember(char* argument) {
    Login login{};
    if (!Find_Login(argument, &login)) return 0;
    std::uint16_t code = NWIsObjectInSet(login.connection, login.object_name, nw_user_object, nw_groups_property,
                                         login.name, nw_group_object);
    return code == 0 ? 1 : 0;
}
