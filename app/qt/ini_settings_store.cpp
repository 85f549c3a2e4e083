#include "app/qt/ini_settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <vector>

#include "app/qt/text.h"
#include "messages/messages.h"
#include "link/number_texts.h"

namespace {

constexpr std::string_view kRoot = "Software\\QAVN_30517\\";
constexpr std::string_view kRootSection = "General";  // where keys without a folder live, as in files written so far
constexpr std::string_view kBlanks = " \t";

struct Place {
    std::string section;
    std::string key;
};

// "Software\QAVN_30517\Ports\COM1" -> [Ports] COM1; "...\Modbus_id" -> [General] Modbus_id.
Place PlaceOf(std::string_view path) {
    if (path.starts_with(kRoot)) path.remove_prefix(kRoot.size());
    const size_t cut = path.rfind('\\');
    if (cut == std::string_view::npos) return {std::string(kRootSection), std::string(path)};
    std::string section(path.substr(0, cut));
    for (char& c : section) {
        if (c == '\\') c = '/';
    }
    return {section, std::string(path.substr(cut + 1))};
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

struct Setting {
    std::string section;
    std::string key;
    std::string value;
    size_t valueBegin;  // where the value's text lies in the file, quotes included
    size_t valueEnd;
};

// What the file holds and where a new key of each section goes.
struct IniText {
    std::string bytes;
    std::vector<Setting> settings;
    std::vector<std::pair<std::string, size_t>> sectionEnds;  // just past the last setting or header of a section
    std::string problem;  // why the lines cannot be used; then nothing else is filled in
};

struct ValueOnLine {
    std::string value;
    size_t end;  // one past the value's last character, in the line
    std::string problem;
};

char Unescaped(char c) {
    switch (c) {
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return c;
    }
}

// The value that starts at `begin`: "quoted" with backslash escapes, or bare up
// to a ; comment with its blanks trimmed.
ValueOnLine ValueAt(std::string_view line, size_t begin) {
    ValueOnLine found;
    if (begin < line.size() && line[begin] == '"') {
        size_t i = begin + 1;
        for (; i < line.size() && line[i] != '"'; ++i) {
            found.value += line[i] == '\\' && i + 1 < line.size() ? Unescaped(line[++i]) : line[i];
        }
        if (i == line.size()) return {{}, 0, Say(Message::IniNoClosingQuote)};
        found.end = i + 1;
        const std::string_view rest = Trimmed(line.substr(found.end));
        if (!rest.empty() && rest[0] != ';') return {{}, 0, Say(Message::IniTextAfterQuote)};
        return found;
    }
    const size_t comment = line.find(';', begin);
    const std::string_view bare =
        line.substr(begin, (comment == std::string_view::npos ? line.size() : comment) - begin);
    const size_t last = bare.find_last_not_of(kBlanks);
    found.end = last == std::string_view::npos ? begin : begin + last + 1;
    for (size_t i = begin; i < found.end; ++i) {
        found.value += line[i] == '\\' && i + 1 < found.end ? Unescaped(line[++i]) : line[i];
    }
    return found;
}

std::string Shown(std::string_view line) {
    line = Trimmed(line);
    if (line.size() > 40) return std::string(line.substr(0, 37)) + "...";
    return std::string(line);
}

void NoteSectionEnd(IniText& ini, const std::string& section, size_t at) {
    for (auto& [name, end] : ini.sectionEnds) {
        if (name == section) {
            end = at;
            return;
        }
    }
    ini.sectionEnds.emplace_back(section, at);
}

// Parses the lines of `bytes`; the first line that is not a [section], a
// key=value or a comment makes the problem, in words for `file`.
IniText Parsed(std::string bytes, const QString& file) {
    IniText ini{std::move(bytes), {}, {}, {}};
    const std::string_view text = ini.bytes;
    size_t lineBegin = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;  // a byte order mark some editors add
    std::string section(kRootSection);
    for (int number = 1; lineBegin < text.size(); ++number) {
        const size_t newline = text.find('\n', lineBegin);
        const size_t next = newline == std::string_view::npos ? text.size() : newline + 1;
        std::string_view line =
            text.substr(lineBegin, newline == std::string_view::npos ? text.size() - lineBegin : newline - lineBegin);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::string_view content = Trimmed(line);
        std::string wrong;
        if (content.empty() || content[0] == ';' || content[0] == '#') {
            // blank or a comment
        } else if (content[0] == '[') {
            if (!content.ends_with(']')) {
                wrong = Say(Message::IniSectionUnclosed);
            } else if (Trimmed(content.substr(1, content.size() - 2)).empty()) {
                wrong = Say(Message::IniSectionNameless);
            } else {
                section = Trimmed(content.substr(1, content.size() - 2));
                NoteSectionEnd(ini, section, next);
            }
        } else if (const size_t equals = line.find('='); equals == std::string_view::npos) {
            wrong = Say(Message::IniLineNotUnderstood);
        } else if (const std::string_view key = Trimmed(line.substr(0, equals)); key.empty()) {
            wrong = Say(Message::IniNoKey);
        } else {
            const size_t valueBegin = line.find_first_not_of(kBlanks, equals + 1);
            ValueOnLine value = ValueAt(line, valueBegin == std::string_view::npos ? line.size() : valueBegin);
            wrong = value.problem;
            const size_t begin = lineBegin + (valueBegin == std::string_view::npos ? line.size() : valueBegin);
            ini.settings.push_back({section, std::string(key), std::move(value.value), begin, lineBegin + value.end});
            NoteSectionEnd(ini, section, next);
        }
        if (!wrong.empty()) {
            ini.problem =
                Say(Message::IniCannotUse,
                    {{"file", ToUtf8(file)}, {"number", DecimalText(number)}, {"line", Shown(line)}, {"wrong", wrong}});
            ini.settings.clear();
            ini.sectionEnds.clear();
            return ini;
        }
        lineBegin = next;
    }
    return ini;
}

// The file's lines, or the problem of reading it; a missing file holds nothing.
IniText Loaded(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return {};
    if (info.isDir()) return {{}, {}, {}, Say(Message::IniIsFolder, {{"file", ToUtf8(path)}})};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {{}, {}, {}, Say(Message::IniNoAccess, {{"file", ToUtf8(path)}, {"error", ToUtf8(file.errorString())}})};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return {
            {}, {}, {}, Say(Message::IniUnreadable, {{"file", ToUtf8(path)}, {"error", ToUtf8(file.errorString())}})};
    }
    return Parsed(bytes.toStdString(), path);
}

// `text` as a value the reader above gives back unchanged: bare when that is
// safe, otherwise quoted with backslash escapes.
std::string Encoded(std::string_view text) {
    const bool bare = text == Trimmed(text) && text.find_first_of("\"\\;\r\n\t") == std::string_view::npos;
    if (bare) return std::string(text);
    std::string quoted = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                quoted += "\\\"";
                break;
            case '\\':
                quoted += "\\\\";
                break;
            case '\n':
                quoted += "\\n";
                break;
            case '\r':
                quoted += "\\r";
                break;
            case '\t':
                quoted += "\\t";
                break;
            default:
                quoted += c;
        }
    }
    return quoted + '"';
}

