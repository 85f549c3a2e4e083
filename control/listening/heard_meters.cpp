#include "control/listening/heard_meters.h"

#include "link/request_frames.h"

namespace {

constexpr int kFormatRegister = 0x02;
// Their decimal places (and the current's sign) come from the format register.
constexpr int kFormatted[] = {kVoltageRegister, kCurrentRegister, kTyreCircumferenceRegister};

// The meter's image as a whole read's answer, for the decoder: registers never heard are zero, and are not shown.
Bytes ImageFrame(int address, const HeardMeter& meter) {
    Bytes frame{static_cast<std::uint8_t>(address), 0x03, 2 * kRegisterCount};
    for (const std::optional<std::uint16_t>& value : meter.registers) {
        frame.push_back(static_cast<std::uint8_t>(value.value_or(0) >> 8));
        frame.push_back(static_cast<std::uint8_t>(value.value_or(0) & 0xFF));
    }
    frame.resize(static_cast<std::size_t>(kReplyLength));  // the checksum's place; the decoder does not look at it
    return frame;
}

}  // namespace

HeardReading TakeHeardRead(HeardMeters& meters, const HeardRead& read, const RegisterMap& map) {
    HeardMeter& meter = meters[read.address];
    HeardReading reading{read.address, {}, {}, {}};
    for (std::size_t r = 0; r < read.values.size(); ++r) {
        const std::size_t a = static_cast<std::size_t>(read.firstRegister) + r;
        meter.registers.at(a) = read.values[r];
        reading.shown.set(a);
    }
    if (!meter.registers[kFormatRegister]) {
        for (const int a : kFormatted) {
            if (!reading.shown.test(static_cast<std::size_t>(a))) continue;
            reading.shown.reset(static_cast<std::size_t>(a));
            reading.withheld.set(static_cast<std::size_t>(a));
        }
    }
    reading.reply = DecodeReply(ImageFrame(read.address, meter), map);
    return reading;
}
