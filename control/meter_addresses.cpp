/*
 * Turns a meter list such as "1,3,5-7" into sorted addresses from 1 to 50. It splits the text at
 * commas, then splits each item at its first dash into low and high ends. Both ends must be plain
 * digits; they are range-checked, then their order is checked, then each address is refused if
 * already seen. The first fault stops the parse, and `problem` gets the message.
 */
#include "control/meter_addresses.h"

#include <algorithm>

#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

constexpr int kLowest = 1;
constexpr int kHighest = 50;  // the addresses the meter offers

// A plain decimal number: digits only, no sign, no spaces.
std::optional<int> AddressOf(std::string_view text) {
    // Six digits at most keeps n within int (999999), so the range check below sees the true
    // number.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string_view::npos) {
        return std::nullopt;
    }
    int n = 0;
    for (char c : text) n = n * 10 + (c - '0');
    return n;
}

}  // namespace

std::optional<std::vector<int>> ParseMeterAddresses(std::string_view text, std::string& problem) {
    const std::string whole(text);
    std::vector<int> addresses;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // After the last comma, `comma` is npos and the count runs past the end, so substr takes
        // the rest; an empty item, as in "1,,2" or a trailing comma, fails AddressOf.
        const std::string_view item = text.substr(start, comma - start);
        const size_t dash = item.find('-');
        const std::optional<int> low = AddressOf(item.substr(0, dash));
        // Without a dash the item is one address with both ends equal; a second dash lands in the
        // high part and fails as a non-digit.
        const std::optional<int> high = dash == std::string_view::npos ? low : AddressOf(item.substr(dash + 1));
        if (!low || !high) {
            problem = Say(Message::IdsNotUnderstood, {{"text", whole}});
            return std::nullopt;
        }
        for (int a : {*low, *high}) {
            if (a < kLowest || a > kHighest) {
                problem = Say(Message::IdOutOfRange, {{"id", DecimalText(a)}});
                return std::nullopt;
            }
        }
        if (*high < *low) {
            // The message offers the ends swapped: "7-5" suggests "5-7".
            problem = Say(Message::IdRangeBackwards,
                          {{"text", std::string(item)}, {"example", DecimalText(*high) + "-" + DecimalText(*low)}});
            return std::nullopt;
        }
        for (int a = *low; a <= *high; ++a) {
            // Repeats are caught across items: "3,1-4" stops at 3.
            if (std::find(addresses.begin(), addresses.end(), a) != addresses.end()) {
                problem = Say(Message::IdRepeated, {{"id", DecimalText(a)}});
                return std::nullopt;
            }
            addresses.push_back(a);
        }
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Items may come in any order: "5-7,1" gives 1,5,6,7.
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}
