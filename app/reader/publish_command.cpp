/*
 * Runs the publish command. It checks every sink address first, then opens the influx file, the
 * Prometheus endpoint, the MQTT broker and the serial line, tells the service manager it is ready,
 * and polls each meter address in rounds. Each round reads every meter in turn, feeds the outcome
 * to the line watch, updates its counts, and sends good readings to MQTT and influx. After each
 * round the Prometheus page is rebuilt from all meters' metrics. A lost line is dropped and looked
 * for again at most every kReopenEveryMs while rounds go on, and meanwhile every meter counts one
 * unanswered request per round.
 */
#include "app/reader/publish_command.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/local_clock/local_clock.h"
#include "app/reader/influx_sink.h"
#include "app/reader/mqtt_files.h"
#include "app/reader/mqtt_sink.h"
#include "app/reader/platform.h"
#include "app/reader/prometheus_endpoint.h"
#include "app/reader/service_manager.h"
#include "app/reader/stderr_lines.h"
#include "app/reader/steady_poll_clock.h"
#include "control/publish_influx.h"
#include "control/publish_prometheus.h"
#include "control/reconnecting_line.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

// The broker login from the environment, or else from the password file;
// the service is given that file as its credential mqtt-login.
bool LoginOf(PublishOptions options, BrokerLogin& login, std::string& problem) {
    if (const char* user = std::getenv("QAVN_MQTT_USER")) login.user = user;
    if (const char* password = std::getenv("QAVN_MQTT_PASSWORD")) login.password = password;
    // options is a copy, so filling in the service's credential file here leaves the caller's
    // options untouched.
    if (options.mqttPasswordFile.empty()) options.mqttPasswordFile = ServiceCredentialFile("mqtt-login");
    // With no file given and no credential, the environment's values, possibly unset, are the
    // whole login.
    if (options.mqttPasswordFile.empty()) return true;
    return ReadPasswordFile(options.mqttPasswordFile, login, problem);
}

// Wall-clock milliseconds since the Unix epoch, used for lastGoodUnixMs and, times 1000000, for
// the influx line's nanosecond timestamp; the rounds themselves are timed by the poll clock.
long long UnixMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// One meter address as the publisher follows it.
struct FollowedMeter {
    MeterMetrics metrics;
    MeterAvailability availability;
    bool problemSaid = false;  // its last failure was told; said again only after an answer
};

}  // namespace

