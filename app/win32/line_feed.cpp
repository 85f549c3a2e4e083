/*
 * Passes FeedTrendAndRecording the host, trend window and recording, LocalTimeOf for timestamps,
 * and a callback that shows each recording it is handed in the trend window.
 */
#include "app/win32/line_feed.h"

#include "app/local_clock/local_clock.h"
#include "app/win32/recording_menu.h"
#include "app/win32/trend_window.h"
#include "control/line_feed.h"

void FeedLineListeners(Host& host, TrendWindow& trend, Recording& recording) {
    FeedTrendAndRecording(host, trend, recording, LocalTimeOf,
                          [&trend](const Recording& shown) { ShowRecording(trend, shown); });
}
