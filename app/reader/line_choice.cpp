/*
 * Checks a command's --port and --id: a network port makes the exchange network-paced, and the
 * parsed addresses become the line's meters.
 */
#include "app/reader/line_choice.h"

#include "control/meter_addresses.h"
#include "control/port_address.h"
#include "messages/messages.h"

bool ChooseLine(const std::string& idText, MeterCount allowed, LineOptions& line, std::string& problem) {
    if (IsNetworkPort(line.port)) {
        if (!ParsePortAddress(line.port, problem)) return false;
        line.exchange.pace = LinePace::Network;
    }
    const std::optional<std::vector<int>> meters = ParseMeterAddresses(idText, problem);
    if (!meters) return false;
    if (allowed == MeterCount::One && meters->size() > 1) {
        problem = Say(Message::WriteOneMeter);
        return false;
    }
    line.meters = *meters;
    // Only after the one-meter limit passes does the first address become the slave address.
    line.exchange.slaveAddress = meters->front();
    return true;
}
