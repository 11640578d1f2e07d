// The user-name and group-membership tests against the network client.
#include "net/identity.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/device.h"
#include "platform/platform.h"
#include "tests/support/fixture.h"

namespace {

class Identity_Test : public Vorlix_Test {
protected:
    void SetUp() override {
        Vorlix_Test::SetUp();
        // The first connection is the default one.
        machine_connections = {{"HOST", "alice", {"staff", "Admins", "a/b"}}, {"SRV2", "bob", {"ops"}}};
    }

    static int Ask(bool group, const char* argument) {
        char copy[140];
        std::snprintf(copy, sizeof copy, "%s", argument);
        return group ? IsMember(copy) : UserName(copy);
    }
};

TEST_F(Identity_Test, TestsAskTheDefaultOrTheNamedServer) {
    struct Case {
        bool group;
        const char* argument;
        int expected;
    };
    const Case cases[] = {
        {false, "alice", 1},    {false, "ALICE", 1},  // the name in other letter case still matches
        {false, "bob", 0},                            // the default connection is alice's
        {false, "srv2/Bob", 1}, {false, "host/alice", 1}, {false, "nowhere/alice", 0},
        {false, "", 0},         {true, "staff", 1},       {true, "Admins", 1},
        {true, "admins", 0},  // the group is passed exactly as written
        {true, "ops", 0},       {true, "Srv2/ops", 1},    {true, "nowhere/staff", 0},
        {true, "host/a/b", 1},  // further "/" belong to the group name
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ask(c.group, c.argument), c.expected)
            << (c.group ? "IsMember " : "UserName ") << c.argument;
}

TEST_F(Identity_Test, ServerNameIsEndedAndUpperCasedInPlace) {
    char argument[] = "srv2/ops";
    EXPECT_EQ(IsMember(argument), 1);
    EXPECT_STREQ(argument, "SRV2");
    EXPECT_STREQ(argument + 5, "ops");
}

TEST_F(Identity_Test, WithoutAConnectionBothTestsGiveZero) {
    for (int state = 0; state < 2; ++state) {
        Start_Fake_Machine();
        if (state == 0) {
            machine_connections.clear();  // no client
        } else {
            machine_connections = {{"HOST", "alice", {"staff"}}};
            Platform_Network_Logout();
        }
        for (const char* argument : {"alice", "host/alice", "staff", "host/staff"}) {
            EXPECT_EQ(Ask(false, argument), 0) << state << " " << argument;
            EXPECT_EQ(Ask(true, argument), 0) << state << " " << argument;
        }
    }
}

}  // namespace
