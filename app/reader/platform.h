#pragma once
// What the console program needs from the system it runs on; one source
// file per system implements it.
#include <cstdio>
#include <memory>
#include <string>

#include "interfaces/listening_line.h"
#include "interfaces/serial_line.h"

// Opens PORT ("COMn" or a device path) at `baudRate`; none, with the reason
// and what to do in `problem`, when it does not open.
std::unique_ptr<SerialLine> OpenLine(const std::string& port, int baudRate, std::string& problem);
// Opens the serial PORT for listening alone: the device is opened for reading, and nothing can be sent.
std::unique_ptr<ListeningLine> OpenListeningLine(const std::string& port, int baudRate, std::string& problem);

// Makes Ctrl+C and a termination request set StopRequested instead of ending
// the program mid-line.
void WatchForStopSignals();
bool StopRequested();

bool IsTerminal(std::FILE* stream);
// True when standard error is systemd's journal stream, the one that
// JOURNAL_STREAM names (a child's redirected standard error is not).
bool StderrIsJournal();
// Prepares the process before anything else: the standard streams take
// UTF-8 bytes exactly as written, the arguments are UTF-8 (on Windows they
// are taken again from the UTF-16 command line), and the serial line library
// has what it needs.
void StartUp(int& argc, char**& argv);
