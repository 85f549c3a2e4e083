/*
 * Takes each burst of bytes read from the line and turns it into replies queued in the session's
 * outbox. With RTU framing it first skips plain-text commands, then hands each request to the
 * libmodbus slave of the addressed meter, or of every meter for a broadcast. With Modbus TCP it
 * collects bytes until whole MBAP frames can be taken and passes on the RTU request each one
 * carries. answer builds the reply and picks the faults for read replies, which are damaged and
 * then queued at the line's pace; send_due and send_rest later write out what is queued.
 */
#include "session.h"

#include <algorithm>
#include <cstdio>

#include "faults.h"
#include "mbap.h"
#include "rtu_frame.h"
#include "text_commands.h"

namespace {

constexpr std::uint8_t kBroadcast = 0;
constexpr std::uint8_t kReadHolding = 3;
constexpr std::uint8_t kWriteSingle = 6;
constexpr std::uint8_t kWriteMultiple = 16;

// Reads a big-endian 16-bit field: bytes 0x01 0x2C give 300.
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

void note_writes(Session& s, Meter& m, const std::vector<std::uint8_t>& request,
                 const std::vector<std::uint8_t>& reply) {
    const std::uint8_t function = request[1];
    if (function != kWriteSingle && function != kWriteMultiple) return;
    // A broadcast gets no reply, so an empty reply counts as accepted only when the request went
    // to address 0. Otherwise an exception reply is told apart by the high bit of its function
    // code.
    const bool accepted = reply.empty() ? request[0] == kBroadcast : (reply[1] & 0x80) == 0;
    const unsigned first = field(request, 2);
    const unsigned count = function == kWriteSingle ? 1 : field(request, 4);
    // A range reaching past kRegisterCount is not reported, as regs[a] would lie beyond the
    // registers.
    if (!accepted || first + count > kRegisterCount) return;

    Registers regs = slave_registers(m.slave);
    for (unsigned a = first; a < first + count; ++a) {
        std::fprintf(stderr, "meter_sim: slave %d: register %04XH set to %u\n", m.address, a, unsigned{regs[a]});
        trace_write(s.trace, static_cast<int>(a), regs[a]);
    }
}

// A write to 0000H moves the meter to a new address for the requests after it.
void follow_address_register(Meter& m) {
    const int wanted = slave_registers(m.slave)[kRegSlave];
    if (wanted == m.address) return;
    // This runs after every write, not only writes to 0000H. A value outside 1-247 leaves the old
    // address in use while the register keeps that value.
    if (wanted < 1 || wanted > 247 || !set_slave_address(m.slave, wanted)) {
        std::fprintf(stderr, "meter_sim: register 0000H holds %d, which is no slave address; still answering to %d\n",
                     wanted, m.address);
        return;
    }
    std::fprintf(stderr, "meter_sim: slave %d now answers to slave address %d\n", m.address, wanted);
    m.address = wanted;
}

// A stalled reply stops after its first half and goes on `stall` later.
void send(Session& s, std::span<const std::uint8_t> bytes, bool gaps, Clock::duration stall, Clock::time_point now) {
    if (bytes.empty()) return;
    const Pace pace{s.pace_baud, gaps};
    // A stall splits the reply at half its length, rounded down. Of 105 bytes, 52 are queued at
    // pace; then line_free is pushed stall past the 52nd byte's due time, and the other 53 follow
    // from there.
    const std::size_t first = stall > Clock::duration{0} ? bytes.size() / 2 : bytes.size();
    queue_bytes(s.outbox, bytes.first(first), now, pace);
    if (first == bytes.size()) return;
    s.outbox.line_free = std::max(s.outbox.line_free, now) + stall;
    queue_bytes(s.outbox, bytes.subspan(first), now, pace);
}

void write_or_drop(Session& s, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty() || write_to_line(s.line, bytes)) return;
    // Everything still queued is dropped along with these bytes, and the count covers both.
    const std::size_t dropped = bytes.size() + take_all(s.outbox).size();
    std::fprintf(stderr, "meter_sim: the host is not reading; %zu bytes to send were dropped\n", dropped);
}

// A meter's reply to a checked RTU request, undamaged, and the faults that
// are to hit it (none for a write).
struct Answer {
    std::vector<std::uint8_t> reply;
    std::vector<Fault> faults;
};

Answer answer(Session& s, Meter& m, const std::vector<std::uint8_t>& request) {
    // Only a read of holding registers sent to a real address is ticked, counted and given faults;
    // writes, broadcasts and any other function get the plain reply.
    const bool read = request[1] == kReadHolding && request[0] != kBroadcast;
    if (!read) {
        std::vector<std::uint8_t> asked = request;
        if (s.store_off_by_one && request[1] == kWriteSingle && request.size() == 8) {
            // The value is raised by one with wrap-around, so 0xFFFF becomes 0x0000, and the CRC
            // is renewed to match the altered bytes; the reply built from it echoes the stored
            // value.
            const unsigned stored = (field(request, 4) + 1) & 0xFFFF;
            asked[4] = static_cast<std::uint8_t>(stored >> 8);
            asked[5] = static_cast<std::uint8_t>(stored & 0xFF);
            renew_crc(asked);
        }
        Answer a{reply_to(m.slave, asked, false), {}};
        note_writes(s, m, asked, a.reply);
        follow_address_register(m);
        return a;
    }
    if (!s.freeze) tick_meter(m.model, slave_registers(m.slave));
    // Counted from 1 before the faults are chosen, so the n-th read gets the faults
    // faults_for_reply gives for n, even when its reply goes unsent.
    const unsigned long n = ++m.reads_answered;
    Answer a;
    a.faults = faults_for_reply(s.faults, n);
    a.reply = reply_to(m.slave, request, has_fault(a.faults, Fault::exception));
    // Traced before it is written, so whoever has read the reply finds its line.
    trace_reply(s.trace, n, describe_faults(a.faults), slave_registers(m.slave));
    return a;
}

