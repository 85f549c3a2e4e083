#include "app/reader/publish_config.h"

#include <CLI/CLI.hpp>

#include "messages/messages.h"

namespace {

// An INI file whose keys are publish's options, with or without a [publish] section.
// Each takes one value as on the command line: the INI reader splits
// `id = 1,3,5-7` at its commas, and the parts are joined again.
class PublishConfigFile : public CLI::ConfigINI {
public:
    std::vector<CLI::ConfigItem> from_config(std::istream& input) const override {
        std::vector<CLI::ConfigItem> items = CLI::ConfigINI::from_config(input);
        for (CLI::ConfigItem& item : items) {
            if (item.parents.empty() || item.parents.front() != "publish")
                item.parents.insert(item.parents.begin(), "publish");
            if (item.inputs.size() > 1) item.inputs = {CLI::detail::join(item.inputs, ",")};
        }
        return items;
    }
};

}  // namespace
void AddPublishOptions(CLI::App& command, PublishOptions& options) {
    command.add_option("--interval", options.intervalText, Say(Message::HelpInterval));
    command.add_option("--mqtt", options.mqtt, Say(Message::HelpMqtt));
    command.add_option("--mqtt-ca", options.mqttCa, Say(Message::HelpMqttCa));
    command.add_option("--mqtt-password-file", options.mqttPasswordFile, Say(Message::HelpMqttPasswordFile));
    command.add_option("--discovery-prefix", options.discoveryPrefix, Say(Message::HelpDiscoveryPrefix));
    command.add_option("--prometheus", options.prometheus, Say(Message::HelpPrometheus));
    command.add_option("--influx", options.influx, Say(Message::HelpInflux));
    // Only the program's top level reads a configuration file: publish hands
    // --config up to it, and the file's keys come back to publish's options.
    CLI::App& program = *command.get_parent();
    command.fallthrough();
    program.set_config("--config", "", Say(Message::HelpConfig));
    program.config_formatter(std::make_shared<PublishConfigFile>());
    // A key the program does not know (a password, say) is a mistake to report, not to skip.
    program.allow_config_extras(CLI::config_extras_mode::error);
}
