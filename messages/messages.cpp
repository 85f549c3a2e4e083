/*
 * Takes a message's text from the Chinese catalogue for Chinese and from the English catalogue
 * otherwise, then fills each {name} placeholder with the fact of that name. Say uses the language
 * last set by UseLanguage. SayCount chooses between a singular and a plural message by the count
 * and passes the count as the "count" fact.
 */
#include "messages/messages.h"

#include "messages/message_catalogue.h"
#include "link/number_texts.h"

std::string_view MessageText(Language language, Message message) {
    const Catalogue& catalogue = language == Language::Chinese ? kChineseCatalogue : kEnglishCatalogue;
    return catalogue[static_cast<size_t>(message)];
}

std::string SayIn(Language language, Message message, std::initializer_list<Fact> facts) {
    const std::string_view text = MessageText(language, message);
    std::string said;
    said.reserve(text.size() + 32);
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find('{', at);
        // With no '{' left, close stays npos too. A '{' with no '}' after it ends the loop the
        // same way, so the rest of the text is added below as written.
        const size_t close = open == std::string_view::npos ? open : text.find('}', open);
        if (close == std::string_view::npos) break;
        said.append(text, at, open - at);
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const Fact* fact = nullptr;
        for (const Fact& f : facts) {
            // The search runs to the end without stopping, so a name given twice takes its last
            // fact.
            if (f.name == name) fact = &f;
        }
        // A fact nobody gave stays in braces, where a reader (and a test) sees it.
        if (fact != nullptr)
            said += fact->text;
        else
            said.append(text, open, close - open + 1);
        at = close + 1;
    }
    // Adds what follows the last placeholder. With "{count} request" and count "3", the loop adds
    // "3" and stops at 7, and this adds " request".
    said.append(text.substr(std::min(at, text.size())));
    return said;
}

std::string Say(Message message, std::initializer_list<Fact> facts) { return SayIn(CurrentLanguage(), message, facts); }

std::string SayCount(Message one, Message many, long long count) {
    // Only exactly 1 takes the singular message, so 0 and -1 give the plural, as in "0 requests".
    return Say(count == 1 ? one : many, {{"count", DecimalText(count)}});
}
