#pragma once
// A reading as the publisher sends it anywhere: which meter it came from,
// and its quantities as numbers keyed by what they measure. One table
// (kQuantities) names each quantity for Home Assistant, Prometheus and
// InfluxDB alike.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "registers/reply_decoding.h"

struct QuantityInfo {
    std::string_view key;          // in the state JSON, the discovery ids and InfluxDB fields
    int registerAddress;           // kComputedPower for voltage x current
    std::string_view name;         // what Home Assistant shows
    std::string_view deviceClass;  // Home Assistant's; "" for none
    std::string_view stateClass;
    std::string_view unit;    // as Home Assistant writes it
    std::string_view metric;  // Prometheus family, named for its base unit
    std::string_view metricHelp;
    bool counter;                  // the family is a counter, not a gauge
    std::string_view sensorLabel;  // the `sensor` label's value; "" for none
    std::string_view metricScale;  // to the base unit: percent to ratio "0.01", watt hours to joules "3600"
};

inline constexpr int kComputedPower = -1;

extern const std::span<const QuantityInfo> kQuantities;

// One quantity of a reading: its number as decimal text ("-35.39"), exact,
// as the decoder shows it.
struct Quantity {
    const QuantityInfo* info;
    std::string number;
};

struct PublishedReading {
    std::string meter;                 // MeterId
    int address = 1;                   // the meter's slave address
    std::string version;               // register 0031H as the decoder shows it
    std::vector<Quantity> quantities;  // in kQuantities order; those the reply has
};

// "1805-0f03-0400-a1": registers 0026H-0028H in hexadecimal and the slave
// address. The serial number is the meter's own, so the id stays the same
// across restarts, and the address keeps two meters apart whose serial numbers
// were never set.
std::string MeterId(const DecodedReply& reply, int address);

PublishedReading PublishedReadingOf(const DecodedReply& reply, int address);

// The product of two decimal texts, exact: "51.86" x "-35.39" = "-1835.3254".
// None when either is not a plain decimal number.
std::optional<std::string> ProductText(std::string_view a, std::string_view b);
