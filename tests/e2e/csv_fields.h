#pragma once
// Reading back the CSV that the reader and the recorder write.
#include <string>
#include <utility>
#include <vector>

// The fields of a CSV line; the program quotes only the one header name with a comma.
inline std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (c == ',' && !quoted)
            fields.push_back(std::exchange(field, {}));
        else
            field += c;
    }
    fields.push_back(field);
    return fields;
}
