/*
 * Connects window controls and the serial port to the handlers an event table lists, with one Qt
 * connection per entry. Each entry's kind picks the signal and the type the control is looked up
 * as. The slot calls RunEvent with the entry and the host, adding the int or the received bytes
 * when the signal carries them. Every connection has `context` as its receiver, so it ends when
 * `context` is destroyed.
 */
#include "app/qt/event_table.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <cstdint>
#include <span>

#include "app/qt/qt_serial_port.h"
#include "app/qt/qt_window.h"
#include "app/qt/register_list.h"

namespace {

// The port is a component of its own, not one of the window's controls.
QtSerialPort& PortNamed(QtSerialPort& port, std::string_view name) {
    if (name != control::kSerialPort) {
        // An entry that names anything other than the serial port stops the program, since qFatal
        // aborts.
        qFatal("the event table binds a port event to %.*s", static_cast<int>(name.size()), name.data());
    }
    return port;
}

void Bind(const EventBinding& entry, QtWindow& window, QtSerialPort& port, Host& host, QObject& context) {
    const auto run = [&host, &entry] { RunEvent(entry, host); };
    const auto runWith = [&host, &entry](int value) { RunEvent(entry, host, value); };
    const auto runWithBytes = [&host, &entry](const QByteArray& bytes) {
        RunEvent(
            entry, host,
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())));
    };
    switch (entry.kind) {
        case EventKind::Click:
            // The control is fetched as a button and then tested for being a check box, which
            // decides between the toggled and clicked signals.
            if (auto* box = qobject_cast<QCheckBox*>(&window.Control<QAbstractButton>(entry.control))) {
                // Any toggle: mouse, Space or accessibility; SetChecked is quiet.
                QObject::connect(box, &QAbstractButton::toggled, &context, run);
            } else {
                QObject::connect(&window.Control<QAbstractButton>(entry.control), &QAbstractButton::clicked, &context,
                                 run);
            }
            return;
        case EventKind::TextEdited:
            QObject::connect(&window.Control<QLineEdit>(entry.control), &QLineEdit::textEdited, &context, run);
            return;
        case EventKind::Tick:
            QObject::connect(&window.Control<QTimer>(entry.control), &QTimer::timeout, &context, run);
            return;
        case EventKind::EditBegin:
            // The int that editBegun and editEnded carry is passed on to the handler.
            QObject::connect(&window.Control<RegisterListView>(entry.control), &RegisterListView::editBegun, &context,
                             runWith);
            return;
        case EventKind::EditEnd:
            QObject::connect(&window.Control<RegisterListView>(entry.control), &RegisterListView::editEnded, &context,
                             runWith);
            return;
        case EventKind::CurrentItemChanged:
            QObject::connect(&window.Control<RegisterListView>(entry.control), &RegisterListView::currentItemChanged,
                             &context, run);
            return;
        case EventKind::Focus:
            QObject::connect(&window.Control<RegisterListView>(entry.control), &RegisterListView::focused, &context,
                             run);
            return;
        case EventKind::ByteReceived:
            QObject::connect(&PortNamed(port, entry.control), &QtSerialPort::bytesReceived, &context, runWithBytes);
            return;
        case EventKind::DeviceLost:
            QObject::connect(&PortNamed(port, entry.control), &QtSerialPort::deviceLost, &context, run);
            return;
    }
}

}  // namespace

void BindEvents(QtWindow& window, QtSerialPort& port, Host& host, QObject& context,
                std::span<const EventBinding> table) {
    for (const EventBinding& entry : table) Bind(entry, window, port, host, context);
}
