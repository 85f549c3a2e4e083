/*
 * True while an edit holds replies and the auto-refresh box is still ticked.
 */
#include "control/refresh_hold.h"

#include "interfaces/control_names.h"
#include "interfaces/window.h"

bool RefreshHeldByEdit(const Host& host) {
    return host.program.editHoldsReplies && host.window.Checked(control::kAutoRefreshBox);
}
