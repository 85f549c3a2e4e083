// `qavn_meter publish` against real servers: a mosquitto broker (with a
// password file, and with TLS from a CA made here), Prometheus's promtool,
// and influxd; the meter is the simulated one.
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/meter_process.h"
#include "tests/publish/mqtt_listener.h"
#include "tests/publish/repeating_broker.h"
#include "tests/publish/servers.h"

namespace {

// The simulated meter's serial number registers (2024-05, day 15 batch 3, 1024) and address 1.
constexpr const char* kMeter = "1805-0f03-0400-a1";

const std::vector<std::string> kKeys{"voltage",      "current",      "power",       "temperature",
                                     "temperature2", "remaining_ah", "consumed_wh", "state_of_charge"};

QJsonObject JsonObject(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

bool Has(const std::vector<Received>& messages, const std::string& topic, const std::string& payload = {}) {
    for (const Received& m : messages) {
        if (m.topic == topic && (payload.empty() || m.payload == payload)) return true;
    }
    return false;
}

size_t CountOf(const std::vector<Received>& messages, const std::string& topic) {
    size_t n = 0;
    for (const Received& m : messages) n += m.topic == topic ? 1 : 0;
    return n;
}

class PublishTest : public ::testing::Test {
protected:
    void StartMeter(const QStringList& options = {"--freeze"}) {
        meter_.emplace(METER_SIM_PATH, Path("meter"), options);
        ASSERT_TRUE(meter_->Ready()) << meter_->Log();
    }
    QString Path(const char* name) const { return dir_.filePath(name); }

    static QProcessEnvironment English() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QAVN_LANG", "en");
        environment.remove("QAVN_MQTT_USER");
        environment.remove("QAVN_MQTT_PASSWORD");
        return environment;
    }

    // What the decoder shows for the frozen meter, by quantity: the reader's
    // JSON numbers, and power as their product.
    std::map<std::string, double> DecodedNumbers() {
        QProcess reader;
        reader.start(READER_PATH, {"read", "--port", Path("meter"), "--format", "json"});
        EXPECT_TRUE(reader.waitForFinished(20000));
        const QJsonArray rows = QJsonDocument::fromJson(reader.readAllStandardOutput()).object()["registers"].toArray();
        const std::map<std::string, int> registers{{"voltage", 3},         {"current", 4},      {"temperature", 5},
                                                   {"temperature2", 6},    {"remaining_ah", 7}, {"consumed_wh", 8},
                                                   {"state_of_charge", 11}};
        std::map<std::string, double> numbers;
        for (const auto& [key, address] : registers) numbers[key] = rows[address].toObject()["number"].toDouble();
        numbers["power"] = numbers["voltage"] * numbers["current"];
        return numbers;
    }

    // Starts the publisher; it runs until Stop or the end of the test.
    void StartPublisher(const QStringList& options, const QProcessEnvironment& environment = English()) {
        publisher_ = std::make_unique<QProcess>();
        publisher_->setProcessEnvironment(environment);
        publisher_->start(
            READER_PATH,
            QStringList{"publish", "--port", Path("meter"), "--retries", "0", "--interval", "0.2"} + options);
        ASSERT_TRUE(publisher_->waitForStarted(5000));
    }
    void SignalPublisher(int signal) {
        ::kill(static_cast<pid_t>(publisher_->processId()), signal);
        ASSERT_TRUE(publisher_->waitForFinished(10000));
    }
    // What `promtool check metrics` says is wrong with a /metrics body; "" when it accepts it.
    static std::string PromtoolFindsFault(const std::string& body) {
        QProcess promtool;
        promtool.start("promtool", {"check", "metrics"});
        promtool.write(QByteArray::fromStdString(body));
        promtool.closeWriteChannel();
        if (!promtool.waitForFinished(20000)) return "promtool did not finish";
        if (promtool.exitStatus() == QProcess::NormalExit && promtool.exitCode() == 0) return "";
        const std::string said = promtool.readAllStandardError().toStdString();
        return said.empty() ? "promtool refused the body" : said;
    }
    std::string PublisherSaid() { return publisher_->readAllStandardError().toStdString(); }

    void TearDown() override {
        if (publisher_ && publisher_->state() != QProcess::NotRunning) SignalPublisher(SIGTERM);
    }

    // Runs the publisher to its end with `options`; its status and what it said.
    int PublisherEnds(const QStringList& options, std::string& said, const QProcessEnvironment& env = English()) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(READER_PATH, QStringList{"publish", "--port", Path("no-meter")} + options);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        said = process.readAllStandardError().toStdString();
        return process.exitCode();
    }

