#pragma once
// Settings kept in a map; every write is also recorded in order.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/settings_store.h"

class FakeSettingsStore : public SettingsStore {
public:
    std::optional<std::string> Read(std::string_view path) const override {
        auto it = values.find(path);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    void Write(std::string_view path, std::string_view text) override {
        values[std::string(path)] = text;
        writes.emplace_back(path, text);
    }

    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::pair<std::string, std::string>> writes;
};
