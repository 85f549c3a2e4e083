/*
 * Keeps files as shared File objects in a map by path. Each handle holds the File it opened, so
 * Put (a new object) and Remove make old handles fail, while CutShort empties the same object and
 * appending continues. An append checks, in order, removal, replacement, the set failure and the
 * room left, before it writes anything.
 */
#include "tests/fakes/fake_output_files.h"

class FakeOutputFile final : public OutputFile {
public:
    FakeOutputFile(FakeOutputFiles& files, std::string path, std::shared_ptr<FakeOutputFiles::File> held)
        : files_(files), path_(std::move(path)), held_(std::move(held)) {}

    OutputWrite AppendWhole(std::string_view text) override {
        const auto named = files_.files_.find(path_);
        if (named == files_.files_.end()) return {OutputFault::Removed, {}};
        // Compares objects, not contents: a File that Put installed differs from the one held even
        // with equal text.
        if (named->second != held_) return {OutputFault::Replaced, {}};
        if (!files_.failure_.empty()) return {OutputFault::Failed, files_.failure_};
        // Room is checked before it is used: room 3 and a 5-byte text give DiskFull, with the text
        // unchanged and room still 3.
        if (files_.room_ && *files_.room_ < text.size()) return {OutputFault::DiskFull, {}};
        if (files_.room_) *files_.room_ -= text.size();
        held_->text += text;
        return {};
    }

private:
    FakeOutputFiles& files_;
    std::string path_;
    std::shared_ptr<FakeOutputFiles::File> held_;
};

std::string FakeOutputFiles::StartOf(const std::string& path, size_t length) const {
    const auto named = files_.find(path);
    // A missing file gives ""; a length past the end gives the whole text.
    return named == files_.end() ? std::string() : named->second->text.substr(0, length);
}

// Memory has no disk to put the texts on: every durability is kept.
std::unique_ptr<OutputFile> FakeOutputFiles::OpenForAppend(const std::string& path, Durability /*durability*/) {
    if (folders_.contains(path)) return nullptr;
    // operator[] makes an empty entry for a new path; an existing File is shared, so every handle
    // to a path appends to the same text.
    std::shared_ptr<File>& file = files_[path];
    if (!file) file = std::make_shared<File>();
    return std::make_unique<FakeOutputFile>(*this, path, file);
}

std::optional<std::string> FakeOutputFiles::Text(const std::string& path) const {
    const auto named = files_.find(path);
    if (named == files_.end()) return std::nullopt;
    return named->second->text;
}

void FakeOutputFiles::Put(const std::string& path, const std::string& text) {
    files_[path] = std::make_shared<File>(File{text});
}

void FakeOutputFiles::Remove(const std::string& path) { files_.erase(path); }

void FakeOutputFiles::CutShort(const std::string& path) {
    if (const auto named = files_.find(path); named != files_.end()) named->second->text.clear();
}
