/*
 * Turns a lamp state into its 0x00BBGGRR fill; Unlit leaves the switch and gets 0, all channels
 * off.
 */
#include "control/meter_session.h"

std::uint32_t LampColour(LampState lamp) {
    switch (lamp) {
        case LampState::Ready:
            return LampGreen;
        case LampState::Waiting:
            return LampRed;
        case LampState::Disconnected:
            return LampGray;
        case LampState::Unlit:
            break;
    }
    return 0;
}
