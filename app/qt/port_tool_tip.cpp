#include "app/qt/port_tool_tip.h"

#include <QComboBox>
#include <QEvent>

#include "app/qt/port_devices.h"
#include "app/qt/text.h"
#include "link/number_texts.h"

namespace {

QString BoxToolTip(const QComboBox& box, const SettingsStore& store) {
    if (box.currentIndex() < 0) return ToQString(PortToolTip(std::nullopt, {}));
    const int portNumber = static_cast<int>(NumberOfText(ToUtf8(box.currentText())));
    return ToQString(PortToolTip(portNumber, DeviceForPort(portNumber, store, PresentSerialDevices())));
}

class HoverRefresh : public QObject {
public:
    HoverRefresh(QComboBox& box, const SettingsStore& store) : QObject(&box), box_(box), store_(store) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ToolTip) box_.setToolTip(BoxToolTip(box_, store_));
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
                     [&portNumberBox, &store] { portNumberBox.setToolTip(BoxToolTip(portNumberBox, store)); });
    portNumberBox.setToolTip(BoxToolTip(portNumberBox, store));
}
