/*
 * These tests check StartOfJsonLines, which judges the text a JSON-lines output file already
 * holds: an empty file gets a header, a file led by this program's reading or summary line is
 * appended to, and any other text is refused.
 */
#include "control/appended_output.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(StartOfJsonLines, AFileOfOnlyThisProgramsLinesIsItsOwnWhicheverLineComesFirst) {
    const std::string reading = "{\"time\":\"2026-12-13T22:14:50.123+01:00\",\"registers\":[{…}]}\n";
    const std::string summary = "{\"summary\":{\"start\":null,\"end\":null,\"duration_s\":0.000,\"readings\":0,";
    struct Case {
        std::string existing;
        OutputStart start;
    };
    for (const Case& c : {
             // The address cases accept a leading address only when it is a bare number followed
             // by a reading or summary. An empty value, a quoted number, or an address with
             // nothing after it is refused, as are "summary" and "time" keys with the wrong shape,
             // and CSV text.
             Case{"", OutputStart::WriteHeader},
             Case{reading, OutputStart::Append},
             // A run whose first round failed leaves its summary alone.
             Case{summary, OutputStart::Append},
             // Several meters lead each line with the meter's address.
             Case{"{\"address\":3," + reading.substr(1), OutputStart::Append},
             Case{"{\"address\":12," + summary.substr(1), OutputStart::Append},
             Case{"{\"address\":," + reading.substr(1), OutputStart::Refuse},
             Case{"{\"address\":\"3\"," + reading.substr(1), OutputStart::Refuse},
             Case{"{\"address\":3}\n", OutputStart::Refuse},
             Case{"{\"summary\":1}\n", OutputStart::Refuse},
             Case{"{\"time\":1}\n", OutputStart::Refuse},
             Case{"name,value\r\n", OutputStart::Refuse},
         }) {
        // The existing text is printed on failure, so the case that went wrong can be identified.
        EXPECT_EQ(StartOfJsonLines(c.existing), c.start) << c.existing;
    }
}

}  // namespace
