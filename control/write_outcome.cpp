/*
 * Judges a write from its echo. When the echo gave no confirmation, it judges from the single
 * read-back reply instead: a matching value counts as done, a different one as OnlyDamaged, and no
 * value as unknown with the echo's status kept.
 */
#include "control/write_outcome.h"

#include <optional>

#include "control/reading_csv.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

// The register's value in a good read reply: two bytes each after address, function and count.
std::optional<int> HeldValue(const Bytes& reply, int registerAddress) {
    // The offset counts from register 0: register 3's bytes are 9 and 10 (3 + 2·3), high byte
    // first, so 0x01 and 0x2C give 300.
    const size_t at = 3 + 2 * static_cast<size_t>(registerAddress);
    // A reply too short to hold the register, an empty one included, gives no value.
    if (reply.size() < at + 2) return std::nullopt;
    return reply[at] * 256 + reply[at + 1];
}

}  // namespace

WriteVerdict JudgeWrite(const WriteReadBack& written, int registerAddress, int value) {
    const ExitStatus echo = written.outcome.status;
    const bool unconfirmed = echo == ExitStatus::NoAnswer || echo == ExitStatus::OnlyDamaged;
    // Any other status is final. Done says nothing, and other statuses pass on the exchange's own
    // problem text.
    if (!unconfirmed) return {echo, echo == ExitStatus::Done ? "" : written.outcome.problem};

    const std::string name = RegisterAddressName(registerAddress);
    const std::string asked = DecimalText(value);
    const std::optional<int> held = HeldValue(written.after, registerAddress);
    if (!held) return {echo, Say(Message::WriteUnknown, {{"register", name}, {"asked", asked}})};
    if (*held == value) {
        return {ExitStatus::Done, Say(Message::WriteUnconfirmedHolds, {{"register", name}, {"asked", asked}})};
    }
    return {ExitStatus::OnlyDamaged,
            Say(Message::WriteHoldsOther, {{"register", name}, {"held", DecimalText(*held)}, {"asked", asked}})};
}
