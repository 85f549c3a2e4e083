#pragma once
// What a listener knows of each meter it hears: the registers last heard, and the reading each answered read
// makes of them. Only the registers a read carried are shown; those whose value the format register 0002H sets
// wait until a 0002H of that meter has been heard.
#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>

#include "control/listening/traffic_framing.h"
#include "registers/reply_decoding.h"

struct HeardMeter {
    std::array<std::optional<std::uint16_t>, kRegisterCount> registers;  // none: never heard
};

// By slave address.
using HeardMeters = std::map<int, HeardMeter>;

struct HeardReading {
    int address = 0;
    DecodedReply reply;                    // the rows of `shown` are decoded; the others mean nothing
    std::bitset<kRegisterCount> shown;     // carried by the read, with a value to show
    std::bitset<kRegisterCount> withheld;  // carried, but waiting for the meter's format register
};

// Puts the registers a read carried into its meter's image and decodes them with the map's rows 0-49, which must
// outlive the reading.
HeardReading TakeHeardRead(HeardMeters& meters, const HeardRead& read, const RegisterMap& map);
