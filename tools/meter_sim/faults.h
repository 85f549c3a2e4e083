#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "options.h"

enum class Fault { exception, foreign, bad_crc, short_reply, extra, silent, gaps, stall, unsolicited };

// The faults that hit the n-th reply to a read request (n counts from 1),
// in the order they are applied.
std::vector<Fault> faults_for_reply(const FaultEvery& every, unsigned long n);

bool has_fault(const std::vector<Fault>& faults, Fault f);

// "ok", or the fault names joined by "+", e.g. "bad-crc+extra".
std::string describe_faults(const std::vector<Fault>& faults);

// The address a foreign reply comes from: the next one, 247 wrapping to 1.
int foreign_address(int address);

// Damages a complete reply frame for foreign, bad-crc, short, extra and
// silent. The other faults are not about the bytes: exception picks a
// different reply, gaps, stall and unsolicited decide how it is written.
void damage_reply(std::vector<std::uint8_t>& reply, const std::vector<Fault>& faults, int address);

// The same for a Modbus TCP reply, which has no checksum: bad-crc changes
// its transaction identifier instead, and foreign its unit identifier.
void damage_mbap_reply(std::vector<std::uint8_t>& reply, const std::vector<Fault>& faults, int address);
