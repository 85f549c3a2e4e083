
/*
 * Drives the connection handlers through a TestHost whose fake port, window and settings store
 * record every effect. Each test calls the click, timer and delivery handlers in the order a user
 * and a device would. It then checks the port's opens, closes and sent frames, the lamp colour and
 * tooltip, the connect caption, timers and stored selections. The tests cover connect and
 * disconnect, the lamp gate that holds a read request back until the previous answer completes or
 * times out, the mode-switch and password commands in each lamp state, losing the device, and the
 * tooltip's wording and reply counter.
 */
#include "control/connection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interfaces/control_names.h"
#include "control/refresh_scheduling.h"
#include "tests/fakes/user_actions.h"
#include "tests/support/frames.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::Pair;

// The exact bytes the mode-switch button must send.
const Bytes kModeSwitch{'R', 'Q', 'M', 'B'};
// The password command is "pwd=" followed by the password box's text; the tests type 3851.
const Bytes kPassword3851{'p', 'w', 'd', '=', '3', '8', '5', '1'};

class ConnectionTest : public ::testing::Test {
protected:
    std::uint32_t Lamp() const { return t.window.Colour(control::kLamp); }
    std::string ConnectCaption() const { return t.window.Caption(control::kConnectButton); }
    // Ticks the box first, because the click handler acts on the box's state.
    void StartAutoRefresh() {
        t.window.SetChecked(control::kAutoRefreshBox, true);
        OnAutoRefreshClicked(t.host);
    }

    TestHost t;
    // These references are declared after t, so they are bound only once t exists.
    Host& host = t.host;
    FakeSerialPort& port = t.port;
    FakeWindow& window = t.window;
};

// --- connect and disconnect ---

TEST_F(ConnectionTest, ConnectThatOpensUsesTheChosenLineAndStoresBothSelections) {
    window.SetSelectedIndex(control::kPortNumber, 2);  // "3"
    window.SetSelectedIndex(control::kBaudRate, 6);    // "115200"
    window.SetSelectedIndex(control::kDeviceId, 4);    // "5"

    OnConnectClicked(host);

    EXPECT_EQ(port.portNumber, 3);
    EXPECT_EQ(port.baudRate, 115200);
    EXPECT_TRUE(port.isOpen);
    EXPECT_EQ(Lamp(), LampGreen);
    EXPECT_EQ(ConnectCaption(), kDisconnectCaption);
    // The store keeps list indices, not the shown values: device id "5" is stored as "4", and port
    // "3" as "2".
    EXPECT_THAT(t.store.writes,
                ElementsAre(Pair(std::string(kModbusIdPath), "4"), Pair(std::string(kModbusComPath), "2")));
    // Connecting sends nothing, and no post-edit timer is started.
    EXPECT_THAT(port.sent, IsEmpty());
    EXPECT_THAT(window.At(control::kPostEditTimer).periods, IsEmpty());
}

TEST_F(ConnectionTest, ConnectThatFailsShowsRedStoresNothingAndTheNextClickDisconnects) {
    port.opens = false;

    OnConnectClicked(host);
    EXPECT_EQ(Lamp(), LampRed);
    // Even a failed open turns the button to Disconnect, so the next click closes the line instead
    // of retrying.
    EXPECT_EQ(ConnectCaption(), kDisconnectCaption);
    EXPECT_THAT(t.store.writes, IsEmpty());

    OnConnectClicked(host);
    EXPECT_EQ(port.openCalls, 1);
    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_EQ(Lamp(), LampGray);
    EXPECT_EQ(ConnectCaption(), kConnectCaption);
    EXPECT_EQ(window.Period(control::kAutoRefreshTimer), 0);
    EXPECT_FALSE(window.Checked(control::kAutoRefreshBox));

    OnConnectClicked(host);
    EXPECT_EQ(port.openCalls, 2);
}

