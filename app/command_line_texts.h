#pragma once
// The command line's own words (Usage, OPTIONS, the help and version flags,
// what was wrong) in the user's language, for both programs.
#include <CLI/CLI.hpp>
#include <string>

#include "messages/messages.h"

// Before any option is added, so that every option and subcommand takes it.
inline void SpeakUsersLanguage(CLI::App& app, const std::string& version) {
    const auto formatter = app.get_formatter();
    formatter->label("Usage", Say(Message::UsageLabel));
    formatter->label("OPTIONS", Say(Message::OptionsLabel));
    formatter->label("SUBCOMMAND", Say(Message::SubcommandLabel));
    formatter->label("SUBCOMMANDS", Say(Message::SubcommandLabel));
    formatter->label("Positionals", Say(Message::PositionalsGroup));
    formatter->label("REQUIRED", Say(Message::RequiredLabel));
    formatter->label("Excludes", Say(Message::ExcludesLabel));
    app.option_defaults()->group(Say(Message::OptionsGroup));
    app.set_help_flag("-h,--help", Say(Message::HelpHelp));
    app.set_version_flag("--version", version, Say(Message::HelpVersion));
    app.failure_message([](const CLI::App*, const CLI::Error& error) {
        return Say(Message::CommandLineWrong, {{"problem", error.what()}}) + "\n";
    });
}

// A subcommand is listed under this group's title.
inline CLI::App* AddSubcommand(CLI::App& app, const std::string& name, Message description) {
    CLI::App* command = app.add_subcommand(name, Say(description));
    command->group(Say(Message::SubcommandsGroup));
    // Its help flag was made before it took the group of options from `app`.
    command->get_help_ptr()->group(Say(Message::OptionsGroup));
    return command;
}
