#include "app/qt/event_table.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "interfaces/control_names.h"
#include "app/qt/qt_serial_port.h"
#include "app/qt/qt_window.h"
#include "app/qt/register_list.h"
#include "control/connection.h"
#include "control/refresh_scheduling.h"
#include "control/register_editing.h"
#include "control/response_framing.h"

void BindEvents(QtWindow& window, QtSerialPort& port, Host& host, QObject& context) {
    const auto run = [&host](void (*handler)(Host&)) { return [&host, handler] { handler(host); }; };
    const auto onClick = [&](std::string_view button, void (*handler)(Host&)) {
        QObject::connect(&window.Control<QAbstractButton>(button), &QAbstractButton::clicked, &context, run(handler));
    };
    const auto onTick = [&](std::string_view timer, void (*handler)(Host&)) {
        QObject::connect(&window.Control<QTimer>(timer), &QTimer::timeout, &context, run(handler));
    };

    onClick(control::kConnectButton, OnConnectClicked);
    onClick(control::kReadButton, SendReadRequest);
    onClick(control::kModeSwitchButton, OnModeSwitchClicked);
    onClick(control::kPasswordButton, OnSendPasswordClicked);
    onClick(control::kAutoRefreshBox, OnAutoRefreshClicked);  // clicked comes after the toggle
    QObject::connect(&window.Control<QLineEdit>(control::kIntervalBox), &QLineEdit::textEdited, &context,
                     run(OnIntervalChanged));
    onTick(control::kAutoRefreshTimer, OnAutoRefreshTimer);
    onTick(control::kPostEditTimer, OnPostEditTimer);
    onTick(control::kResponseTimer, OnResponseTimeout);
    onTick(control::kReconnectTimer, OnReconnectTimer);

    QObject::connect(&port, &QtSerialPort::byteReceived, &context, [&host](int value) { OnByteReceived(host, value); });
    QObject::connect(&port, &QtSerialPort::deviceLost, &context, run(OnDeviceLost));

    RegisterListView& list = window.RegisterList();
    QObject::connect(&list, &RegisterListView::editBegun, &context, [&host](int row) { OnEditBegin(host, row); });
    QObject::connect(&list, &RegisterListView::editEnded, &context, [&host](int row) { OnEditEnd(host, row); });
    QObject::connect(&list, &RegisterListView::currentItemChanged, &context, run(OnCurrentItemChanged));
    QObject::connect(&list, &RegisterListView::focused, &context, run(OnListFocus));
}
