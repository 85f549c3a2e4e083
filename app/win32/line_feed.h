#pragma once
// The line's listeners of the running program: every frame sent and
// received, every unanswered request and every reply shown reaches the trend
// window, and each reply shown reaches the recording.
struct Host;
struct Recording;
class TrendWindow;

void FeedLineListeners(Host& host, TrendWindow& trend, Recording& recording);
