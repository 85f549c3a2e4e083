#pragma once
// The logic's texts are UTF-8; Qt's are QString.
#include <QString>
#include <string>
#include <string_view>

#include "messages/messages.h"

inline QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string ToUtf8(const QString& text) { return text.toStdString(); }

// A message of the catalogue in the user's language, for a Qt control.
inline QString Said(Message message, std::initializer_list<Fact> facts = {}) { return ToQString(Say(message, facts)); }
