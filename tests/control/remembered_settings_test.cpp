/*
 * Checks which settings are restored when the window starts and which are saved during a run.
 * Restore reads stored list indexes for the device ID and the port, falls back to index 0 for
 * anything unusable, and never writes. The stored byte timeout sets how long a reply that stops
 * mid-frame is waited for. Saves happen only on a successful connect and on a write of the meter's
 * address. Failures to read or save the store are reported in the lamp's tooltip without stopping
 * the connection.
 */
#include "control/remembered_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "interfaces/control_names.h"
#include "tests/fakes/user_actions.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;

// Builds the (path, text) pair the fake store records for each save.
std::pair<std::string, std::string> Stored(std::string_view path, const char* text) {
    return {std::string(path), text};
}

// --- restoring at start ---

struct RestoreCase {
    const char* name;
    std::optional<std::string> id;   // Modbus_id, if stored
    std::optional<std::string> com;  // Modbus_com, if stored
    // The expected selection in the device-ID list.
    int idIndex;
    // The expected selection in the port list.
    int comIndex;
};

TEST(RestoreSettings, SelectsTheStoredIndexesAndTheFirstItemForAnythingElse) {
    // Valid device-ID indexes are 0 to 49 and port indexes 0 to 19, so "50" and "20" fall back to
    // 0. Blanks and leading zeros are accepted, so " 3 " gives 3 and "007" gives 7.
    const std::vector<RestoreCase> cases{
        {"nothing stored", std::nullopt, std::nullopt, 0, 0},
        {"COM5, address 7", "6", "4", 6, 4},
        {"last items", "49", "19", 49, 19},
        {"one past the last items", "50", "20", 0, 0},
        {"negative", "-1", "-1", 0, 0},
        {"far out of range", "99", "99999999999999999999", 0, 0},
        {"not numbers", "abc", "4.0", 0, 0},
        {"empty texts", "", "", 0, 0},
        {"blanks and leading zeros", " 3 ", "007", 3, 7},
        {"only one stored", std::nullopt, "4", 0, 4},
    };
    for (const RestoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each case, so no case sees another's store or selections.
        TestHost t(/*created=*/false);
        if (c.id) t.store.values[std::string(kModbusIdPath)] = *c.id;
        if (c.com) t.store.values[std::string(kModbusComPath)] = *c.com;
        // Something else selected beforehand, so that index 0 has to be chosen.
        t.window.SetSelectedIndex(control::kDeviceId, 9);
        t.window.SetSelectedIndex(control::kPortNumber, 9);

        RestoreSettings(t.host);

        EXPECT_EQ(t.window.SelectedIndex(control::kDeviceId), c.idIndex);
        EXPECT_EQ(t.window.SelectedIndex(control::kPortNumber), c.comIndex);
        // The baud rate is always 9600, whatever is stored.
        EXPECT_EQ(t.window.CurrentText(control::kBaudRate), "9600");
        EXPECT_THAT(t.store.writes, IsEmpty());
    }
}

