#include "session.h"

#include <cstdio>

#include "faults.h"
#include "text_commands.h"

namespace {

constexpr std::uint8_t kBroadcast = 0;
constexpr std::uint8_t kReadHolding = 3;
constexpr std::uint8_t kWriteSingle = 6;
constexpr std::uint8_t kWriteMultiple = 16;

unsigned field(const std::vector<std::uint8_t>& frame, size_t at) { return (unsigned{frame[at]} << 8) | frame[at + 1]; }

void note_text(Session& s, TextCommand command) {
    if (command == TextCommand::mode_switch) {
        std::fprintf(stderr, "meter_sim: text command RQMB (not answered)\n");
        trace_text(s.trace, "RQMB");
    } else {
        std::fprintf(stderr, "meter_sim: text command pwd=**** (not answered)\n");
        trace_text(s.trace, "pwd");
    }
}

void note_writes(Session& s, const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& reply) {
    const std::uint8_t function = request[1];
    if (function != kWriteSingle && function != kWriteMultiple) return;
    const bool accepted = reply.empty() ? request[0] == kBroadcast : (reply[1] & 0x80) == 0;
    const unsigned first = field(request, 2);
    const unsigned count = function == kWriteSingle ? 1 : field(request, 4);
    if (!accepted || first + count > kRegisterCount) return;

    Registers regs = slave_registers(s.slave);
    for (unsigned a = first; a < first + count; ++a) {
        std::fprintf(stderr, "meter_sim: register %04XH set to %u\n", a, unsigned{regs[a]});
        trace_write(s.trace, static_cast<int>(a), regs[a]);
    }
}

// A write to 0000H moves the meter to a new address for the requests after it.
void follow_address_register(Session& s) {
    const int wanted = slave_registers(s.slave)[kRegSlave];
    if (wanted == s.address) return;
    if (wanted < 1 || wanted > 247 || !set_slave_address(s.slave, wanted)) {
        std::fprintf(stderr, "meter_sim: register 0000H holds %d, which is no slave address; still answering to %d\n",
                     wanted, s.address);
        return;
    }
    std::fprintf(stderr, "meter_sim: now answering to slave address %d\n", wanted);
    s.address = wanted;
}

void send(Session& s, const std::vector<std::uint8_t>& bytes, bool gaps, Clock::time_point now) {
    queue_bytes(s.outbox, bytes, now, Pace{s.pace_baud, gaps});
}

void write_or_drop(Session& s, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || write_to_line(s.line, bytes)) return;
    const std::size_t dropped = bytes.size() + take_all(s.outbox).size();
    std::fprintf(stderr, "meter_sim: the host is not reading; %zu bytes to send were dropped\n", dropped);
}

void answer(Session& s, const std::vector<std::uint8_t>& request, Clock::time_point now) {
    const bool read = request[1] == kReadHolding && request[0] != kBroadcast;
    if (!read) {
        std::vector<std::uint8_t> asked = request;
        if (s.store_off_by_one && request[1] == kWriteSingle && request.size() == 8) {
            const unsigned stored = (field(request, 4) + 1) & 0xFFFF;
            asked[4] = static_cast<std::uint8_t>(stored >> 8);
            asked[5] = static_cast<std::uint8_t>(stored & 0xFF);
            renew_crc(asked);
        }
        std::vector<std::uint8_t> reply = reply_to(s.slave, asked, false);
        send(s, reply, false, now);
        note_writes(s, asked, reply);
        follow_address_register(s);
        return;
    }

    if (!s.freeze) tick_meter(s.model, slave_registers(s.slave));
    const unsigned long n = ++s.reads_answered;
    const std::vector<Fault> faults = faults_for_reply(s.faults, n);
    std::vector<std::uint8_t> reply = reply_to(s.slave, request, has_fault(faults, Fault::exception));
    damage_reply(reply, faults, s.address);
    // Traced before it is written, so whoever has read the reply finds its line.
    trace_reply(s.trace, n, describe_faults(faults), slave_registers(s.slave));
    const bool gaps = has_fault(faults, Fault::gaps);
    send(s, reply, gaps, now);
    if (has_fault(faults, Fault::unsolicited)) send(s, reply, gaps, now);
}

}  // namespace

void handle_burst(Session& s, std::span<const std::uint8_t> burst, Clock::time_point now) {
    std::span<const std::uint8_t> rest = burst;
    while (!rest.empty()) {
        TextMatch text = match_text_command(rest);
        if (text.command != TextCommand::none) {
            note_text(s, text.command);
            rest = rest.subspan(text.length);
            continue;
        }
        // A frame for another slave is skipped to the end of the burst, as
        // on a shared bus; libmodbus would instead wait for that slave's
        // answer, which never comes on a line with one meter.
        if (rest[0] != s.address && rest[0] != kBroadcast) {
            std::fprintf(stderr, "meter_sim: ignored %zu bytes for slave address %u (this meter is %d)\n", rest.size(),
                         unsigned{rest[0]}, s.address);
            return;
        }
        Received got = receive_request(s.slave, rest);
        if (got.request.empty()) {
            std::fprintf(stderr, "meter_sim: ignored a request that libmodbus rejected: %s\n", got.error.c_str());
        } else {
            answer(s, got.request, now);
        }
        if (got.consumed == 0) return;
        rest = rest.subspan(got.consumed);
    }
}

void send_due(Session& s, Clock::time_point now) { write_or_drop(s, take_due(s.outbox, now)); }

void send_rest(Session& s) { write_or_drop(s, take_all(s.outbox)); }