TEST_F(ConnectionTest, DisconnectClosesThePortAndTurnsAutoRefreshOff) {
    Connect(t);
    StartAutoRefresh();
    // Auto-refresh runs every 3000 ms until disconnect clears the timer and unchecks the box.
    ASSERT_EQ(window.Period(control::kAutoRefreshTimer), 3000);

    OnConnectClicked(host);

    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_FALSE(port.isOpen);
    EXPECT_EQ(Lamp(), LampGray);
    EXPECT_EQ(ConnectCaption(), kConnectCaption);
    EXPECT_EQ(window.Period(control::kAutoRefreshTimer), 0);
    EXPECT_FALSE(window.Checked(control::kAutoRefreshBox));
    EXPECT_THAT(window.At(control::kPostEditTimer).periods, IsEmpty());
    EXPECT_EQ(t.store.writes.size(), 2u);  // only the connect stored anything
}

TEST_F(ConnectionTest, PortAndBaudRateChangedWhileConnectedApplyAtTheNextConnect) {
    Connect(t);
    window.SetSelectedIndex(control::kPortNumber, 6);  // "7"
    window.SetSelectedIndex(control::kBaudRate, 0);    // "2400"
    // Port 1 at 9600 bit/s is what Connect(t) opened; the new choices are read only when the line
    // is next opened.
    EXPECT_EQ(port.portNumber, 1);
    EXPECT_EQ(port.baudRate, 9600);

    OnConnectClicked(host);
    OnConnectClicked(host);

    EXPECT_EQ(port.portNumber, 7);
    EXPECT_EQ(port.baudRate, 2400);
}

// --- the lamp gate on read requests ---

TEST_F(ConnectionTest, SecondReadWithNoByteInBetweenIsHeldBack) {
    Connect(t);

    SendReadRequest(host);
    SendReadRequest(host);

    EXPECT_THAT(port.sent, ElementsAre(kReadRequestAddress1));
    // The lamp turns red as soon as a request is out, and stays red while the second request is
    // held back.
    EXPECT_EQ(Lamp(), LampRed);
}

TEST_F(ConnectionTest, AWholeReplyLetsTheNextOneGo) {
    Connect(t);

    SendReadRequest(host);
    Deliver(host, ReadReply(Registers{}));
    SendReadRequest(host);

    EXPECT_THAT(port.sent, ElementsAre(kReadRequestAddress1, kReadRequestAddress1));
    EXPECT_EQ(Lamp(), LampRed);
}

TEST_F(ConnectionTest, AReplyThatBeganHoldsTheNextOneBackUntilTheLineFallsSilent) {
    Connect(t);

    SendReadRequest(host);
    // One byte of an answer turns the lamp green, yet the gate stays shut until the line has been
    // silent for kDefaultByteTimeoutMs.
    Deliver(host, {0x01});
    EXPECT_EQ(Lamp(), LampGreen);
    SendReadRequest(host);
    EXPECT_THAT(port.sent, ElementsAre(kReadRequestAddress1));

    const TimePoint silent = host.now() + std::chrono::milliseconds(kDefaultByteTimeoutMs);
    // Moves the host clock forward by replacing now(), so the timeout handler sees the silence as
    // elapsed.
    host.now = [silent] { return silent; };
    OnResponseTimeout(host);
    SendReadRequest(host);
    EXPECT_THAT(port.sent, ElementsAre(kReadRequestAddress1, kReadRequestAddress1));
    // Sending the next request drops the unfinished frame and counts it once.
    EXPECT_EQ(t.host.session.rejectedReplies, 1) << "the reply that never completed";
}

TEST_F(ConnectionTest, ReadWhileDisconnectedSendsNothingButStartsAFreshFrame) {
    // Bytes arrive before any connection. The read must discard them and clear the edit hold even
    // though nothing is sent.
    Deliver(host, {5, 6});
    t.program().editHoldsReplies = true;

    SendReadRequest(host);

    EXPECT_THAT(port.sent, IsEmpty());
    EXPECT_TRUE(t.host.session.collector.bytes.empty());
    EXPECT_FALSE(t.program().editHoldsReplies);
    EXPECT_EQ(Lamp(), LampRed);
}

