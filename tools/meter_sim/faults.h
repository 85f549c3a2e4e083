#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "options.h"

enum class Fault { exception, bad_crc, short_reply, extra, silent, gaps };

// The faults that hit the n-th reply to a read request (n counts from 1),
// in the order they are applied.
std::vector<Fault> faults_for_reply(const FaultEvery& every, unsigned long n);

bool has_fault(const std::vector<Fault>& faults, Fault f);

// "ok", or the fault names joined by "+", e.g. "bad-crc+extra".
std::string describe_faults(const std::vector<Fault>& faults);

// Damages a complete reply frame for bad-crc, short, extra and silent. The
// exception and gaps faults are not about the bytes: the first picks a
// different reply, the second how it is written.
void damage_reply(std::vector<std::uint8_t>& reply, const std::vector<Fault>& faults);
