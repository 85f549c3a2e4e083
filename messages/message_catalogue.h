#pragma once
// How a language's catalogue is written: one entry per message, in any order.
// A message missing or given twice stops the build.
#include <array>

#include "messages/messages.h"

struct CatalogueEntry {
    Message message;
    std::string_view text;
};

using Catalogue = std::array<std::string_view, kMessageCount>;

template <size_t N>
consteval Catalogue MakeCatalogue(const CatalogueEntry (&entries)[N]) {
    Catalogue texts{};
    for (const CatalogueEntry& entry : entries) {
        std::string_view& slot = texts[static_cast<size_t>(entry.message)];
        if (!slot.empty() || entry.text.empty()) throw "a message is in the catalogue twice, or empty";
        slot = entry.text;
    }
    for (const std::string_view text : texts) {
        if (text.empty()) throw "a message is missing from the catalogue";
    }
    return texts;
}

extern const Catalogue kEnglishCatalogue;
extern const Catalogue kChineseCatalogue;