// A click or tick while the answer is coming in would cut it off and lose the reading.
TEST_F(ConnectionTest, ReadDuringAReplyWaitsForTheReplyToComplete) {
    Connect(t);
    SendReadRequest(host);
    const Bytes reply = ReadReply(Registers{});
    Deliver(host, Bytes(reply.begin(), reply.begin() + 40));
    ASSERT_EQ(t.host.session.collector.bytes.size(), 40u);

    SendReadRequest(host);
    EXPECT_THAT(port.sent, ElementsAre(kReadRequestAddress1));
    EXPECT_EQ(t.host.session.collector.bytes.size(), 40u);

    Deliver(host, Bytes(reply.begin() + 40, reply.end()));
    // The completed reply fills the table, and the 40 held bytes were not counted as rejected.
    EXPECT_EQ(window.rows.size(), 50u);
    EXPECT_EQ(t.host.session.rejectedReplies, 0);
}

TEST_F(ConnectionTest, ReadRequestGoesToTheChosenDeviceIdWithoutStoringIt) {
    Connect(t);
    window.SetSelectedIndex(control::kDeviceId, 1);  // "2"

    SendReadRequest(host);

    // Device id index 1 addresses device 2 in the request; the store still holds only the two
    // writes from connecting.
    EXPECT_THAT(port.sent, ElementsAre(kReadRequestAddress2));
    EXPECT_EQ(t.store.writes.size(), 2u);
}

// --- the two text commands, in each state of the lamp ---

struct LampSituation {
    const char* name;
    // Brings a fresh host into one lamp state. green says whether the lamp is green once it gets
    // there.
    std::function<void(TestHost&)> reach;
    bool green;
};

const std::vector<LampSituation>& LampSituations() {
    // Built once and shared; each test applies every situation to its own new TestHost.
    static const std::vector<LampSituation> situations{
        {"ready after connecting", [](TestHost& t) { Connect(t); }, true},
        {"ready after a reply",
         [](TestHost& t) {
             Connect(t);
             ReadTable(t, Registers{});
         },
         true},
        {"waiting for an answer",
         [](TestHost& t) {
             Connect(t);
             SendReadRequest(t.host);
         },
         false},
        {"port failed to open",
         [](TestHost& t) {
             t.port.opens = false;
             OnConnectClicked(t.host);
         },
         false},
        {"disconnected",
         [](TestHost& t) {
             Connect(t);
             OnConnectClicked(t.host);
         },
         false},
        {"never connected", [](TestHost&) {}, false},
    };
    return situations;
}

TEST(TextCommands, ModeSwitchGoesOutOnlyOnAGreenLampAndAwaitsNoFrame) {
    for (const LampSituation& situation : LampSituations()) {
        SCOPED_TRACE(situation.name);
        TestHost t;
        situation.reach(t);
        t.port.sent.clear();
        // Set beforehand, to show that the mode switch leaves the edit hold untouched.
        t.program().editHoldsReplies = true;

        OnModeSwitchClicked(t.host);

        EXPECT_EQ(t.port.sent, situation.green ? std::vector<Bytes>{kModeSwitch} : std::vector<Bytes>{});
        EXPECT_TRUE(t.program().editHoldsReplies);
        // Text commands set up no frame to wait for, yet the lamp turns red in every situation.
        EXPECT_FALSE(t.host.session.collector.awaited);
        EXPECT_EQ(t.window.Colour(control::kLamp), LampRed);
    }
}

TEST(TextCommands, PasswordAlwaysGoesOutAndTheReadFollowsOnlyOnAGreenLamp) {
    for (const LampSituation& situation : LampSituations()) {
        SCOPED_TRACE(situation.name);
        TestHost t;
        situation.reach(t);
        t.port.isOpen = true;  // a closed port drops what it is given; keep it open to see what the handler sends
        t.port.sent.clear();
        t.window.SetContent(control::kPasswordBox, "3851");

        OnSendPasswordClicked(t.host);

        const std::vector<Bytes> expected = situation.green ? std::vector<Bytes>{kPassword3851, kReadRequestAddress1}
                                                            : std::vector<Bytes>{kPassword3851};
        EXPECT_EQ(t.port.sent, expected);
        EXPECT_EQ(t.window.Colour(control::kLamp), LampRed);
    }
}

