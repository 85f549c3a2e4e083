/*
 * Passes the host's lines to the window's trend and to the recording, with times from LocalTimeOf;
 * the callback shows a recording in the window.
 */
#include "app/qt/line_feed.h"

#include "app/local_clock/local_clock.h"
#include "app/qt/recording_menu.h"
#include "app/qt/trend_menu.h"
#include "app/qt/trend_window.h"
#include "control/line_feed.h"

void FeedLineListeners(Host& host, QtWindow& window, Recording& recording) {
    FeedTrendAndRecording(host, TrendWindowOf(window), recording, LocalTimeOf,
                          [&window](const Recording& shown) { ShowRecording(window, shown); });
}