// The file's bytes with `place` set to `text`: the value replaced in its line,
// or a new line at the end of its section, or a new section at the end.
std::string WithValue(const IniText& ini, const Place& place, std::string_view text) {
    std::string bytes = ini.bytes;
    const std::string value = Encoded(text);
    for (const Setting& setting : ini.settings) {
        if (setting.section == place.section && setting.key == place.key) {
            return bytes.replace(setting.valueBegin, setting.valueEnd - setting.valueBegin, value);
        }
    }
    const std::string newline = bytes.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    const std::string line = place.key + "=" + value + newline;
    for (const auto& [name, end] : ini.sectionEnds) {
        if (name != place.section) continue;
        // The section's last line may be the file's last line, without its newline.
        const std::string before = end > 0 && bytes[end - 1] != '\n' ? newline : "";
        return bytes.insert(end, before + line);
    }
    if (!bytes.empty() && !bytes.ends_with('\n')) bytes += newline;
    if (!bytes.empty() && !bytes.ends_with(newline + newline)) bytes += newline;
    return bytes + "[" + place.section + "]" + newline + line;
}

QString SettingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/QAVN_30517.ini";
}

}  // namespace

IniSettingsStore::IniSettingsStore() : filePath_(SettingsFilePath()) {}

std::optional<std::string> IniSettingsStore::Read(std::string_view path) const {
    const IniText ini = Loaded(filePath_);
    problem_ = ini.problem;
    const Place place = PlaceOf(path);
    for (const Setting& setting : ini.settings) {
        if (setting.section == place.section && setting.key == place.key) return setting.value;
    }
    return std::nullopt;
}

bool IniSettingsStore::Write(std::string_view path, std::string_view text) {
    const IniText ini = Loaded(filePath_);
    problem_ = ini.problem;
    if (!problem_.empty()) return false;
    const std::string bytes = WithValue(ini, PlaceOf(path), text);
    if (bytes == ini.bytes) return true;

    // A temporary file beside the old one, renamed over it once complete: a
    // failed or interrupted save leaves the old file whole.
    const QString folder = QFileInfo(filePath_).absolutePath();
    QSaveFile file(filePath_);
    QString reason = ToQString(Say(Message::IniFolderCannotBeMade));
    if (QDir().mkpath(folder)) {
        const bool saved =
            file.open(QIODevice::WriteOnly) &&
            file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size()) &&
            file.commit();
        if (saved) return true;
        reason = file.errorString();
    }
    problem_ = Say(Message::IniNotSaved,
                   {{"file", ToUtf8(filePath_)}, {"reason", ToUtf8(reason)}, {"folder", ToUtf8(folder)}});
    return false;
}