// --- losing the device ---

TEST_F(ConnectionTest, LosingTheDeviceDisconnectsAndSaysWhichWasLost) {
    window.SetSelectedIndex(control::kPortNumber, 2);  // COM3
    Connect(t);
    StartAutoRefresh();

    OnDeviceLost(host);

    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_FALSE(port.isOpen);
    EXPECT_EQ(Lamp(), LampGray);
    EXPECT_EQ(ConnectCaption(), kConnectCaption);
    EXPECT_EQ(window.Period(control::kAutoRefreshTimer), 0);
    EXPECT_FALSE(window.Checked(control::kAutoRefreshBox));
    // The fake device for COM3 is /dev/fake3, and the default rate is 9600 bit/s.
    EXPECT_THAT(t.program().lineProblem, HasSubstr("Lost the line COM3 (/dev/fake3) at 9600 bit/s"));

    // The next click connects again, and the loss is history.
    OnConnectClicked(host);
    EXPECT_EQ(port.openCalls, 2);
    EXPECT_EQ(Lamp(), LampGreen);
    // After a loss the button is back to Connect, and a successful connect clears the recorded
    // problem.
    EXPECT_EQ(t.program().lineProblem, "");
}

TEST_F(ConnectionTest, DeviceLostWithNoConnectionChangesNothing) {
    Connect(t);
    // Disconnects first, so the loss arrives with no open line and must not close or report
    // anything.
    OnConnectClicked(host);

    OnDeviceLost(host);

    EXPECT_EQ(port.openCalls, 1);
    EXPECT_EQ(port.closeCalls, 1);
    EXPECT_EQ(ConnectCaption(), kConnectCaption);
    EXPECT_EQ(Lamp(), LampGray);
    EXPECT_EQ(t.program().lineProblem, "");
}

// --- the lamp's tooltip ---

struct ToolTipCase {
    const char* name;
    std::function<void(TestHost&)> reach;
    // Substrings the tooltip must contain, and one it must not.
    std::vector<std::string> says;
    std::string neverSays;
};

TEST(LampToolTip, SaysTheStateInPlainWords) {
    const std::string permission = "permission denied; add your user to the dialout group";
    const std::vector<ToolTipCase> cases{
        {"at start", [](TestHost&) {}, {"Not connected."}, "Connected to"},
        {"connected",
         [](TestHost& t) { Connect(t); },
         {"Connected to COM3 (/dev/fake3) at 9600 bit/s; ready."},
         "Not connected"},
        {"request out",
         [](TestHost& t) {
             Connect(t);
             SendReadRequest(t.host);
         },
         {"Connected to COM3 (/dev/fake3) at 9600 bit/s; waiting for the meter's answer"},
         "ready"},
        {"answer begun",
         [](TestHost& t) {
             Connect(t);
             SendReadRequest(t.host);
             Deliver(t.host, {0x01});
         },
         {"Connected to COM3 (/dev/fake3) at 9600 bit/s; ready."},
         "waiting"},
        {"mode switch sent",
         [](TestHost& t) {
             Connect(t);
             OnModeSwitchClicked(t.host);
         },
         {"waiting for the meter's answer"},
         "ready"},
        {"failed open",
         [&](TestHost& t) {
             t.port.opens = false;
             t.port.openError = permission;
             OnConnectClicked(t.host);
         },
         {"Could not open COM3 (/dev/fake3): " + permission},
         "Not connected"},
        {"disconnected after a failed open",
         [&](TestHost& t) {
             t.port.opens = false;
             OnConnectClicked(t.host);
             OnConnectClicked(t.host);
         },
         {"Not connected."},
         "Connected to"},
        {"disconnected",
         [](TestHost& t) {
             Connect(t);
             OnConnectClicked(t.host);
         },
         {"Not connected."},
         "Connected to"},
        {"device lost",
         [](TestHost& t) {
             Connect(t);
             OnDeviceLost(t.host);
         },
         {"Not connected.", "Lost the line COM3 (/dev/fake3) at 9600 bit/s"},
         "Connected to"},
    };
    for (const ToolTipCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost t;
        // Every case uses COM3, matching the expected texts.
        t.window.SetSelectedIndex(control::kPortNumber, 2);
        c.reach(t);
        const std::string toolTip = t.window.At(control::kLamp).toolTip;
        for (const std::string& words : c.says) EXPECT_THAT(toolTip, HasSubstr(words));
        EXPECT_THAT(toolTip, Not(HasSubstr(c.neverSays)));
        // Every case also reports a zero counter, since no replies were rejected.
        EXPECT_THAT(toolTip, HasSubstr("Damaged or incomplete replies ignored since connecting: 0"));
    }
}