    QStringList MqttLogin(const Broker& broker) const {
        return {"--mqtt", "mqtt://127.0.0.1:" + QString::number(broker.port()), "--mqtt-password-file",
                broker.Path("login")};
    }
    static void WriteLoginFile(const Broker& broker, const std::string& password = Broker::kPassword) {
        QFile file(broker.Path("login"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(Broker::kUser) + ":" + QByteArray::fromStdString(password) + "\n");
    }

    QTemporaryDir dir_;
    std::optional<MeterProcess> meter_;
    std::unique_ptr<QProcess> publisher_;
};

TEST_F(PublishTest, DiscoveryIsRetainedAndNamesEveryQuantityOfTheMeter) {
    Broker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log();
    WriteLoginFile(broker);
    StartMeter();
    StartPublisher(MqttLogin(broker) + QStringList{"--discovery-prefix", "ha"});
    const std::string prefix = std::string("ha/sensor/") + kMeter + "/";
    {
        MqttListener first(broker.port(), "ha/#");
        ASSERT_TRUE(first.Ready());
        ASSERT_TRUE(first.WaitFor([&](const auto& m) { return CountOf(m, prefix + "state_of_charge/config") > 0; }))
            << PublisherSaid();
    }
    // A client that comes later gets every config from the broker's store.
    MqttListener later(broker.port(), "ha/#");
    ASSERT_TRUE(later.Ready());
    ASSERT_TRUE(later.WaitFor([&](const auto& m) {
        size_t configs = 0;
        for (const Received& r : m) configs += r.retained && r.topic.ends_with("/config") ? 1 : 0;
        return configs >= kKeys.size();
    }));

    struct Expected {
        const char *key, *deviceClass, *stateClass, *unit;
    };
    for (const Expected& e :
         {Expected{"voltage", "voltage", "measurement", "V"}, Expected{"current", "current", "measurement", "A"},
          Expected{"power", "power", "measurement", "W"}, Expected{"temperature", "temperature", "measurement", "°C"},
          Expected{"temperature2", "temperature", "measurement", "°C"},
          Expected{"remaining_ah", nullptr, "measurement", "Ah"},
          Expected{"consumed_wh", "energy", "total_increasing", "Wh"},
          Expected{"state_of_charge", "battery", "measurement", "%"}}) {
        SCOPED_TRACE(e.key);
        const QJsonObject config = JsonObject(later.Last(prefix + e.key + "/config"));
        ASSERT_FALSE(config.isEmpty());
        EXPECT_EQ(config["unique_id"].toString().toStdString(), std::string("qavn_") + kMeter + "_" + e.key);
        EXPECT_EQ(config["state_topic"].toString().toStdString(), std::string("qavn/") + kMeter + "/state");
        EXPECT_EQ(config["value_template"].toString().toStdString(), std::string("{{ value_json.") + e.key + " }}");
        EXPECT_EQ(config["device_class"].toString().toStdString(), e.deviceClass ? e.deviceClass : "");
        EXPECT_EQ(config.contains("device_class"), e.deviceClass != nullptr);
        EXPECT_EQ(config["state_class"].toString().toStdString(), e.stateClass);
        EXPECT_EQ(config["unit_of_measurement"].toString().toStdString(), e.unit);
        const QJsonArray availability = config["availability"].toArray();
        ASSERT_EQ(availability.size(), 2);
        EXPECT_EQ(availability[0].toObject()["topic"].toString(), "qavn/bridge/status");
        EXPECT_EQ(availability[1].toObject()["topic"].toString().toStdString(),
                  std::string("qavn/") + kMeter + "/availability");
        const QJsonObject device = config["device"].toObject();
        EXPECT_EQ(device["identifiers"].toArray()[0].toString().toStdString(), std::string("qavn_") + kMeter);
        EXPECT_EQ(device["sw_version"].toString(), "V1.00");
        EXPECT_FALSE(device["name"].toString().isEmpty());
        EXPECT_FALSE(device["model"].toString().isEmpty());
    }
}

TEST_F(PublishTest, StateHoldsTheDecodersNumbersAndTheBridgeSaysOnlineThenItsLastWill) {
    Broker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log();
    StartMeter();
    const std::map<std::string, double> decoded = DecodedNumbers();
    MqttListener listener(broker.port(), "qavn/#");
    ASSERT_TRUE(listener.Ready());
    QProcessEnvironment environment = English();
    environment.insert("QAVN_MQTT_USER", Broker::kUser);
    environment.insert("QAVN_MQTT_PASSWORD", Broker::kPassword);
    StartPublisher({"--mqtt", "mqtt://127.0.0.1:" + QString::number(broker.port())}, environment);

    const std::string stateTopic = std::string("qavn/") + kMeter + "/state";
    ASSERT_TRUE(listener.WaitFor([&](const auto& m) {
        return CountOf(m, stateTopic) >= 2 && Has(m, "qavn/bridge/status", "online") &&
               Has(m, std::string("qavn/") + kMeter + "/availability", "online");
    })) << PublisherSaid();
    const QJsonObject state = JsonObject(listener.Last(stateTopic));
    EXPECT_TRUE(state["time"].toString().contains('T'));
    for (const std::string& key : kKeys) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(state.contains(QString::fromStdString(key)));
        EXPECT_NEAR(state[QString::fromStdString(key)].toDouble(), decoded.at(key),
                    1e-9 * std::max(1.0, std::abs(decoded.at(key))));
    }

