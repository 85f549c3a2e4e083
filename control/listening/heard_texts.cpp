/*
 * Turns what a bus listener heard into text. Each heard reading becomes a CSV, JSON or table line,
 * each heard write a JSON object or a message sentence, and the listen tally a summary sentence or
 * a JSON line. Message texts come from Say with named fields, and JSON strings go through
 * AppendJsonString. The JSON and table forms of a reading also name the registers withheld until
 * the format register is heard.
 */
#include "control/listening/heard_texts.h"

#include "control/json_text.h"
#include "control/modbus_exceptions.h"
#include "control/watch_progress.h"
#include "link/number_texts.h"
#include "messages/messages.h"
#include "registers/register_address.h"

namespace {

// Lists each withheld register by its address name, in ascending address order, with a comma and a
// space between names.
std::string WithheldNames(const HeardReading& reading) {
    std::string names;
    for (std::size_t a = 0; a < reading.withheld.size(); ++a) {
        if (!reading.withheld.test(a)) continue;
        if (!names.empty()) names += ", ";
        names += RegisterAddressName(static_cast<int>(a));
    }
    return names;
}

// Gives a phrase for the meter's answer to a heard write; a refused write includes the meaning of
// its exception code.
std::string AnswerText(const HeardWrite& write) {
    switch (write.answer) {
        case WriteAnswer::Echoed:
            return Say(Message::ListenWriteEchoed);
        case WriteAnswer::Refused:
            return Say(Message::ListenWriteRefused, {{"exception", ExceptionMeaning(write.exceptionCode)}});
        case WriteAnswer::Unanswered:
            return Say(Message::ListenWriteUnanswered);
    }
    return {};
}

}  // namespace

std::string HeardCsvLine(const LocalTime& time, const HeardReading& reading) {
    return CsvLine(time, reading.reply, reading.shown);
}

std::string HeardJsonLine(const LocalTime& time, const HeardReading& reading) {
    std::string text = JsonText(time, reading.reply, reading.shown);
    // JsonText's object without its closing brace and line end, then the address before it and what was withheld.
    text.resize(text.size() - 2);
    if (reading.withheld.any()) {
        text += ",\"withheld\":[";
        // n counts the names already written, so that a comma goes before every name but the
        // first.
        for (std::size_t a = 0, n = 0; a < reading.withheld.size(); ++a) {
            if (!reading.withheld.test(a)) continue;
            if (n++ > 0) text += ',';
            AppendJsonString(text, RegisterAddressName(static_cast<int>(a)));
        }
        text += ']';
    }
    // With address 7 the line begins {"address":7, then JsonText's own fields, any withheld list,
    // and a closing brace and line end.
    return "{\"address\":" + DecimalText(reading.address) + "," + text.substr(1) + "}\n";
}

std::string HeardTableText(const ColumnTitles& titles, const LocalTime& time, const HeardReading& reading) {
    std::string text = Say(Message::MeterHeading, {{"address", DecimalText(reading.address)}}) + "  " +
                       IsoTimeText(time) + "\n" + TableText(titles, reading.reply, reading.shown);
    // The withheld line is added only when at least one carried register waits for the format
    // register.
    if (reading.withheld.any()) text += Say(Message::ListenWithheld, {{"registers", WithheldNames(reading)}}) + "\n";
    return text;
}

std::string HeardWriteJson(const HeardWrite& write) {
    std::string text = "{\"address\":" + DecimalText(write.address) + ",\"write\":{\"register\":";
    AppendJsonString(text, RegisterAddressName(write.registerAddress));
    text += ",\"value\":" + DecimalText(write.value);
    // Echoed is false for refused and unanswered writes alike; only a refused write carries its
    // exception code, which tells the two apart.
    text += std::string(",\"echoed\":") + (write.answer == WriteAnswer::Echoed ? "true" : "false");
    if (write.answer == WriteAnswer::Refused) text += ",\"exception\":" + DecimalText(write.exceptionCode);
    return text + "}}\n";
}

std::string HeardWriteLine(const LocalTime& time, const HeardWrite& write, const RegisterMap& map) {
    // The register's name comes from the map only when the address lies inside it; otherwise that
    // field is empty.
    const auto a = static_cast<std::size_t>(write.registerAddress);
    return Say(Message::ListenWrite, {{"time", IsoTimeText(time)},
                                      {"address", DecimalText(write.address)},
                                      {"register", RegisterAddressName(write.registerAddress)},
                                      {"name", a < map.size() ? RegisterName(map[a].remark) : ""},
                                      {"value", DecimalText(write.value)},
                                      {"answer", AnswerText(write)}}) +
           "\n";
}

// Fills the summary message with the tally's counts and the elapsed milliseconds as ElapsedText
// renders them.
std::string ListenTallyText(const ListenTally& tally, long long elapsedMs) {
    return Say(Message::ListenSummary, {{"readings", DecimalText(tally.readings)},
                                        {"writes", DecimalText(tally.writes)},
                                        {"refused", DecimalText(tally.refused)},
                                        {"elapsed", ElapsedText(elapsedMs)},
                                        {"skipped", DecimalText(tally.traffic.skippedBytes)},
                                        {"unmatched", DecimalText(tally.traffic.unmatchedFrames)}});
}

// The same counts as one JSON line under listened, without the elapsed time.
std::string ListenTallyJson(const ListenTally& tally) {
    return "{\"listened\":{\"readings\":" + DecimalText(tally.readings) + ",\"writes\":" + DecimalText(tally.writes) +
           ",\"refused\":" + DecimalText(tally.refused) +
           ",\"skipped_bytes\":" + DecimalText(tally.traffic.skippedBytes) +
           ",\"unmatched_frames\":" + DecimalText(tally.traffic.unmatchedFrames) + "}}\n";
}
