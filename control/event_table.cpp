#include "control/event_table.h"

#include <cstdlib>

void RunEvent(const EventBinding& entry, Host& host, int value) {
    if (entry.withValue != nullptr) return entry.withValue(host, value);
    if (entry.plain != nullptr) return entry.plain(host);
    std::abort();  // an entry without a handler is a mistake in the table
}

void RunEvent(const EventBinding& entry, Host& host, std::span<const std::uint8_t> bytes) {
    if (entry.withBytes == nullptr) std::abort();  // only the port's bytes come as an arrival
    entry.withBytes(host, bytes);
}

const EventBinding* FindEvent(std::span<const EventBinding> table, std::string_view control, EventKind kind) {
    for (const EventBinding& entry : table) {
        if (entry.control == control && entry.kind == kind) return &entry;
    }
    return nullptr;
}
