#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

// A meter_sim child process with its standard output and error piped back.
struct SimProcess {
    pid_t pid = -1;
    int out_fd = -1;
    int err_fd = -1;
    std::string out_text;  // what it printed so far
    std::string err_text;
};

// Starts meter_sim with the given arguments.
SimProcess spawn_sim(const std::vector<std::string>& args);

// Waits until standard output holds a full line; false after timeout_ms.
bool wait_for_ready_line(SimProcess& sim, int timeout_ms);

// Waits until the log on standard error contains text.
bool wait_for_log(SimProcess& sim, const std::string& text, int timeout_ms);

// Waits for the process to end (after a signal, or by itself) and returns
// its wait status, or -1 if it is still running after timeout_ms.
int wait_for_exit(SimProcess& sim, int timeout_ms);

// Sends sig if it is still running, waits for it and closes the pipes.
int stop_sim(SimProcess& sim, int sig, int timeout_ms);
