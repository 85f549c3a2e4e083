/*
 * Checks the event binding table against the window layout and the handlers' shapes. Each entry
 * must name a control in WindowControls whose kind raises the entry's event. It must set exactly
 * one of a plain or a value handler, matching CarriesValue, and a bytes handler only for
 * ByteReceived, with each control and event pair bound once. Every push button, check box and
 * timer in the layout must also have a Click or Tick binding. A ByteReceived binding is run
 * through RunEvent with a single byte and with a byte sequence.
 */
#include "control/event_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "app/window_layout.h"
#include "tests/fakes/test_host.h"

namespace {

// The control kinds that raise each event kind.
bool Raises(ControlKind control, EventKind event) {
    // An event kind with no case here falls through to the false below, so any table entry of that
    // kind fails the Raises check.
    switch (event) {
        case EventKind::Click:
            return control == ControlKind::PushButton || control == ControlKind::CheckBox;
        case EventKind::TextEdited:
            return control == ControlKind::EditBox;
        case EventKind::Tick:
            return control == ControlKind::Timer;
        case EventKind::EditBegin:
        case EventKind::EditEnd:
        case EventKind::CurrentItemChanged:
        case EventKind::Focus:
            return control == ControlKind::ListView;
        case EventKind::ByteReceived:
        case EventKind::DeviceLost:
            return control == ControlKind::SerialPort;
    }
    return false;
}

TEST(EventTable, EveryEntryNamesAControlThatRaisesItsEventAndOneHandlerOfItsShape) {
    // Keyed by control name and event kind; emplace gives false in .second for a pair already
    // present, which the last check reports as bound twice.
    std::set<std::pair<std::string_view, EventKind>> seen;
    for (const EventBinding& entry : kEventTable) {
        SCOPED_TRACE(std::string(entry.control));
        const ControlLayout* layout = nullptr;
        for (const ControlLayout& control : WindowControls()) {
            // A later match overwrites an earlier one, so if two layout entries shared a name the
            // last would be the one checked.
            if (control.name == entry.control) layout = &control;
        }
        ASSERT_NE(layout, nullptr) << "not in the layout";
        EXPECT_TRUE(Raises(layout->kind, entry.kind));
        EXPECT_EQ(entry.withValue != nullptr, CarriesValue(entry.kind));
        // Comparing the two null tests with EXPECT_NE asks for exactly one of withValue and plain
        // to be set.
        EXPECT_NE(entry.withValue != nullptr, entry.plain != nullptr);
        EXPECT_EQ(entry.withBytes != nullptr, entry.kind == EventKind::ByteReceived);
        EXPECT_TRUE(seen.emplace(entry.control, entry.kind).second) << "bound twice";
    }
}

// Every control that raises a click is bound: a button that does nothing is a missing line.
TEST(EventTable, EveryButtonAndTimerRunsAHandler) {
    for (const ControlLayout& control : WindowControls()) {
        if (control.kind == ControlKind::PushButton || control.kind == ControlKind::CheckBox) {
            EXPECT_NE(FindEvent(kEventTable, control.name, EventKind::Click), nullptr) << control.name;
        }
        if (control.kind == ControlKind::Timer) {
            EXPECT_NE(FindEvent(kEventTable, control.name, EventKind::Tick), nullptr) << control.name;
        }
    }
}

TEST(EventTable, RunEventHandsTheValueToHandlersThatTakeOne) {
    TestHost t;
    OnConnectClicked(t.host);
    const EventBinding* byte = FindEvent(kEventTable, control::kSerialPort, EventKind::ByteReceived);
    ASSERT_NE(byte, nullptr);
    // A single byte and a Bytes value both go through RunEvent, and the collector appends them:
    // after 0xAB and then {0xCD, 0xEF} it holds three bytes in arrival order.
    RunEvent(*byte, t.host, 0xAB);
    EXPECT_EQ(t.host.session.collector.bytes, Bytes{0xAB});
    RunEvent(*byte, t.host, Bytes{0xCD, 0xEF});
    EXPECT_EQ(t.host.session.collector.bytes, (Bytes{0xAB, 0xCD, 0xEF}));
    // FindEvent gives null for a pair the table lacks: the lamp has no Click binding, and the
    // serial port raises no Click.
    EXPECT_EQ(FindEvent(kEventTable, control::kLamp, EventKind::Click), nullptr);
    EXPECT_EQ(FindEvent(kEventTable, control::kSerialPort, EventKind::Click), nullptr);
}

}  // namespace
