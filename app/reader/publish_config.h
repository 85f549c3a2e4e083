#pragma once
// What `qavn_meter publish` is told: its command-line options, which a
// configuration file (--config, INI) may give under the same names, and what
// the environment and the password file add.
#include <optional>
#include <string>

namespace CLI {
class App;
}

struct PublishOptions {
    double intervalSeconds = 1;
    std::string intervalText;  // --interval as given, checked by the same rule as watch's
    std::string mqtt;          // mqtt://HOST[:PORT] or mqtts://HOST[:PORT]; "" for none
    std::string mqttCa;
    std::string mqttPasswordFile;
    std::string discoveryPrefix = "homeassistant";
    std::string prometheus;  // [HOST:]PORT; "" for none
    std::string influx;      // FILE, or "-" for standard output; "" for none
};

// Adds the publish options and --config to `command`.
void AddPublishOptions(CLI::App& command, PublishOptions& options);
