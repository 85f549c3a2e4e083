#pragma once
// Files in memory, with the system's faults at hand: a full disk, a failing
// disk, a file removed or replaced while open. Keeps the OutputFiles contract
// (a failed append leaves the file as it was; a removed or replaced file takes
// nothing more; a file cut short in place takes texts at its new end).
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "interfaces/output_file.h"

class FakeOutputFiles : public OutputFiles {
public:
    std::string StartOf(const std::string& path, size_t length) const override;
    std::unique_ptr<OutputFile> OpenForAppend(const std::string& path, Durability durability) override;

    // What the file at `path` holds; none when there is none.
    std::optional<std::string> Text(const std::string& path) const;
    // A new file at `path` holding `text`, in place of any there, as another
    // program saving it does.
    void Put(const std::string& path, const std::string& text);
    void Remove(const std::string& path);
    // The file at `path` emptied in place, as log rotation's copytruncate does: still the same file.
    void CutShort(const std::string& path);
    // A folder: it holds no text and does not open for appending.
    void AddFolder(const std::string& path) { folders_.insert(path); }
    // The bytes the disk still takes; none for no limit.
    void SetRoom(std::optional<size_t> room) { room_ = room; }
    // Every append fails with the system's `cause`; "" for none.
    void FailWith(std::string cause) { failure_ = std::move(cause); }

    struct File {
        std::string text;
    };

private:
    friend class FakeOutputFile;
    std::map<std::string, std::shared_ptr<File>> files_;
    std::set<std::string> folders_;
    std::optional<size_t> room_;
    std::string failure_;
};
