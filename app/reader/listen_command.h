#pragma once
// qavn_meter listen: hears a line that another master drives and logs what the meters answer it, without sending.
#include <CLI/CLI.hpp>
#include <string>

#include "link/baud_rates.h"

struct ListenCommand {
    CLI::App* command = nullptr;
    std::string port;
    int baudRate = kDefaultBaudRate;
    std::string idText;  // "": every meter heard
    std::string countText, durationText;
    CLI::Option* count = nullptr;
    CLI::Option* duration = nullptr;
    std::string format;
    std::string output;
    std::string split;
};

// Adds the command and its options to `app`; `listen` holds what they are given and must outlive the parse.
void AddListenCommand(CLI::App& app, ListenCommand& listen);
// Runs the parsed command; the exit status.
int RunListenCommand(const ListenCommand& listen);
