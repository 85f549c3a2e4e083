/*
 * Each text goes through the wrapped AppendedOutput, which is either standard output or a file
 * opened by OpenCheckedOutput through OpenAppendedOutput. Problem() reads that output's last fault
 * and turns it into a message that names the file, or standard output when there is no path.
 */
#include "app/reader/checked_output.h"

#include <cstdio>

#include "app/output_files/system_output_files.h"
#include "messages/messages.h"

// Standard output gets an empty path, so Problem() names it with the standard output message
// instead.
CheckedOutput::CheckedOutput() : output_(std::make_unique<AppendedOutput>(StreamOutputFile(stdout), std::string())) {}

bool CheckedOutput::Write(std::string_view text) { return output_->Append(text); }

std::string CheckedOutput::Problem() const {
    const OutputWrite& fault = output_->Fault();
    const std::string name = Path().empty() ? Say(Message::StandardOutputName) : Path();
    switch (fault.fault) {
        case OutputFault::None:
            return {};
        case OutputFault::DiskFull:
            return Say(Message::OutputDiskFull, {{"path", name}});
        case OutputFault::Removed:
        // Both faults mean the written file is no longer the one at the path, so they share a
        // message.
        case OutputFault::Replaced:
            return Say(Message::OutputRemoved, {{"path", name}});
        case OutputFault::Closed:
            return Say(Message::OutputClosed, {{"path", name}});
        case OutputFault::Failed:
            return Say(Message::OutputWriteFailed, {{"path", name}, {"reason", fault.cause}});
    }
    // Reached only by a fault value outside the listed enumerators.
    return {};
}

std::unique_ptr<CheckedOutput> OpenCheckedOutput(const std::string& path, size_t length,
                                                 const std::function<OutputStart(std::string_view)>& judge,
                                                 const std::string& header, std::string& problem,
                                                 Durability durability) {
    OpenedOutput opened = OpenAppendedOutput(SystemOutputFiles(), path, durability, length, judge, header);
    switch (opened.opening) {
        case OutputOpening::HoldsOther:
            problem = Say(Message::OutputHoldsOther, {{"path", path}});
            return nullptr;
        case OutputOpening::CannotOpen:
            problem = Say(Message::OutputCannotOpen, {{"path", path}});
            return nullptr;
        case OutputOpening::Opened:
            break;
    }
    // Only Opened gets here; `problem` is left untouched.
    return std::make_unique<CheckedOutput>(std::move(opened.output));
}
