#include "control/refresh_scheduling.h"

#include <climits>
#include <cmath>
#include <optional>

#include "interfaces/control_names.h"
#include "interfaces/window.h"
#include "control/connection.h"
#include "link/number_texts.h"

namespace {

// Pause between the two read requests of the read-back.
constexpr int kReadBackGapMs = 200;

int TypedRefreshPeriod(const Host& host) { return RefreshPeriod(host.window.Content(control::kIntervalBox)); }

}  // namespace

int RefreshPeriod(std::string_view intervalText) {
    const std::optional<double> seconds = FloatOfText(intervalText);
    if (!seconds) return 0;
    const double milliseconds = std::trunc(*seconds * 1000.0);
    // Written so that NaN also stops the timer.
    if (!(milliseconds >= 1.0)) return 0;
    if (milliseconds >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(milliseconds);
}

void ApplyRefreshInterval(Host& host) {
    if (host.window.Checked(control::kAutoRefreshBox)) {
        host.window.SetTimerPeriod(control::kAutoRefreshTimer, TypedRefreshPeriod(host));
    } else {
        host.window.SetTimerPeriod(control::kAutoRefreshTimer, 0);
    }
}

void OnAutoRefreshTimer(Host& host) { SendReadRequest(host); }

void OnAutoRefreshClicked(Host& host) { ApplyRefreshInterval(host); }

void OnIntervalChanged(Host& host) {
    if (host.window.Checked(control::kAutoRefreshBox)) {
        host.window.SetTimerPeriod(control::kAutoRefreshTimer, TypedRefreshPeriod(host));
    }
}

void OnPostEditTimer(Host& host) {
    // The meter has not yet answered the write, and its time is not up: read
    // back when it has, instead of losing the read-back to the closed gate.
    if (host.session.answer == AnswerWait::Pending) return;
    host.window.SetTimerPeriod(control::kPostEditTimer, 0);
    SendReadRequest(host);
    host.window.Delay(kReadBackGapMs);
    SendReadRequest(host);
    ApplyRefreshInterval(host);
}
