#include "app/reader/publish_config.h"

#include <CLI/CLI.hpp>

#include "link/messages.h"

void AddPublishOptions(CLI::App& command, PublishOptions& options) {
    command.add_option("--interval", options.intervalSeconds, Say(Message::HelpInterval))->check(CLI::PositiveNumber);
    command.add_option("--mqtt", options.mqtt, Say(Message::HelpMqtt));
    command.add_option("--mqtt-ca", options.mqttCa, Say(Message::HelpMqttCa));
    command.add_option("--mqtt-password-file", options.mqttPasswordFile, Say(Message::HelpMqttPasswordFile));
    command.add_option("--discovery-prefix", options.discoveryPrefix, Say(Message::HelpDiscoveryPrefix));
    command.add_option("--prometheus", options.prometheus, Say(Message::HelpPrometheus));
    command.add_option("--influx", options.influx, Say(Message::HelpInflux));
    command.set_config("--config", "", Say(Message::HelpConfig));
    // A key the program does not know (a password, say) is a mistake to report, not to skip.
    command.allow_config_extras(CLI::config_extras_mode::error);
}
