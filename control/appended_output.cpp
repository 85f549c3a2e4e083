/*
 * Opens files for appending only after a judge has seen their start, then appends texts through
 * AppendedOutput, which stops for good at the first text that does not land. OpenAppendedOutput
 * reads up to `length` bytes of the file, lets the judge refuse, go on appending, or ask for a
 * header, and only then opens the file. OpenCsvOutput sizes that read to the header's own start.
 * StartOfJsonLines strips a leading meter address so one set of checks serves both forms.
 */
#include "control/appended_output.h"

#include <string>

bool AppendedOutput::Append(std::string_view text) {
    // After a failure nothing more is written, so Fault() keeps the first fault.
    if (Failed()) return false;
    fault_ = file_->AppendWhole(text);
    return !Failed();
}

OpenedOutput OpenAppendedOutput(OutputFiles& files, const std::string& path, Durability durability, size_t length,
                                const std::function<OutputStart(std::string_view)>& judge, std::string_view header) {
    const OutputStart start = judge(files.StartOf(path, length));
    if (start == OutputStart::Refuse) return {OutputOpening::HoldsOther, nullptr};
    std::unique_ptr<OutputFile> file = files.OpenForAppend(path, durability);
    if (!file) return {OutputOpening::CannotOpen, nullptr};
    auto output = std::make_unique<AppendedOutput>(std::move(file), path);
    // The header's outcome is left in the output's Fault(); the opening still counts as Opened.
    if (start == OutputStart::WriteHeader && !header.empty()) output->Append(NewOutputStart(header));
    return {OutputOpening::Opened, std::move(output)};
}

OpenedOutput OpenCsvOutput(OutputFiles& files, const std::string& path, Durability durability,
                           std::string_view header) {
    // Reading exactly as many bytes as a new file's start lets the judge compare the existing
    // start with it.
    return OpenAppendedOutput(
        files, path, durability, NewOutputStart(header).size(),
        [header](std::string_view existing) { return StartOfOutput(existing, header); }, header);
}

OutputStart StartOfJsonLines(std::string_view existing) {
    if (existing.empty()) return OutputStart::WriteHeader;
    constexpr std::string_view kAddressLead = "{\"address\":";
    std::string line(existing);
    if (line.starts_with(kAddressLead)) {
        // With `{"address":12,"time":"`, the lead is 11 bytes, the digits sit at 11-12 and the
        // comma at 13; no digits (comma at 11) or no comma refuses the file.
        const size_t comma = line.find_first_not_of("0123456789", kAddressLead.size());
        if (comma == kAddressLead.size() || comma == std::string::npos || line[comma] != ',')
            return OutputStart::Refuse;
        // The line becomes `{"time":"...`, so an address-led line meets the same checks as one
        // without.
        line = "{" + line.substr(comma + 1);
    }
    if (line.starts_with("{\"summary\":{")) return OutputStart::Append;
    return StartOfReadings(line, "{\"time\":\"", "\",\"registers\":[");
}