    SignalPublisher(SIGKILL);
    ASSERT_TRUE(listener.WaitFor(
        [](const auto& m) { return m.back().topic == "qavn/bridge/status" && m.back().payload == "offline"; }));
    MqttListener later(broker.port(), "qavn/bridge/status");
    ASSERT_TRUE(later.Ready());
    EXPECT_TRUE(
        later.WaitFor([](const auto& m) { return !m.empty() && m.back().retained && m.back().payload == "offline"; }));
}

TEST_F(PublishTest, AnnouncesAgainWhenHomeAssistantComesOnlineAndResumesAfterTheBrokerRestarts) {
    Broker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log();
    WriteLoginFile(broker);
    StartMeter();
    // The line protocol file counts the readings, whether the broker is there or not.
    StartPublisher(MqttLogin(broker) + QStringList{"--influx", Path("readings.lp")});
    auto readings = [this] {
        QFile file(Path("readings.lp"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    const std::string config = std::string("homeassistant/sensor/") + kMeter + "/voltage/config";
    const std::string stateTopic = std::string("qavn/") + kMeter + "/state";
    {
        MqttListener listener(broker.port(), "#");
        ASSERT_TRUE(listener.Ready());
        ASSERT_TRUE(listener.WaitFor([&](const auto& m) { return CountOf(m, stateTopic) > 0; })) << PublisherSaid();
        const size_t before = CountOf(listener.Messages(), config);
        listener.Publish("homeassistant/status", "online");
        EXPECT_TRUE(listener.WaitFor([&](const auto& m) {
            for (const Received& r : m) {
                if (r.topic == config && !r.retained && CountOf(m, config) > before) return true;
            }
            return false;
        })) << "no new discovery after homeassistant/status online";
    }

    const QDateTime stopped = QDateTime::currentDateTime();
    broker.Stop();
    const qsizetype before = readings();
    const QDeadlineTimer deadline(10000);
    while (readings() < before + 5 && !deadline.hasExpired()) QThread::msleep(20);
    ASSERT_GE(readings(), before + 5);
    ASSERT_TRUE(broker.Start()) << broker.Log();
    const QDateTime back = QDateTime::currentDateTime();
    // The broker kept nothing; the publisher connects again by itself and says it all anew.
    MqttListener listener(broker.port(), "#");
    ASSERT_TRUE(listener.Ready());
    EXPECT_TRUE(listener.WaitFor(
        [&](const auto& m) {
            return Has(m, config) && Has(m, "qavn/bridge/status", "online") && CountOf(m, stateTopic) >= 2;
        },
        20000))
        << PublisherSaid();
    EXPECT_TRUE(publisher_->state() == QProcess::Running);
    // Of the readings taken while the broker was away, only the last one was kept for it.
    int whileAway = 0;
    for (const Received& m : listener.Messages()) {
        if (m.topic != stateTopic) continue;
        const QDateTime taken = QDateTime::fromString(JsonObject(m.payload)["time"].toString(), Qt::ISODateWithMs);
        whileAway += taken > stopped && taken < back ? 1 : 0;
    }
    EXPECT_EQ(whileAway, 1);
}

TEST_F(PublishTest, AMeterThatFallsSilentGoesOfflineAfterThreeRoundsAndBackOnlineWhenItAnswers) {
    Broker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log();
    WriteLoginFile(broker);
    StartMeter({"--freeze", "--silent-from", "5", "--silent-count", "6"});
    MqttListener listener(broker.port(), std::string("qavn/") + kMeter + "/availability");
    ASSERT_TRUE(listener.Ready());
    StartPublisher(MqttLogin(broker));
    ASSERT_TRUE(listener.WaitFor([](const auto& m) { return m.size() >= 3; }, 30000)) << PublisherSaid();
    const std::vector<Received> said = listener.Messages();
    EXPECT_EQ(said[0].payload, "online");
    EXPECT_EQ(said[1].payload, "offline");
    EXPECT_EQ(said[2].payload, "online");
}

TEST_F(PublishTest, MqttsWithTheTestsOwnCaPublishesAndAWrongNameIsRefused) {
    Broker broker(true);
    ASSERT_TRUE(broker.Start()) << broker.Log();
    WriteLoginFile(broker);
    StartMeter();
    MqttListener listener(broker.port(), "qavn/+/state");
    ASSERT_TRUE(listener.Ready());
    const QStringList tls{"--mqtt-ca", broker.caFile(), "--mqtt-password-file", broker.Path("login")};
    StartPublisher(QStringList{"--mqtt", "mqtts://localhost:" + QString::number(broker.tlsPort())} + tls);
    EXPECT_TRUE(listener.WaitFor([](const auto& m) { return !m.empty(); })) << PublisherSaid();
    SignalPublisher(SIGTERM);
    EXPECT_EQ(publisher_->exitCode(), 0);

    // The certificate is made out to "localhost", not to the address.
    std::string said;
    EXPECT_EQ(
        PublisherEnds(QStringList{"--mqtt", "mqtts://127.0.0.1:" + QString::number(broker.tlsPort())} + tls, said), 3);
    EXPECT_NE(said.find("TLS"), std::string::npos) << said;
}

TEST_F(PublishTest, FaultsAtTheStartAreSaidPlainlyWithStatus3) {
    Broker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log();
    WriteLoginFile(broker, "wrong");
    const int closedPort = FreePort();
    const int takenPort = broker.port();
    struct Case {
        QStringList options;
        int status;
        const char* words;
    };
    const std::vector<Case> cases{
        {MqttLogin(broker), 3, "refused the login"},
        {{"--mqtt", "mqtt://127.0.0.1:" + QString::number(closedPort)}, 3, "cannot be reached"},
        {{"--prometheus", "127.0.0.1:" + QString::number(takenPort)}, 3, "Cannot serve /metrics"},
        {{"--mqtt", "http://127.0.0.1"}, 2, "is not mqtt://"},
        {{"--prometheus", "here"}, 2, "is not [HOST:]PORT"},
        {{}, 2, "Nothing to publish to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        std::string said;
        EXPECT_EQ(PublisherEnds(c.options, said), c.status);
        EXPECT_NE(said.find(c.words), std::string::npos) << said;
    }
}

TEST_F(PublishTest, PasswordAndCaFilesThatCannotServeAreSaidWithWhatToDoAndStatus2) {
    auto write = [this](const char* name, const QByteArray& text) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("empty", "");
    write("login", "meter:secret\n");
    write("key.pem", "-----BEGIN PRIVATE KEY-----\nMIGHAgEA\n-----END PRIVATE KEY-----\n");
    const QStringList mqtts{"--mqtt", "mqtts://127.0.0.1:" + QString::number(FreePort())};
    struct Case {
        QStringList options;
        const char* words;
    };
    const std::vector<Case> cases{
        {mqtts + QStringList{"--mqtt-password-file", Path("none")}, "does not exist"},
        {mqtts + QStringList{"--mqtt-password-file", Path("empty")}, "is empty"},
        {mqtts + QStringList{"--mqtt-password-file", dir_.path()}, "is a folder"},
        {mqtts + QStringList{"--mqtt-password-file", Path("login"), "--mqtt-ca", Path("none")},
         "(--mqtt-ca) does not exist"},
        {mqtts + QStringList{"--mqtt-password-file", Path("login"), "--mqtt-ca", Path("key.pem")},
         "holds no certificate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(' ').toStdString());
        std::string said;
        EXPECT_EQ(PublisherEnds(c.options, said), 2);
        EXPECT_NE(said.find(c.words), std::string::npos) << said;
    }
}

TEST_F(PublishTest, AHundredOnlinesInABurstAreAnsweredWithOneSetOfAnnouncements) {
    Broker broker;
    ASSERT_TRUE(broker.Start()) << broker.Log();
    WriteLoginFile(broker);
    StartMeter();
    StartPublisher(MqttLogin(broker));
    const std::string config = std::string("homeassistant/sensor/") + kMeter + "/voltage/config";
    const std::string stateTopic = std::string("qavn/") + kMeter + "/state";
    MqttListener listener(broker.port(), "#");
    ASSERT_TRUE(listener.Ready());
    ASSERT_TRUE(listener.WaitFor([&](const auto& m) { return CountOf(m, stateTopic) > 0; })) << PublisherSaid();
    const size_t configsBefore = CountOf(listener.Messages(), config);
    const size_t bridgeBefore = CountOf(listener.Messages(), "qavn/bridge/status");

    for (int i = 0; i < 100; ++i) listener.Publish("homeassistant/status", "online");
    // Once the whole burst came back to us, and five more states after it,
    // the publisher has had it all.
    ASSERT_TRUE(listener.WaitFor([&](const auto& m) { return CountOf(m, "homeassistant/status") >= 100; }));
    const size_t statesThen = CountOf(listener.Messages(), stateTopic);
    ASSERT_TRUE(listener.WaitFor([&](const auto& m) { return CountOf(m, stateTopic) >= statesThen + 5; }))
        << PublisherSaid();
    EXPECT_EQ(CountOf(listener.Messages(), config), configsBefore + 1);
    EXPECT_EQ(CountOf(listener.Messages(), "qavn/bridge/status"), bridgeBefore + 1);
}

TEST_F(PublishTest, ABrokerThatRepeatsItsConnackAndNeverAcknowledgesGetsEachTopicOnceAnew) {
    RepeatingBroker broker(200, 10);
    ASSERT_NE(broker.port(), 0);
    StartMeter();
    StartPublisher({"--mqtt", "mqtt://127.0.0.1:" + QString::number(broker.port()), "--influx", Path("readings.lp")});
    auto readings = [this] {
        QFile file(Path("readings.lp"));
        return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : 0;
    };
    ASSERT_TRUE(broker.WaitFor([](RepeatingBroker& b) { return b.ConnacksSent() >= 201; }, 30000)) << PublisherSaid();
    // Ten more readings after the last repeat, none of them acknowledged either.
    const qsizetype before = readings();
    const QDeadlineTimer deadline(10000);
    while (readings() < before + 10 && !deadline.hasExpired()) QThread::msleep(20);
    ASSERT_GE(readings(), before + 10);

    std::map<std::string, int> anew;
    size_t again = 0;
    for (const ReceivedPublish& p : broker.Publishes()) {
        if (p.duplicate) {
            ++again;
        } else {
            ++anew[p.topic];
        }
    }
    // The bridge's status, eight configs, the meter's availability and its state.
    EXPECT_EQ(anew.size(), 11u);
    EXPECT_EQ(anew["qavn/bridge/status"], 1);
    EXPECT_EQ(anew[std::string("qavn/") + kMeter + "/state"], 1);
    for (const auto& [topic, count] : anew) EXPECT_EQ(count, 1) << topic;
    // What the library sends again at each CONNACK is what waits for acknowledgement: one per topic at most.
    EXPECT_LE(again, 201 * anew.size());
    EXPECT_EQ(publisher_->state(), QProcess::Running);
}

TEST_F(PublishTest, MetricsPassPromtoolAndHoldTheDecodersNumbers) {
    StartMeter();
    const std::map<std::string, double> decoded = DecodedNumbers();
    const int port = FreePort();
    StartPublisher({"--prometheus", QString::number(port)});
    ASSERT_TRUE(AcceptsConnections(port)) << PublisherSaid();
    HttpAnswer answer;
    const QDeadlineTimer deadline(10000);
    while (answer.body.find("qavn_voltage_volts{") == std::string::npos && !deadline.hasExpired()) {
        answer = Http(port, "GET", "/metrics");
    }
    ASSERT_EQ(answer.status, 200);

    EXPECT_EQ(PromtoolFindsFault(answer.body), "") << answer.body;

    const std::string labels = std::string("{meter=\"") + kMeter + "\",address=\"1\"";
    auto valueOf = [&](const std::string& series) {
        const size_t at = answer.body.find(series + " ");
        EXPECT_NE(at, std::string::npos) << series;
        return at == std::string::npos ? NAN : std::stod(answer.body.substr(at + series.size() + 1));
    };
    EXPECT_EQ(valueOf("qavn_meter_up" + labels + "}"), 1);
    EXPECT_GE(valueOf("qavn_replies_total" + labels + ",verdict=\"good\"}"), 1);
    EXPECT_DOUBLE_EQ(valueOf("qavn_voltage_volts" + labels + "}"), decoded.at("voltage"));
    EXPECT_DOUBLE_EQ(valueOf("qavn_current_amperes" + labels + "}"), decoded.at("current"));
    EXPECT_NEAR(valueOf("qavn_power_watts" + labels + "}"), decoded.at("power"), 1e-6);
    EXPECT_DOUBLE_EQ(valueOf("qavn_temperature_celsius" + labels + ",sensor=\"1\"}"), decoded.at("temperature"));
    EXPECT_DOUBLE_EQ(valueOf("qavn_temperature_celsius" + labels + ",sensor=\"2\"}"), decoded.at("temperature2"));
    EXPECT_NEAR(valueOf("qavn_remaining_charge_coulombs" + labels + "}"), decoded.at("remaining_ah") * 3600, 1e-6);
    EXPECT_NEAR(valueOf("qavn_consumed_energy_joules_total" + labels + "}"), decoded.at("consumed_wh") * 3600, 1e-6);
    EXPECT_NEAR(valueOf("qavn_state_of_charge_ratio" + labels + "}"), decoded.at("state_of_charge") / 100, 1e-12);
    EXPECT_EQ(Http(port, "GET", "/").status, 404);
}

TEST_F(PublishTest, TwoMetersOnOneLineGiveTwoLabelSetsThatPromtoolAccepts) {
    StartMeter({"--freeze", "--slaves", "1,3"});
    const int port = FreePort();
    StartPublisher({"--id", "1,3", "--prometheus", QString::number(port)});
    ASSERT_TRUE(AcceptsConnections(port)) << PublisherSaid();
    const auto upLine = [](const std::string& body, const char* address) {
        for (size_t at = body.find("qavn_meter_up{"); at != std::string::npos;
             at = body.find("qavn_meter_up{", at + 1)) {
            const std::string line = body.substr(at, body.find('\n', at) - at);
            if (line.find(std::string("address=\"") + address + "\"") != std::string::npos) return line;
        }
        return std::string();
    };
    HttpAnswer answer;
    const QDeadlineTimer deadline(10000);
    while ((upLine(answer.body, "1").empty() || upLine(answer.body, "3").empty() ||
            answer.body.find("qavn_voltage_volts{") == std::string::npos) &&
           !deadline.hasExpired()) {
        answer = Http(port, "GET", "/metrics");
    }
    ASSERT_EQ(answer.status, 200);
    for (const char* address : {"1", "3"}) {
        const std::string up = upLine(answer.body, address);
        ASSERT_GE(up.size(), 2u) << "no series for meter " << address << "\n" << answer.body;
        EXPECT_EQ(up.substr(up.size() - 2), " 1") << answer.body;
        // Each meter is its own series: its id ends in its address.
        EXPECT_NE(up.find(std::string("-a") + address + "\""), std::string::npos) << answer.body;
    }

    EXPECT_EQ(PromtoolFindsFault(answer.body), "") << answer.body;
}

TEST_F(PublishTest, LineProtocolGoesIntoInfluxdbAndComesBackEqual) {
    StartMeter();
    const std::map<std::string, double> decoded = DecodedNumbers();
    Influx influx;
    ASSERT_TRUE(influx.Ready()) << influx.Log();
    StartPublisher({"--influx", Path("readings.lp")});
    const QDeadlineTimer deadline(10000);
    while (QFileInfo(Path("readings.lp")).size() == 0 && !deadline.hasExpired()) QThread::msleep(20);
    QFile lines(Path("readings.lp"));
    SignalPublisher(SIGTERM);
    ASSERT_TRUE(lines.open(QIODevice::ReadOnly));
    const std::string body = lines.readAll().toStdString();
    ASSERT_FALSE(body.empty());
    EXPECT_EQ(body.back(), '\n');

    const int port = influx.httpPort();
    ASSERT_EQ(Http(port, "POST", "/query", "q=CREATE+DATABASE+qavn").status, 200);
    const HttpAnswer written = Http(port, "POST", "/write?db=qavn", body);
    ASSERT_EQ(written.status, 204) << written.body;
    const HttpAnswer read = Http(port, "GET", "/query?db=qavn&q=SELECT+*+FROM+qavn+ORDER+BY+time+DESC+LIMIT+1");
    ASSERT_EQ(read.status, 200);
    const QJsonObject series = QJsonDocument::fromJson(QByteArray::fromStdString(read.body))
                                   .object()["results"]
                                   .toArray()[0]
                                   .toObject()["series"]
                                   .toArray()[0]
                                   .toObject();
    const QJsonArray columns = series["columns"].toArray();
    const QJsonArray row = series["values"].toArray()[0].toArray();
    std::map<std::string, QJsonValue> got;
    for (qsizetype c = 0; c < columns.size(); ++c) got[columns[c].toString().toStdString()] = row[c];
    EXPECT_EQ(got["meter"].toString().toStdString(), kMeter);
    EXPECT_EQ(got["address"].toString(), "1");
    for (const std::string& key : kKeys) {
        SCOPED_TRACE(key);
        EXPECT_NEAR(got[key].toDouble(), decoded.at(key), 1e-9 * std::max(1.0, std::abs(decoded.at(key))));
    }
}

TEST_F(PublishTest, AConfigFileTakesTheOptionsNamesAndNoPassword) {
    StartMeter();
    auto write = [this](const char* name, const QByteArray& text) {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
    write("publish.conf", "# the meter\nport = " + Path("meter").toUtf8() +
                              "\nretries = 0\ninterval = 0.2\ninflux = " + Path("readings.lp").toUtf8() + "\n");
    publisher_ = std::make_unique<QProcess>();
    publisher_->setProcessEnvironment(English());
    publisher_->start(READER_PATH, {"publish", "--config", Path("publish.conf")});
    const QDeadlineTimer deadline(10000);
    while (QFileInfo(Path("readings.lp")).size() == 0 && !deadline.hasExpired()) QThread::msleep(20);
    EXPECT_GT(QFileInfo(Path("readings.lp")).size(), 0) << PublisherSaid();

    write("password.conf", "port = " + Path("meter").toUtf8() + "\nmqtt = mqtt://127.0.0.1\nmqtt-password = x\n");
    std::string said;
    EXPECT_EQ(PublisherEnds({"--config", Path("password.conf")}, said), 2);
    EXPECT_NE(said.find("mqtt-password"), std::string::npos) << said;
}

}  // namespace