int RunPublish(const LineOptions& line, const PublishOptions& options) {
    // Every setup failure below returns before TellServiceReady, so the service manager never sees
    // a half-set-up publisher as ready.
    if (options.mqtt.empty() && options.prometheus.empty() && options.influx.empty()) {
        return Fail(ExitStatus::BadCommandLine, Say(Message::PublishNoSink));
    }
    std::optional<BrokerAddress> broker;
    if (!options.mqtt.empty() && !(broker = BrokerAddressOf(options.mqtt))) {
        return Fail(ExitStatus::BadCommandLine, Say(Message::MqttBadUrl, {{"url", options.mqtt}}));
    }
    std::optional<ListenAddress> listen;
    if (!options.prometheus.empty() && !(listen = ListenAddressOf(options.prometheus))) {
        return Fail(ExitStatus::BadCommandLine, Say(Message::PrometheusBadAddress, {{"text", options.prometheus}}));
    }
    WatchForStopSignals();
    std::string problem;

    std::unique_ptr<InfluxSink> influx;
    if (!options.influx.empty() && !(influx = InfluxSink::Open(options.influx, problem))) {
        return Fail(ExitStatus::PortNotOpen, problem);
    }
    std::unique_ptr<PrometheusEndpoint> prometheus;
    if (listen && !(prometheus = PrometheusEndpoint::Start(*listen, problem))) {
        return Fail(ExitStatus::PortNotOpen, problem);
    }
    std::unique_ptr<MqttSink> mqtt;
    if (broker) {
        MqttSettings settings{*broker, options.mqttCa, {}, options.discoveryPrefix};
        if (!LoginOf(options, settings.login, problem) || !CheckCaFile(options.mqttCa, problem)) {
            return Fail(ExitStatus::BadCommandLine, problem);
        }
        if (!(mqtt = MqttSink::Connect(settings, problem))) return Fail(ExitStatus::PortNotOpen, problem);
    }
    // The port must open at the start; only a loss after this point is tolerated and retried.
    std::unique_ptr<SerialLine> serial = OpenLine(line.port, line.exchange.baudRate, problem);
    if (!serial) return Fail(ExitStatus::PortNotOpen, problem);

    const std::vector<int>& addresses = line.meters;
    std::vector<FollowedMeter> meters(addresses.size());
    for (size_t m = 0; m < addresses.size(); ++m) meters[m].metrics.address = addresses[m];

    WatchedPollClock clock;
    TellServiceReady();
    // For example, 0.5 s gives 500 ms; the cast truncates any fraction of a millisecond.
    const auto intervalMs = static_cast<long long>(options.intervalSeconds * 1000);
    long long reopenDueMs = 0;  // a lost device is looked for once a second, as watch does
    LineWatch lineWatch;
    // dueMs is the current round's start, and each round waits until dueMs + intervalMs, so rounds
    // keep a fixed pace instead of drifting by the time each round takes.
    for (long long dueMs = clock.NowMs(); !clock.StopRequested(); dueMs += intervalMs) {
        // A reopen is tried only at a round's start. If it fails, serial stays empty and every
        // meter in the round is counted as unanswered without being asked.
        if (!serial && clock.NowMs() >= reopenDueMs) {
            serial = OpenLine(line.port, line.exchange.baudRate, problem);
            reopenDueMs = clock.NowMs() + kReopenEveryMs;
        }
        for (FollowedMeter& meter : meters) {
            // A stop request ends the round between meters, never in the middle of an exchange.
            if (clock.StopRequested()) break;
            clock.TellAlive();
            MeterMetrics& metrics = meter.metrics;
            ExchangeOutcome outcome;
            if (serial) {
                outcome = ReadRegisters(*serial, SettingsFor(line, metrics.address));
            } else {
                outcome.status = ExitStatus::PortNotOpen;  // the line is away: nothing was asked
            }
            // PortNotOpen is the only status taken to mean the line is gone, whether ReadRegisters
            // gave it or no line was open.
            const bool lineLost = outcome.status == ExitStatus::PortNotOpen;
            if (const LineNews news = NoteExchange(lineWatch, lineLost, clock.NowMs());
                news.change != LineChange::None) {
                SayOnStderr(news.change == LineChange::Lost ? Severity::Warning : Severity::Info,
                            LineNewsText(news, line.exchange.pace, IsoTimeText(LocalTimeNow()), line.port));
            }
            // A reading the line's loss kept from the meter is a request left unanswered.
            metrics.unanswered += outcome.counts.unanswered + (lineLost ? 1 : 0);
            // Refused answers are counted with the damaged ones.
            metrics.damaged += outcome.counts.damaged + outcome.counts.refused;
            const bool answered = outcome.status == ExitStatus::Done;
            if (answered) {
                ++metrics.good;
                // The local time goes to MQTT; the Unix milliseconds go to influx and to
                // lastGoodUnixMs.
                const LocalTime time = LocalTimeNow();
                const long long unixMs = UnixMs();
                PublishedReading reading = PublishedReadingOf(DecodeReading(outcome.frame), metrics.address);
                // Publish's outcome is not checked here; only a failed influx write ends the
                // publisher.
                if (mqtt) mqtt->Publish(time, reading);
                // One rule for a sink that fails: the publisher stops, said, and a service is started again.
                if (influx && !influx->Write(InfluxLine(reading, unixMs * 1000000))) {
                    return Fail(ExitStatus::OutputNotWritten, influx->Problem());
                }
                // reading.quantities is moved out only after both sinks have used the reading.
                metrics.meter = reading.meter;
                metrics.lastGoodUnixMs = unixMs;
                metrics.quantities = std::move(reading.quantities);
                meter.problemSaid = false;
            } else if (!lineLost && !meter.problemSaid) {
                meter.problemSaid = true;
                SayOnStderr(Severity::Warning, Say(Message::PublishMeterSilent, {{"id", DecimalText(metrics.address)},
                                                                                 {"problem", outcome.problem}}));
            }
            // The next reopen waits a full kReopenEveryMs from now.
            if (outcome.status == ExitStatus::PortNotOpen && serial) {
                serial.reset();
                reopenDueMs = clock.NowMs() + kReopenEveryMs;
            }
            metrics.up = answered;
            // Availability is sent only when TakeRound returns true and a good reading has already
            // given the meter's name, since SetAvailability is keyed by that name.
            if (TakeRound(meter.availability, answered) && mqtt && !metrics.meter.empty()) {
                mqtt->SetAvailability(metrics.meter, meter.availability.online);
            }
        }
        if (prometheus) {
            std::vector<MeterMetrics> all;
            for (const FollowedMeter& meter : meters) all.push_back(meter.metrics);
            prometheus->Update(MetricsText(all));
        }
        // A round that overran its interval is not made up for with a burst.
        if (dueMs + intervalMs < clock.NowMs()) dueMs = clock.NowMs() - intervalMs;
        clock.WaitUntil(dueMs + intervalMs);
    }
    // Reached only once a stop request is seen.
    return static_cast<int>(ExitStatus::Done);
}