// A person sets the byte timeout in the settings; the window takes it for
// every line it connects, never below the frame gap, and stores nothing.
TEST(RestoreSettings, TheStoredByteTimeoutEndsAReplyThatStopsMidFrame) {
    const struct {
        const char* name;
        std::optional<std::string> stored;
        int baudIndex;  // into 2400 ... 115200
        // How long after the first byte the reply should end.
        Micros silence;
        bool said;  // the lamp's tooltip says the stored value is not used
    } cases[] = {
        {"nothing stored", std::nullopt, 2, Micros{50'000}, false},
        {"200 ms", "200", 2, Micros{200'000}, false},
        {"the longest", "1000", 6, Micros{1'000'000}, false},
        {"2 ms at 115200 bit/s", "2", 6, Micros{2000}, false},
        {"2 ms at 9600 bit/s: the frame gap", "2", 2, Micros{3643}, false},
        {"too short", "1", 2, Micros{50'000}, true},
        {"too long", "1001", 2, Micros{50'000}, true},
        {"not whole", "20.5", 2, Micros{50'000}, true},
        {"not a number", "fifty", 2, Micros{50'000}, true},
        {"empty", "", 2, Micros{50'000}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestHost t(/*created=*/false);
        if (c.stored) t.store.values[std::string(kByteTimeoutPath)] = *c.stored;
        OnWindowCreated(t.host);
        // The frame gap depends on the baud rate, so it is chosen before connecting.
        t.window.SetSelectedIndex(control::kBaudRate, c.baudIndex);
        const TimePoint start = t.host.now();
        // The clock is frozen at the start, so the only time that passes is what the test sets.
        t.host.now = [start] { return start; };
        Connect(t);
        SendReadRequest(t.host);
        // One byte starts a reply that never completes.
        Deliver(t.host, {0x01});  // the reply's first byte, and no more

        t.host.now = [&] { return start + c.silence - Micros{1}; };
        // One microsecond before the byte timeout the reply is still awaited, so nothing is
        // rejected.
        OnResponseTimeout(t.host);
        EXPECT_EQ(t.host.session.rejectedReplies, 0) << "ended before the byte timeout";
        t.host.now = [&] { return start + c.silence; };
        // At exactly the byte timeout the partial reply ends and is counted as one rejection.
        OnResponseTimeout(t.host);
        EXPECT_EQ(t.host.session.rejectedReplies, 1) << "not ended by the byte timeout";

        // The tooltip names the setting only when a stored value was refused. Any refused value
        // falls back to 50 ms.
        EXPECT_EQ(t.window.At(control::kLamp).toolTip.find("ByteTimeoutMs") != std::string::npos, c.said)
            << t.window.At(control::kLamp).toolTip;
        // The byte timeout is read, never written.
        for (const auto& [path, text] : t.store.writes) EXPECT_NE(path, kByteTimeoutPath);
    }
}

// --- what is stored, and when ---

TEST(RememberedSettings, OnlyASuccessfulConnectOrAnAddressWriteStoresAnything) {
    TestHost t;
    // Choosing from the lists stores nothing by itself.
    t.window.SetSelectedIndex(control::kPortNumber, 4);
    t.window.SetSelectedIndex(control::kDeviceId, 6);
    EXPECT_THAT(t.store.writes, IsEmpty());

    // Opening fails, so neither click connects and nothing is saved.
    t.port.opens = false;
    OnConnectClicked(t.host);
    OnConnectClicked(t.host);
    EXPECT_THAT(t.store.writes, IsEmpty());

    Connect(t);
    OnConnectClicked(t.host);
    Connect(t);  // stored again although nothing changed
    // Each successful connect saves both settings, address before port, even if they are
    // unchanged.
    EXPECT_THAT(t.store.writes, ElementsAre(Stored(kModbusIdPath, "6"), Stored(kModbusComPath, "4"),
                                            Stored(kModbusIdPath, "6"), Stored(kModbusComPath, "4")));

    ReadTable(t, Registers{});
    t.store.writes.clear();
    // A write to any row other than 0 saves nothing.
    TypeTitle(t, 4, "100");
    OnListFocus(t.host);
    EXPECT_THAT(t.store.writes, IsEmpty());

    TypeTitle(t, 0, "9");
    OnListFocus(t.host);
    // Address 9 is stored as "8", one less, matching the list index.
    EXPECT_THAT(t.store.writes, ElementsAre(Stored(kModbusIdPath, "8")));
}

TEST(RememberedSettings, TheNextRunStartsWithWhatWasStoredLast) {
    FakeSettingsStore carriedOver;
    {
        TestHost t;
        t.window.SetSelectedIndex(control::kPortNumber, 4);  // COM5
        t.window.SetSelectedIndex(control::kBaudRate, 6);
        Connect(t);
        ReadTable(t, Registers{});
        TypeTitle(t, 0, "9");
        OnListFocus(t.host);
        // This change never reaches the store, because no connect follows it.
        t.window.SetSelectedIndex(control::kPortNumber, 11);  // changed, never connected
        // Only the stored values pass to the next run, as a new process would find them.
        carriedOver.values = t.store.values;
    }
    TestHost next(/*created=*/false);
    next.store.values = carriedOver.values;

    OnWindowCreated(next.host);

    // Port index 4 shows as "5", and the address 9 written to row 0 outlives the connect's save.
    EXPECT_EQ(next.window.CurrentText(control::kPortNumber), "5");
    EXPECT_EQ(next.window.CurrentText(control::kDeviceId), "9");
    // The baud rate picked in the first run is not carried over.
    EXPECT_EQ(next.window.CurrentText(control::kBaudRate), "9600");
}

}  // namespace

// --- a store that cannot be used ---

TEST(SettingsProblems, ASaveThatFailsIsSaidOnTheLampAndTheConnectionStands) {
    TestHost t;
    // Every save now fails with this message.
    t.store.writeProblem = "the folder /cfg is read-only; make it writable";
    Connect(t);
    // The failed save does not undo the connect; the lamp is green and the tooltip quotes the
    // problem.
    EXPECT_EQ(t.window.Colour(control::kLamp), LampGreen);
    EXPECT_THAT(t.window.At(control::kLamp).toolTip,
                ::testing::HasSubstr("not remembered: the folder /cfg is read-only; make it writable"));

    t.store.writeProblem.clear();
    OnConnectClicked(t.host);
    Connect(t);
    // Once a save succeeds again, the message is gone from the tooltip.
    EXPECT_THAT(t.window.At(control::kLamp).toolTip, ::testing::Not(::testing::HasSubstr("not remembered")));
}

TEST(SettingsProblems, ADamagedStoreIsSaidFromTheStart) {
    // Not yet created, so the damaged store is met at OnWindowCreated.
    TestHost t(false);
    t.store.readProblem = "line 2 of /cfg/QAVN_30517.ini is not a setting";
    OnWindowCreated(t.host);
    EXPECT_THAT(t.window.At(control::kLamp).toolTip, ::testing::HasSubstr("line 2 of /cfg/QAVN_30517.ini"));
    // With nothing readable, the port list falls back to its first item.
    EXPECT_EQ(t.window.SelectedIndex(control::kPortNumber), 0);
}