TEST(LampToolTip, CountsIgnoredRepliesUntilTheNextConnect) {
    TestHost t;
    Connect(t);
    // Sets the counter directly. It survives a disconnect and is reset only when the next connect
    // succeeds.
    t.host.session.rejectedReplies = 3;

    SendReadRequest(t.host);
    EXPECT_THAT(t.window.At(control::kLamp).toolTip,
                HasSubstr("Damaged or incomplete replies ignored since connecting: 3"));

    OnConnectClicked(t.host);
    EXPECT_THAT(t.window.At(control::kLamp).toolTip,
                HasSubstr("Damaged or incomplete replies ignored since connecting: 3"));

    OnConnectClicked(t.host);
    EXPECT_EQ(t.host.session.rejectedReplies, 0);
    EXPECT_THAT(t.window.At(control::kLamp).toolTip,
                HasSubstr("Damaged or incomplete replies ignored since connecting: 0"));
}

TEST(LampToolTip, AnUnfinishedReplyDroppedByTheNextRequestIsCounted) {
    TestHost t;
    Connect(t);
    SendReadRequest(t.host);
    Deliver(t.host, kIllegalAddressException);  // never completes a frame
    OnResponseTimeout(t.host);
    SendReadRequest(t.host);
    // The dropped frame counts once. A second request with nothing received in between adds
    // nothing.
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
    SendReadRequest(t.host);  // nothing came in between: nothing more to count
    EXPECT_EQ(t.host.session.rejectedReplies, 1);
}

TEST(LampToolTip, LeavesOutADeviceNameThatOnlyRepeatsThePort) {
    TestHost t;
    t.window.SetSelectedIndex(control::kPortNumber, 2);
    // A device path that only repeats the port name is left out of the tooltip's brackets.
    t.port.device = "\\\\.\\COM3";
    Connect(t);
    EXPECT_THAT(t.window.At(control::kLamp).toolTip, HasSubstr("Connected to COM3 at 9600 bit/s; ready."));
    t.window.SetSelectedIndex(control::kPortNumber, 12);
    t.port.device = "\\\\.\\COM13";
    // Disconnects and reconnects, so the new port is used.
    OnConnectClicked(t.host);
    OnConnectClicked(t.host);
    EXPECT_THAT(t.window.At(control::kLamp).toolTip, HasSubstr("Connected to COM13 at 9600 bit/s; ready."));
}

TEST(LampToolTip, NamesTheLineInUseEvenAfterTheListsChange) {
    TestHost t;
    t.window.SetSelectedIndex(control::kPortNumber, 2);
    Connect(t);
    t.window.SetSelectedIndex(control::kPortNumber, 7);
    t.window.SetSelectedIndex(control::kBaudRate, 6);
    SendReadRequest(t.host);
    // Changing the lists after connecting does not change the named line. The tooltip, redrawn on
    // the next request, still describes the open one.
    EXPECT_THAT(t.window.At(control::kLamp).toolTip, HasSubstr("COM3 (/dev/fake3) at 9600 bit/s"));
}

}  // namespace
