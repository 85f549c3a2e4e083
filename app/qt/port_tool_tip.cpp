/*
 * Keeps the COM box's tooltip current. It is set at once, again on each change of selection, and
 * again just before each tooltip shows. Each time, the selected number is resolved through
 * DeviceForPort against the devices present at that moment.
 */
#include "app/qt/port_tool_tip.h"

#include <QComboBox>
#include <QEvent>

#include "app/qt/port_devices.h"
#include "app/qt/text.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

QString PortToolTip(const QComboBox& box, const SettingsStore& store) {
    if (box.currentIndex() < 0) return ToQString(Say(Message::NoPortSelected));
    // The box's text is read as a number and "COM" is put back in front of it for the message.
    const int portNumber = static_cast<int>(NumberOfText(ToUtf8(box.currentText())));
    const std::string port = "COM" + DecimalText(portNumber);
    const PortDevice device = DeviceForPort(portNumber, store, PresentSerialDevices());
    if (device.path.empty())
        return ToQString(Say(Message::PortWithoutDevice, {{"port", port}, {"reason", device.problem}}));
    return ToQString(Say(Message::PortOpensDevice, {{"port", port}, {"device", device.path}}));
}

class HoverRefresh : public QObject {
public:
    // Parenting the filter to the box ties its lifetime to the box. The store is held by
    // reference, so it must outlive the box.
    HoverRefresh(QComboBox& box, const SettingsStore& store) : QObject(&box), box_(box), store_(store) {}

    bool eventFilter(QObject*, QEvent* event) override {
        // The tooltip text is set before the event goes on, so the tooltip shows the fresh text.
        if (event->type() == QEvent::ToolTip) box_.setToolTip(PortToolTip(box_, store_));
        return false;  // the box shows the tooltip as usual
    }

private:
    QComboBox& box_;
    const SettingsStore& store_;
};

}  // namespace

void KeepPortToolTip(QComboBox& portNumberBox, const SettingsStore& store) {
    portNumberBox.installEventFilter(new HoverRefresh(portNumberBox, store));
    QObject::connect(&portNumberBox, &QComboBox::currentIndexChanged, &portNumberBox,
                     [&portNumberBox, &store] { portNumberBox.setToolTip(PortToolTip(portNumberBox, store)); });
    portNumberBox.setToolTip(PortToolTip(portNumberBox, store));
}
