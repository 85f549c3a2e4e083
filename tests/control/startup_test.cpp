/*
 * Checks startup. OnWindowCreated clears a pending edit, loads the 50-row register map and
 * restores the stored choices into the window, without touching the port, the store or the table.
 * InitGlobals resets the program state, and FreeGlobals empties the map.
 */
#include "control/startup.h"

#include <gtest/gtest.h>

#include "interfaces/control_names.h"
#include "tests/fakes/test_host.h"

TEST(Startup, WindowCreatedPreparesTheMapAndRestoresTheChoicesOnly) {
    TestHost t(false);
    t.program().edit = WritePending{.row = 3, .titleBefore = "1"};
    t.program().editHoldsReplies = true;
    // A stored value of 4 is expected to show as port 5 in the box.
    t.store.values[std::string(kModbusComPath)] = "4";
    OnWindowCreated(t.host);

    EXPECT_TRUE(t.window.visualStyles);
    EXPECT_FALSE(std::holds_alternative<WritePending>(t.program().edit));
    EXPECT_FALSE(t.program().editHoldsReplies);
    EXPECT_EQ(t.program().registerMap.size(), 50u);
    EXPECT_EQ(t.window.CurrentText(control::kPortNumber), "5");
    EXPECT_EQ(t.window.CurrentText(control::kDeviceId), "1");
    EXPECT_EQ(t.window.CurrentText(control::kBaudRate), "9600");

    // Nothing happens on the line or in the window until the user acts.
    EXPECT_EQ(t.port.openCalls, 0);
    EXPECT_TRUE(t.port.sent.empty());
    EXPECT_TRUE(t.store.writes.empty());
    EXPECT_TRUE(t.window.rows.empty());
    EXPECT_EQ(t.window.Colour(control::kLamp), 0u);
    EXPECT_EQ(t.window.Caption(control::kConnectButton), "联机");
    EXPECT_EQ(t.window.Period(control::kAutoRefreshTimer), 0);
    EXPECT_EQ(t.window.Period(control::kPostEditTimer), 0);
}

TEST(Startup, GlobalsStartEmptyAndAreReleasedAtTheEnd) {
    ProgramState program;
    program.lineProblem = "lost";
    program.edit = WriteSent{.row = 4, .value = 100};
    // Init clears the problem text and the edit even when they were set beforehand.
    InitGlobals(program);
    EXPECT_TRUE(program.lineProblem.empty());
    EXPECT_TRUE(std::holds_alternative<NoEdit>(program.edit));
    EXPECT_TRUE(program.registerMap.empty());
    program.registerMap = BuiltInRegisterMap();
    FreeGlobals(program);
    EXPECT_TRUE(program.registerMap.empty());
}