void send_answer(Session& s, const std::vector<std::uint8_t>& reply, const std::vector<Fault>& faults,
                 Clock::time_point now) {
    // An empty reply is neither queued nor counted in replies_sent.
    if (reply.empty()) return;
    ++s.replies_sent;
    const bool gaps = has_fault(faults, Fault::gaps);
    const Clock::duration stall =
        has_fault(faults, Fault::stall) ? std::chrono::milliseconds(s.faults.stall_ms) : Clock::duration{0};
    send(s, reply, gaps, stall, now);
    // The unsolicited copy queues behind the first, with the same gaps but no stall.
    if (has_fault(faults, Fault::unsolicited)) send(s, reply, gaps, Clock::duration{0}, now);
}

Meter* meter_at(Session& s, int address) {
    for (Meter& m : s.meters) {
        if (m.address == address) return &m;
    }
    return nullptr;
}

bool has_meter(const Session& s, int address) {
    return std::any_of(s.meters.begin(), s.meters.end(), [address](const Meter& m) { return m.address == address; });
}

void handle_rtu(Session& s, std::span<const std::uint8_t> burst, Clock::time_point now) {
    std::span<const std::uint8_t> rest = burst;
    while (!rest.empty()) {
        TextMatch text = match_text_command(rest);
        if (text.command != TextCommand::none) {
            note_text(s, text.command);
            rest = rest.subspan(text.length);
            continue;
        }
        // A frame for a slave not on the line is skipped to the end of the
        // burst; libmodbus would instead wait for that slave's answer.
        Meter* addressed = meter_at(s, rest[0]);
        // Address 0 has no meter here and passes on as a broadcast.
        if (rest[0] != kBroadcast && addressed == nullptr) {
            std::fprintf(stderr, "meter_sim: ignored %zu bytes for slave address %u (no meter here has it)\n",
                         rest.size(), unsigned{rest[0]});
            return;
        }
        // Every meter hears a broadcast; none answers it.
        std::size_t consumed = 0;
        for (Meter& m : s.meters) {
            if (addressed != nullptr && &m != addressed) continue;
            Received got = receive_request(m.slave, rest);
            if (got.request.empty()) {
                std::fprintf(stderr, "meter_sim: ignored a request that libmodbus rejected: %s\n", got.error.c_str());
            } else if (!m.silent) {
                Answer a = answer(s, m, got.request);
                damage_reply(a.reply, a.faults, m.address);
                send_answer(s, a.reply, a.faults, now);
            }
            // consumed comes from the last meter that received the bytes. If nothing was taken,
            // the loop would see the same bytes again, so it stops.
            consumed = got.consumed;
        }
        if (consumed == 0) return;
        rest = rest.subspan(consumed);
    }
}

void handle_mbap(Session& s, std::span<const std::uint8_t> burst, Clock::time_point now) {
    // unframed keeps bytes across bursts, so a frame split over two reads is handled once it is
    // whole.
    s.unframed.insert(s.unframed.end(), burst.begin(), burst.end());
    MbapRequest request;
    for (;;) {
        const MbapTake take = take_mbap_request(s.unframed, request);
        if (take == MbapTake::incomplete) return;
        if (take == MbapTake::garbage) {
            std::fprintf(stderr, "meter_sim: ignored bytes that are no Modbus TCP frame\n");
            return;
        }
        Meter* m = meter_at(s, request.rtu[0]);
        if (m == nullptr) {
            std::fprintf(stderr, "meter_sim: ignored a request for unit %u (no meter here has it)\n",
                         unsigned{request.rtu[0]});
            continue;
        }
        Received got = receive_request(m->slave, request.rtu);
        if (got.request.empty()) {
            std::fprintf(stderr, "meter_sim: ignored a request that libmodbus rejected: %s\n", got.error.c_str());
            continue;
        }
        if (m->silent) continue;
        const int address = m->address;  // before a write to 0000H moves it
        Answer a = answer(s, *m, got.request);
        std::vector<std::uint8_t> reply = mbap_reply(request.transaction, a.reply);
        damage_mbap_reply(reply, a.faults, address);
        send_answer(s, reply, a.faults, now);
    }
}

}  // namespace

void handle_burst(Session& s, std::span<const std::uint8_t> burst, Clock::time_point now) {
    if (s.framing == Framing::mbap) {
        handle_mbap(s, burst, now);
    } else {
        handle_rtu(s, burst, now);
    }
}

// True only with RTU framing, for a burst that begins with the address of a meter here and is
// exactly one whole request with a good checksum.
bool request_is_whole(const Session& s, std::span<const std::uint8_t> burst) {
    return s.framing == Framing::rtu && !burst.empty() && has_meter(s, burst[0]) && is_one_whole_request(burst);
}

void send_due(Session& s, Clock::time_point now) { write_or_drop(s, take_due(s.outbox, now)); }

void send_rest(Session& s) { write_or_drop(s, take_all(s.outbox)); }
