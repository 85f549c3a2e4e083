// The console program against a meter that sends every reply twice, the
// second time unasked: the copy's tail must not spoil the next answer.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/meter_process.h"
#include "tests/e2e/meter_trace.h"

namespace {

TEST(ReaderAgainstUnaskedCopies, DecodesNineInTenRequestsAtAFifthOfASecond) {
    QTemporaryDir dir;
    const QString link = dir.filePath("meter");
    const QString trace = dir.filePath("trace");
    const QString csv = dir.filePath("readings.csv");
    MeterProcess meter(METER_SIM_PATH, link, {"--baud", "9600", "--unsolicited", "1", "--trace", trace});
    ASSERT_TRUE(meter.Ready()) << meter.Log();

    QProcess reader;
    reader.start(READER_PATH, {"watch", "--port", link, "--baud", "9600", "--interval", "0.2", "--duration", "6",
                               "--format", "csv", "--output", csv});
    ASSERT_TRUE(reader.waitForFinished(30000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();

    // Each request the meter answered is one reply in its trace; each reading
    // decoded is one line of the file after its header.
    const TraceEvents events = TraceFollower(trace.toStdString()).ReadNew();
    const std::size_t requests = events.replies.size();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const long long readings = file.readAll().count('\n') - 1;
    ASSERT_GE(requests, 20u);
    EXPECT_GE(static_cast<double>(readings), 0.9 * static_cast<double>(requests))
        << readings << " readings for " << requests << " requests";
}

}  // namespace
