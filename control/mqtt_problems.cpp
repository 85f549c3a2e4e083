/*
 * Turns how a file read went, or a broker's refusal code, into a plain sentence built by Say with
 * the path, host or port filled in. The password and CA checks first give each failed FileRead its
 * own message and only then look at the text. A read password file must hold a USER:PASSWORD first
 * line, parsed by LoginOfLine, and a read CA file must hold a PEM certificate marker. ReasonText
 * reshapes a library's sentence so that it can sit inside one of these messages.
 */
#include "control/mqtt_problems.h"

#include "link/number_texts.h"
#include "messages/messages.h"

std::optional<BrokerLogin> LoginOfPasswordFile(const std::string& path, const FileText& file, std::string& problem) {
    switch (file.read) {
        case FileRead::Missing:
            problem = Say(Message::PasswordFileMissing, {{"path", path}});
            return std::nullopt;
        case FileRead::NotAllowed:
            problem = Say(Message::PasswordFileNotAllowed, {{"path", path}});
            return std::nullopt;
        case FileRead::Folder:
            problem = Say(Message::PasswordFileFolder, {{"path", path}});
            return std::nullopt;
        case FileRead::Failed:
            problem = Say(Message::PasswordFileUnreadable, {{"path", path}, {"reason", file.reason}});
            return std::nullopt;
        case FileRead::Read:
            break;
    }
    // An empty file is reported apart from a wrong one, before any parsing.
    if (file.text.empty()) {
        problem = Say(Message::PasswordFileEmpty, {{"path", path}});
        return std::nullopt;
    }
    // Only the text before the first newline is parsed; with no newline, find gives npos and
    // substr takes the whole text. LoginOfLine also drops a trailing '\r', so "bob:s:x\r\n" gives
    // user bob and password s:x.
    std::optional<BrokerLogin> login = LoginOfLine(file.text.substr(0, file.text.find('\n')));
    if (!login) problem = Say(Message::PasswordFileWrong, {{"path", path}});
    return login;
}

std::string CaFileProblem(const std::string& path, const FileText& file) {
    switch (file.read) {
        case FileRead::Missing:
            return Say(Message::MqttCaMissing, {{"path", path}});
        case FileRead::NotAllowed:
            return Say(Message::MqttCaNotAllowed, {{"path", path}});
        case FileRead::Folder:
            return Say(Message::MqttCaFolder, {{"path", path}});
        case FileRead::Failed:
            return Say(Message::MqttCaUnreadable, {{"path", path}, {"reason", file.reason}});
        case FileRead::Read:
            break;
    }
    // Only that a PEM begin marker appears somewhere in the text is checked; the certificate
    // itself is not parsed here.
    if (file.text.find("-----BEGIN CERTIFICATE-----") == std::string::npos) {
        return Say(Message::MqttCaNotCertificate, {{"path", path}});
    }
    return "";
}

std::string RefusalText(int code, const std::string& host, int port) {
    const std::string portText = DecimalText(port);
    // Codes 1, 3, 4 and 5 get fixed messages; 2 and every other code fall to the general refusal,
    // which shows the number itself.
    switch (code) {
        case 1:
            return Say(Message::MqttRefusedProtocol, {{"host", host}, {"port", portText}});
        case 3:
            return Say(Message::MqttRefusedUnavailable, {{"host", host}, {"port", portText}});
        // 4: bad user name or password; 5: not authorised, which brokers also answer to a wrong password.
        case 4:
        case 5:
            return Say(Message::MqttRefusedLogin, {{"host", host}, {"port", portText}});
        default:
            return Say(Message::MqttRefused, {{"host", host}, {"port", portText}, {"code", DecimalText(code)}});
    }
}

std::string ReasonText(std::string_view sentence) {
    while (!sentence.empty() && (sentence.back() == '.' || sentence.back() == ' ')) sentence.remove_suffix(1);
    // Trailing dots and spaces are already stripped, so "The connection was lost. " is now "The
    // connection was lost".
    std::string reason(sentence);
    // Lower case for a word the library capitalised at the start, not for a name in capitals (TLS).
    if (reason.size() >= 2 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' && reason[1] <= 'z') {
        // This runs only when the first letter is a capital and the second is small, ASCII only:
        // "The connection" becomes "the connection", while "TLS failed" stays as it is.
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    }
    return reason;
}
