/*
 * Turns a Modbus exception code into a sentence in the user's language through Say. Codes 1 to 6
 * each have their own message, and any other code, zero and negatives included, gets the unnamed
 * one.
 */
#include "control/modbus_exceptions.h"

#include "messages/messages.h"

std::string ExceptionMeaning(int code) {
    switch (code) {
        case 1:
            return Say(Message::ExceptionIllegalFunction);
        case 2:
            return Say(Message::ExceptionIllegalAddress);
        case 3:
            return Say(Message::ExceptionIllegalValue);
        case 4:
            return Say(Message::ExceptionDeviceFailure);
        case 5:
            return Say(Message::ExceptionAcknowledge);
        case 6:
            return Say(Message::ExceptionBusy);
        default:
            return Say(Message::ExceptionUnnamed);
    }
}
