// Arbitrary byte streams, with read requests and valid replies mixed in, fed
// through OnByteReceived and the decoder against the in-memory window.
// Checks: no crash or out-of-range access (the sanitizers), and the table only
// ever changes to show a reply whose checksum, function and count are right.
//
// The input is a series of chunks. A chunk's first byte says what it is:
//   0x00-0x7F  that many following bytes arrive on the line
//   0x80-0xBF  a read request goes out (the lamp is green again first)
//   0xC0-0xFF  the next (byte & 0x3F) + 1 bytes seed a valid reply, delivered
//              whole: its registers are those bytes repeated
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>

#include "interfaces/control_names.h"
#include "control/connection.h"
#include "control/response_framing.h"
#include "tests/fakes/test_host.h"
#include "tests/support/replies.h"

namespace {

// Independent of the program's routine: a bitwise CRC-16/MODBUS written anew.
std::uint16_t Crc(const std::uint8_t* data, size_t length) {
    std::uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ data[i]);
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

bool Valid(const Bytes& frame) {
    return frame.size() == 105 && frame[1] == 3 && frame[2] == 100 &&
           Crc(frame.data(), 103) == (frame[103] | frame[104] << 8);
}

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "framing_fuzz: %s\n", what);
        std::abort();
    }
}

// Mirrors what the line has delivered since the last frame boundary, so each
// table change can be traced to the bytes that caused it.
struct Shadow {
    Bytes collected;
};

void Arrive(TestHost& t, Shadow& shadow, std::uint8_t byte) {
    const auto before = t.window.rows;
    const int rejectedBefore = t.link().rejectedReplies;
    OnByteReceived(t.host, byte);
    shadow.collected.push_back(byte);
    if (shadow.collected.size() == 105) {
        if (Valid(shadow.collected)) {
            Check(t.link().rejectedReplies == rejectedBefore, "valid reply rejected");
            Check(t.window.rows.size() == 50, "valid reply not shown");
            for (int a = 0; a < 50; ++a) {
                const int value = shadow.collected[3 + 2 * a] * 256 + shadow.collected[4 + 2 * a];
                char title[8];
                std::snprintf(title, sizeof title, "%05d", value);
                Check(t.window.rows.at(static_cast<size_t>(a))[0] == title, "row title differs from the reply");
            }
        } else {
            Check(t.window.rows == before, "table changed for an invalid reply");
            Check(t.link().rejectedReplies == rejectedBefore + 1, "invalid reply not counted");
        }
        shadow.collected.clear();
    } else {
        Check(t.window.rows == before, "table changed before a reply was complete");
    }
    Check(t.link().frameReady == 0, "frameReady left set");
    Check(t.link().byteCount == static_cast<int>(shadow.collected.size()), "byte count drifted");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    TestHost t;
    OnConnectClicked(t.host);
    Shadow shadow;
    size_t i = 0;
    while (i < size) {
        const std::uint8_t head = data[i++];
        if (head < 0x80) {
            for (size_t n = 0; n < head && i < size; ++n) Arrive(t, shadow, data[i++]);
        } else if (head < 0xC0) {
            t.window.SetColour(control::kLamp, LampGreen);
            SendReadRequest(t.host);
            shadow.collected.clear();
            Check(t.window.Content(control::kReceiveBuffer).empty(), "request left old bytes");
        } else {
            const size_t seedLength = static_cast<size_t>(head & 0x3F) + 1;
            Registers registers{};
            for (size_t a = 0; a < registers.size(); ++a) {
                const size_t k = i + (2 * a) % seedLength;
                registers[a] = static_cast<std::uint16_t>(k < size ? data[k] * 257 : a);
            }
            i += seedLength;
            for (std::uint8_t b : ReadReply(registers)) Arrive(t, shadow, b);
        }
    }
    return 0;
}
