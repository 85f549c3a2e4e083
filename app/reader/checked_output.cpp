#include "app/reader/checked_output.h"

#include "app/reader/platform.h"
#include "messages/messages.h"

namespace {

// What a regular file holds already, as far as `length` goes.
std::string StartOfFile(const std::string& path, size_t length) {
    std::string start;
    if (!IsRegularFile(path)) return start;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        start.resize(length);
        start.resize(std::fread(start.data(), 1, length, file));
        std::fclose(file);
    }
    return start;
}

}  // namespace

CheckedOutput::~CheckedOutput() {
    if (file_ != stdout) std::fclose(file_);
}

bool CheckedOutput::Write(std::string_view text) {
    if (!problem_.empty()) return false;
    const OutputWrite written = AppendWhole(file_, path_, text);
    const std::string name = path_.empty() ? Say(Message::StandardOutputName) : path_;
    switch (written.fault) {
        case OutputFault::None:
            return true;
        case OutputFault::DiskFull:
            problem_ = Say(Message::OutputDiskFull, {{"path", name}});
            break;
        case OutputFault::Removed:
            problem_ = Say(Message::OutputRemoved, {{"path", name}});
            break;
        case OutputFault::Failed:
            problem_ = Say(Message::OutputWriteFailed, {{"path", name}, {"reason", written.cause}});
            break;
    }
    return false;
}

std::unique_ptr<CheckedOutput> OpenCheckedOutput(const std::string& path, size_t length,
                                                 const std::function<OutputStart(std::string_view)>& judge,
                                                 const std::string& header, std::string& problem) {
    const OutputStart start = judge(StartOfFile(path, length));
    if (start == OutputStart::Refuse) {
        problem = Say(Message::OutputHoldsOther, {{"path", path}});
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (file == nullptr) {
        problem = Say(Message::OutputCannotOpen, {{"path", path}});
        return nullptr;
    }
    auto output = std::make_unique<CheckedOutput>(file, path);
    if (start == OutputStart::WriteHeader && !header.empty()) output->Write(NewOutputStart(header));
    return output;
}
