/*
 * Picks the faults that hit the n-th reply from one period per fault and applies the ones that
 * change bytes to an RTU or Modbus TCP reply. kRates ties each Fault to its FaultEvery period and
 * printed name. faults_for_reply walks kRates, so its list and describe_faults's text both follow
 * that table's order. The damage functions then change the reply in a fixed sequence, so silent,
 * checked last, empties whatever the earlier steps made.
 */
#include "faults.h"

#include <algorithm>

#include "rtu_frame.h"

namespace {

struct FaultRate {
    Fault fault;
    // Chooses the FaultEvery period for this fault; a period of 0 turns it off.
    unsigned FaultEvery::*every;
    const char* name;
};

// Apply order: pick the reply, change its sender, spoil its checksum, cut
// it, add noise, drop it, and finally decide how it is written.
constexpr FaultRate kRates[] = {
    {Fault::exception, &FaultEvery::exception, "exception"},
    {Fault::foreign, &FaultEvery::foreign, "foreign"},
    {Fault::bad_crc, &FaultEvery::bad_crc, "bad-crc"},
    {Fault::short_reply, &FaultEvery::short_reply, "short"},
    {Fault::extra, &FaultEvery::extra, "extra"},
    {Fault::silent, &FaultEvery::silent, "silent"},
    {Fault::gaps, &FaultEvery::gaps, "gaps"},
    {Fault::stall, &FaultEvery::stall, "stall"},
    {Fault::unsolicited, &FaultEvery::unsolicited, "unsolicited"},
};

constexpr std::uint8_t kLineNoise[] = {0x00, 0xFF, 0x55};

bool in_silent_stretch(const FaultEvery& every, unsigned long n) {
    // Checking n against silent_from first keeps the subtraction from going below zero; from 5
    // with count 3 covers replies 5, 6 and 7.
    return every.silent_count != 0 && n >= every.silent_from && n - every.silent_from < every.silent_count;
}

}  // namespace

std::vector<Fault> faults_for_reply(const FaultEvery& every, unsigned long n) {
    std::vector<Fault> faults;
    for (const FaultRate& r : kRates) {
        const unsigned period = every.*r.every;
        // Period 3 hits replies 3, 6, 9 and so on; silent can also hit through its stretch.
        bool hit = period != 0 && n % period == 0;
        if (r.fault == Fault::silent) hit = hit || in_silent_stretch(every, n);
        if (hit) faults.push_back(r.fault);
    }
    return faults;
}

bool has_fault(const std::vector<Fault>& faults, Fault f) {
    return std::find(faults.begin(), faults.end(), f) != faults.end();
}

std::string describe_faults(const std::vector<Fault>& faults) {
    if (faults.empty()) return "ok";
    std::string text;
    for (const FaultRate& r : kRates) {
        if (!has_fault(faults, r.fault)) continue;
        if (!text.empty()) text += '+';
        text += r.name;
    }
    return text;
}

int foreign_address(int address) { return address % 247 + 1; }

void damage_reply(std::vector<std::uint8_t>& reply, const std::vector<Fault>& faults, int address) {
    if (reply.empty()) return;
    if (has_fault(faults, Fault::foreign)) {
        reply[0] = static_cast<std::uint8_t>(foreign_address(address));
        // The new address gets a correct checksum, so the reply looks whole but comes from the
        // wrong slave; bad-crc after this still spoils it.
        renew_crc(reply);
    }
    if (has_fault(faults, Fault::bad_crc)) reply.back() ^= 0xFF;
    // Halves the frame but keeps at least one byte: 9 bytes become 4, 1 stays 1.
    if (has_fault(faults, Fault::short_reply)) reply.resize(std::max<size_t>(1, reply.size() / 2));
    if (has_fault(faults, Fault::extra)) reply.insert(reply.end(), std::begin(kLineNoise), std::end(kLineNoise));
    if (has_fault(faults, Fault::silent)) reply.clear();
}

void damage_mbap_reply(std::vector<std::uint8_t>& reply, const std::vector<Fault>& faults, int address) {
    if (reply.empty()) return;
    // Index 6 is the unit identifier, the last byte of the MBAP header.
    if (has_fault(faults, Fault::foreign)) reply[6] = static_cast<std::uint8_t>(foreign_address(address));
    // No checksum to spoil: the transaction identifier is what a client checks.
    if (has_fault(faults, Fault::bad_crc)) reply[0] ^= 0xFF;
    if (has_fault(faults, Fault::short_reply)) reply.resize(std::max<size_t>(1, reply.size() / 2));
    if (has_fault(faults, Fault::extra)) reply.insert(reply.end(), std::begin(kLineNoise), std::end(kLineNoise));
    if (has_fault(faults, Fault::silent)) reply.clear();
}
