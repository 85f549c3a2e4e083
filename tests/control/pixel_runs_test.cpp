#include "control/pixel_runs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A 100-row plot whose axis runs from 0 at the bottom to 100 at the top, so
// value v falls in row 99 - v (v = 100 in row 0).
Chart PlotOf(std::vector<ColumnExtent> columns) {
    Chart chart;
    chart.width = 10;
    chart.height = 100;
    chart.axes = {ValueAxis{"V", AxisScale{0, 100, 10, 0, {}}}};
    chart.series = {DrawnSeries{0x03, 0, std::move(columns)}};
    return chart;
}

std::vector<PixelRun> RunsOf(std::vector<ColumnExtent> columns) {
    const Chart chart = PlotOf(std::move(columns));
    return PixelRuns(chart, chart.series[0]);
}

struct RunsCase {
    const char* name;
    std::vector<ColumnExtent> columns;
    std::vector<PixelRun> runs;
};

class PixelRunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(PixelRunsTest, CoverTheColumnsReadingsAndJoinNeighbours) {
    EXPECT_EQ(RunsOf(GetParam().columns), GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(Cases, PixelRunsTest,
                         ::testing::Values(
                             // column, min, max, minFirst -> column, top, bottom, firstRow, lastRow
                             RunsCase{"Rising", {{2, 10.5, 30.5, true}}, {{2, 69, 89, 89, 69}}},
                             RunsCase{"Falling", {{2, 10.5, 30.5, false}}, {{2, 69, 89, 69, 89}}},
                             RunsCase{"NeighbourBelowStretchesDown",
                                      {{2, 50.5, 50.5, true}, {3, 70.5, 80.5, true}},
                                      {{2, 49, 49, 49, 49}, {3, 19, 49, 29, 19}}},
                             RunsCase{"NeighbourAboveStretchesUp",
                                      {{2, 90.5, 90.5, true}, {3, 10.5, 20.5, false}},
                                      {{2, 9, 9, 9, 9}, {3, 9, 89, 79, 89}}},
                             RunsCase{"NeighbourInsideChangesNothing",
                                      {{2, 50.5, 50.5, true}, {3, 10.5, 90.5, true}},
                                      {{2, 49, 49, 49, 49}, {3, 9, 89, 89, 9}}},
                             RunsCase{"AfterAGapNothingStretches",
                                      {{2, 90.5, 90.5, true}, {5, 10.5, 10.5, true}},
                                      {{2, 9, 9, 9, 9}, {5, 89, 89, 89, 89}}},
                             RunsCase{"TheAxisEndsStayInsideThePlot", {{0, 0, 100, true}}, {{0, 0, 99, 99, 0}}},
                             RunsCase{"BeyondTheAxisStaysInsideThePlot", {{0, -50, 150, true}}, {{0, 0, 99, 99, 0}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PixelRuns, AFlatPlotHasNone) {
    Chart chart = PlotOf({{0, 1, 2, true}});
    chart.height = 0;
    EXPECT_THAT(PixelRuns(chart, chart.series[0]), IsEmpty());
}

TEST(PixelRuns, ComeInTheColumnsOrder) {
    EXPECT_THAT(RunsOf({{0, 1, 1, true}, {1, 1, 1, true}, {7, 1, 1, true}}),
                ElementsAre(::testing::Field(&PixelRun::column, 0), ::testing::Field(&PixelRun::column, 1),
                            ::testing::Field(&PixelRun::column, 7)));
}

}  // namespace
