/*
 * Sorts serial device paths into COM order and chooses the device a COM number opens. KeyOf splits
 * a path's last part into a stem and a trailing number, and InComOrder sorts by the resulting key.
 * PresentSerialDevices lists the ports Qt reports, in that order. DeviceForPort uses the settings
 * store's mapping first, and indexes the present list only when the store gives neither a path nor
 * a problem.
 */
#include "app/qt/port_devices.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <cctype>

#include "interfaces/settings_store.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

// How a device sorts: its group, its name without the trailing number, that
// number, then the whole path.
struct ComOrderKey {
    int group;  // 0 ttyUSB, 1 ttyACM, 2 others
    std::string stem;
    long long number;
    std::string path;

    // The defaulted comparison compares the fields in declaration order: group, stem, number,
    // path.
    auto operator<=>(const ComOrderKey&) const = default;
};

ComOrderKey KeyOf(const std::string& path) {
    const std::string name = path.substr(path.find_last_of('/') + 1);
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
    const std::string stem = name.substr(0, digits);
    // For example, "/dev/ttyUSB10" gives stem "ttyUSB" and number 10, so it sorts after ttyUSB2. A
    // name with no digits gets -1 and comes before the numbered names with its stem.
    const long long number = digits < name.size() ? NumberOfText(name.substr(digits)) : -1;
    const int group = stem == "ttyUSB" ? 0 : stem == "ttyACM" ? 1 : 2;
    return {group, stem, number, path};
}

}  // namespace

std::vector<std::string> InComOrder(std::vector<std::string> devices) {
    std::sort(devices.begin(), devices.end(),
              [](const std::string& a, const std::string& b) { return KeyOf(a) < KeyOf(b); });
    return devices;
}

std::vector<std::string> PresentSerialDevices() {
    std::vector<std::string> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        devices.push_back(info.systemLocation().toStdString());
    }
    return InComOrder(std::move(devices));
}

PortDevice DeviceForPort(int portNumber, const SettingsStore& store, const std::vector<std::string>& present) {
    PortDevice mapped = MappedPort(portNumber, store);
    // A store problem stops the fallback, so a damaged settings file never yields the n-th device.
    if (!mapped.path.empty() || !mapped.problem.empty()) return mapped;
    if (portNumber < 1 || portNumber > static_cast<int>(present.size())) {
        return {{}, Say(Message::NoDeviceForPort, {{"port", "COM" + DecimalText(portNumber)}})};
    }
    // COM numbers start at 1, so COM1 is present[0].
    return {present[static_cast<size_t>(portNumber - 1)], {}};
}
