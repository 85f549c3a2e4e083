#pragma once
// Settings kept in a map; every stored write is also recorded in order. Set
// readProblem to play a damaged store (nothing reads, nothing is written) or
// writeProblem to play one that cannot be saved (reads work, writes fail).
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "interfaces/settings_store.h"

class FakeSettingsStore : public SettingsStore {
public:
    std::optional<std::string> Read(std::string_view path) const override {
        lastProblem_ = readProblem;
        if (!readProblem.empty()) return std::nullopt;
        auto it = values.find(path);
        if (it == values.end()) return std::nullopt;
        return it->second;
    }
    bool Write(std::string_view path, std::string_view text) override {
        lastProblem_ = !readProblem.empty() ? readProblem : writeProblem;
        if (!lastProblem_.empty()) return false;
        values[std::string(path)] = text;
        writes.emplace_back(path, text);
        return true;
    }
    std::string Problem() const override { return lastProblem_; }

    std::map<std::string, std::string, std::less<>> values;
    std::vector<std::pair<std::string, std::string>> writes;
    std::string readProblem;
    std::string writeProblem;

private:
    mutable std::string lastProblem_;
};
