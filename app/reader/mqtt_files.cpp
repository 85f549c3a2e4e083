/*
 * Reads the broker's password file and CA certificate from disk into a FileText, noting a missing
 * file, a refused open, a folder or a failed read. LoginOfPasswordFile and CaFileProblem then
 * judge that result.
 */
#include "app/reader/mqtt_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "control/mqtt_problems.h"

namespace {

// More than any password file or CA certificate holds before its first line or certificate.
constexpr size_t kMostRead = 1 << 20;

FileText ReadFileText(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Missing and not-allowed get their own kinds so they can be worded; other open errors
        // keep strerror's text.
        if (errno == ENOENT) return {FileRead::Missing, {}, {}};
        if (errno == EACCES) return {FileRead::NotAllowed, {}, {}};
        return {FileRead::Failed, {}, std::strerror(errno)};
    }
    FileText file;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        file.read = FileRead::Folder;
    } else {
        char buffer[4096];
        // Stops once at least kMostRead bytes are held, so the text can exceed it by less than one
        // buffer; EINTR retries, and end of file or an error stops.
        while (file.text.size() < kMostRead) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            // A read error drops what was read and keeps only the error.
            if (got < 0) file = {FileRead::Failed, {}, std::strerror(errno)};
            if (got <= 0) break;
            file.text.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    return file;
}

}  // namespace

bool ReadPasswordFile(const std::string& path, BrokerLogin& login, std::string& problem) {
    const std::optional<BrokerLogin> fromFile = LoginOfPasswordFile(path, ReadFileText(path), problem);
    if (fromFile) login = *fromFile;
    return fromFile.has_value();
}

bool CheckCaFile(const std::string& path, std::string& problem) {
    // No CA file named: the system's certificates serve, so there is nothing to check.
    if (path.empty()) return true;
    problem = CaFileProblem(path, ReadFileText(path));
    return problem.empty();
}
