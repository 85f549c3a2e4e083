#pragma once
// The event table with every handler replaced by one that notes, in the
// host's settings store, which entry ran and with which value: for front-end
// tests that each entry is bound to its own event and to nothing else.
#include <array>
#include <string>
#include <utility>

#include "control/event_table.h"
#include "interfaces/settings_store.h"

inline constexpr std::string_view kRanPath = "ran";

// What the noting handlers write: "I" or "I:value".
inline std::string Noted(size_t entry) { return std::to_string(entry); }
inline std::string Noted(size_t entry, int value) { return std::to_string(entry) + ":" + std::to_string(value); }

template <size_t I>
void NoteRun(Host& host) {
    host.store.Write(kRanPath, Noted(I));
}

template <size_t I>
void NoteRunWith(Host& host, int value) {
    host.store.Write(kRanPath, Noted(I, value));
}

template <size_t I>
void NoteRunWithBytes(Host& host, std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) host.store.Write(kRanPath, Noted(I, byte));
}

template <size_t... I>
constexpr std::array<EventBinding, sizeof...(I)> NotingTable(std::index_sequence<I...>) {
    return {EventBinding{kEventTable[I].control, kEventTable[I].kind,
                         // By kind, not by comparing handler addresses: those are no
                         // constant expressions in a sanitizer build.
                         CarriesValue(kEventTable[I].kind) ? nullptr : NoteRun<I>,
                         CarriesValue(kEventTable[I].kind) ? NoteRunWith<I> : nullptr,
                         kEventTable[I].kind == EventKind::ByteReceived ? NoteRunWithBytes<I> : nullptr}...};
}

inline constexpr auto kNotingEventTable = NotingTable(std::make_index_sequence<kEventTable.size()>());
