#pragma once
// What is wrong with the broker's answer or with the files the connection
// takes (the password file, the CA certificate), in plain words with what
// to do. The files are read by the front-end; the verdict is made here.
#include <optional>
#include <string>
#include <string_view>

#include "control/publish_addresses.h"

// How reading a file went, as the system told it.
enum class FileRead { Read, Missing, NotAllowed, Folder, Failed };

struct FileText {
    FileRead read = FileRead::Read;
    std::string text;    // what it holds, when read
    std::string reason;  // the system's words, when it failed otherwise
};

// The login on the password file's first line; none, with what is wrong in `problem`.
std::optional<BrokerLogin> LoginOfPasswordFile(const std::string& path, const FileText& file, std::string& problem);

// What is wrong with the CA file; "" when it holds a certificate in PEM form.
std::string CaFileProblem(const std::string& path, const FileText& file);

// The broker refused the connection with `code` (its CONNACK's, 1-5 in MQTT 3.1.1).
std::string RefusalText(int code, const std::string& host, int port);

// A library's sentence ("The connection was lost.") as a reason inside ours:
// "the connection was lost", so that no sentence ends twice.
std::string ReasonText(std::string_view sentence);
