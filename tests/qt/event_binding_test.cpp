// Every entry of the event table is bound in the Qt front-end: raising each
// event runs that entry's handler, once, and no other.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/qt/event_table.h"
#include "app/qt/qt_serial_port.h"
#include "app/qt/qt_window.h"
#include "app/qt/register_list.h"
#include "tests/contracts/recording_events.h"
#include "tests/fakes/fake_settings_store.h"

namespace {

// One value serves both as the row that list edit events carry and as the byte a received-byte
// event carries, so Noted(i, kValue) gives the expected note for every value-carrying kind.
constexpr int kValue = 171;  // the row or the byte that value events carry

class EventBindingTest : public testing::Test {
protected:
    // Binds every entry of kNotingEventTable; a handler running shows up as a new entry in
    // store.writes. The members are built before this body runs, store ahead of port and host,
    // which take it.
    EventBindingTest() { BindEvents(window, port, host, context, kNotingEventTable); }

    // Raises each kind the way it arrives in the running program: a button click, a typed key
    // (QLineEdit emits textEdited only for user edits), the list view's own signals, or the port's
    // signals.
    void Raise(const EventBinding& entry) {
        switch (entry.kind) {
            case EventKind::Click:
                return window.Control<QAbstractButton>(entry.control).click();
            case EventKind::TextEdited:
                return QTest::keyClick(&window.Control<QLineEdit>(entry.control), Qt::Key_5);
            case EventKind::Tick: {
                const size_t before = store.writes.size();
                // A 1 ms period makes the timer fire soon. The wait ends at the first new write or
                // after 2 s, and the period is set back to 0 before returning, so several ticks
                // can land in between.
                window.SetTimerPeriod(entry.control, 1);
                (void)QTest::qWaitFor([&] { return store.writes.size() > before; }, 2000);  // checked by the caller
                return window.SetTimerPeriod(entry.control, 0);
            }
            case EventKind::EditBegin:
                return emit List(entry).editBegun(kValue);
            case EventKind::EditEnd:
                return emit List(entry).editEnded(kValue);
            case EventKind::CurrentItemChanged:
                return emit List(entry).currentItemChanged();
            case EventKind::Focus:
                return emit List(entry).focused();
            case EventKind::ByteReceived:
                return emit port.bytesReceived(QByteArray(1, static_cast<char>(kValue)));
            case EventKind::DeviceLost:
                return emit port.deviceLost();
        }
    }

    RegisterListView& List(const EventBinding& entry) { return window.Control<RegisterListView>(entry.control); }

    QtWindow window;
    FakeSettingsStore store;
    QtSerialPort port{store};
    Host host{ProgramState{}, window, port, store};
    QObject context;
};

// Every write made while an entry's event is raised must carry that entry's own note, which holds
// its index and, for value kinds, kValue, so a handler bound to another entry writes a different
// note.
TEST_F(EventBindingTest, EachEventRunsItsOwnEntryOnly) {
    for (size_t i = 0; i < kNotingEventTable.size(); ++i) {
        const EventBinding& entry = kNotingEventTable[i];
        SCOPED_TRACE(std::string(entry.control) + " event " + std::to_string(static_cast<int>(entry.kind)));
        const size_t before = store.writes.size();
        Raise(entry);
        const std::string expected = CarriesValue(entry.kind) ? Noted(i, kValue) : Noted(i);
        ASSERT_GT(store.writes.size(), before) << "not bound";
        for (size_t w = before; w < store.writes.size(); ++w) EXPECT_EQ(store.writes[w].second, expected);
        // Ticks skip the once-only check because the timer can fire more than once before Raise
        // sets its period back.
        if (entry.kind != EventKind::Tick) {
            EXPECT_EQ(store.writes.size(), before + 1) << "bound more than once";
        }
    }
}

}  // namespace
