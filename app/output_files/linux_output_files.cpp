/*
 * Writes output on Linux through raw descriptors, so that each append goes out whole or is cut
 * back out. An append first checks that a named regular file is still the one its path names. It
 * then loops write() until every byte is out, and truncates to the earlier size on failure. Files
 * opened by path are created if missing and closed with their object, while a standard stream's
 * descriptor is only flushed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/output_files/system_output_files.h"

namespace {

OutputWrite FaultOf(int error) {
    // Disk-full and quota errors share one fault with no system text; other errors carry
    // strerror's words.
    if (error == ENOSPC || error == EDQUOT) return {OutputFault::DiskFull, {}};
    if (error == EPIPE) return {OutputFault::Closed, {}};
    return {OutputFault::Failed, std::strerror(error)};
}

// Whether the open file is still the one its path names.
OutputFault Identity(const struct stat& held, const std::string& path) {
    struct stat named {};
    // A path that stat cannot resolve counts as the file having been removed.
    if (stat(path.c_str(), &named) != 0) return OutputFault::Removed;
    // A file renamed over it leaves it without a name too: that is a replacement.
    if (named.st_ino != held.st_ino || named.st_dev != held.st_dev) return OutputFault::Replaced;
    return held.st_nlink == 0 ? OutputFault::Removed : OutputFault::None;
}

class DescriptorOutput final : public OutputFile {
public:
    // `path` "" for a standard stream, whose buffer `stream` is flushed first.
    DescriptorOutput(int fd, std::string path, std::FILE* stream, Durability durability)
        : fd_(fd), path_(std::move(path)), stream_(stream), durability_(durability) {}
    ~DescriptorOutput() override {
        // A standard stream's descriptor belongs to its FILE, so it is neither synced nor closed
        // here.
        if (stream_ != nullptr) return;
        if (durability_ == Durability::AtClose && Regular()) (void)fsync(fd_);
        close(fd_);
    }
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    OutputWrite AppendWhole(std::string_view text) override {
        // What the FILE buffered must reach the descriptor before these bytes, or the output would
        // come out of order.
        if (stream_ != nullptr && std::fflush(stream_) != 0) return FaultOf(errno);
        struct stat held {};
        if (fstat(fd_, &held) != 0) return FaultOf(errno);
        const bool regular = S_ISREG(held.st_mode);
        if (regular && !path_.empty()) {
            if (const OutputFault fault = Identity(held, path_); fault != OutputFault::None) return {fault, {}};
        }
        const auto cutBack = [&](int error) {
            // held.st_size is the length before this append, so truncating to it removes a partly
            // written line.
            if (regular) (void)ftruncate(fd_, held.st_size);
            return FaultOf(error);
        };
        for (size_t done = 0; done < text.size();) {
            const ssize_t n = write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;  // a stop request arrived; the line still goes out whole
            if (n < 0) return cutBack(errno);
            // A write that moves no bytes makes no progress; treating it as a full disk ends the
            // loop.
            if (n == 0) return cutBack(ENOSPC);
            done += static_cast<size_t>(n);
        }
        // With EachText, a failed fsync also cuts the text back, as a failed write does.
        if (regular && durability_ == Durability::EachText && fsync(fd_) != 0) return cutBack(errno);
        return {};
    }

private:
    bool Regular() const {
        struct stat held {};
        return fstat(fd_, &held) == 0 && S_ISREG(held.st_mode);
    }

    int fd_;
    std::string path_;
    std::FILE* stream_;
    Durability durability_;
};

class LinuxOutputFiles final : public OutputFiles {
public:
    std::string StartOf(const std::string& path, size_t length) const override {
        std::string start;
        // O_NONBLOCK keeps the open of a FIFO from waiting; only a regular file is then read.
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return start;
        struct stat named {};
        if (fstat(fd, &named) == 0 && S_ISREG(named.st_mode)) {
            start.resize(length);
            size_t got = 0;
            // Reads until `length` bytes or end of file; a read error stops early and keeps what
            // had arrived.
            for (ssize_t n = 0; got < length && (n = read(fd, start.data() + got, length - got)) > 0;) {
                got += static_cast<size_t>(n);
            }
            start.resize(got);
        }
        close(fd);
        return start;
    }

    std::unique_ptr<OutputFile> OpenForAppend(const std::string& path, Durability durability) override {
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return nullptr;
        return std::make_unique<DescriptorOutput>(fd, path, nullptr, durability);
    }
};

}  // namespace

OutputFiles& SystemOutputFiles() {
    static LinuxOutputFiles files;
    return files;
}

std::unique_ptr<OutputFile> StreamOutputFile(std::FILE* stream) {
    return std::make_unique<DescriptorOutput>(fileno(stream), std::string(), stream, Durability::EachText);
}
