/*
 * The Windows counterpart of the descriptor output: UTF-8 paths are opened as UTF-16 names, and
 * each append checks that a disk file is still the one its path names. The append then writes in a
 * loop and, on failure, cuts the file back to its earlier length. Files open in binary append
 * mode, so line endings go out exactly as given.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "app/output_files/system_output_files.h"

namespace {

// Paths are UTF-8 text here; Windows reads a narrow file name in its own code
// page, so the name goes to the system as UTF-16.
std::wstring WideName(const std::string& utf8) {
    // Building the path from a u8string makes std::filesystem read the bytes as UTF-8 rather than
    // in the narrow code page.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring();
}

OutputWrite FaultOf(int error) {
    // Only ENOSPC means a full disk here; other errors carry strerror's words.
    if (error == ENOSPC) return {OutputFault::DiskFull, {}};
    if (error == EPIPE) return {OutputFault::Closed, {}};
    return {OutputFault::Failed, std::strerror(error)};
}

// Whether the open file is still the one its path names.
OutputFault Identity(HANDLE held, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION heldInfo{};
    if (!GetFileInformationByHandle(held, &heldInfo)) return OutputFault::Removed;
    // Opened with no access rights and full sharing, only to read the named file's identity
    // without getting in the way of others using it.
    const HANDLE named = CreateFileW(WideName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (named == INVALID_HANDLE_VALUE) return OutputFault::Removed;
    BY_HANDLE_FILE_INFORMATION namedInfo{};
    // The volume serial number and the 64-bit file index together identify a file, as device and
    // inode do on Linux.
    const bool same = GetFileInformationByHandle(named, &namedInfo) &&
                      namedInfo.dwVolumeSerialNumber == heldInfo.dwVolumeSerialNumber &&
                      namedInfo.nFileIndexHigh == heldInfo.nFileIndexHigh &&
                      namedInfo.nFileIndexLow == heldInfo.nFileIndexLow;
    CloseHandle(named);
    // A file renamed over it leaves it without a name too: that is a replacement.
    if (!same) return OutputFault::Replaced;
    return heldInfo.nNumberOfLinks == 0 ? OutputFault::Removed : OutputFault::None;
}

class DescriptorOutput final : public OutputFile {
public:
    // `path` "" for a standard stream, whose buffer `stream` is flushed first.
    DescriptorOutput(int fd, std::string path, std::FILE* stream, Durability durability)
        : fd_(fd), path_(std::move(path)), stream_(stream), durability_(durability) {}
    ~DescriptorOutput() override {
        if (stream_ != nullptr) return;
        // With AtClose, a disk file is committed once, just before it is closed.
        if (durability_ == Durability::AtClose && Regular()) (void)_commit(fd_);
        _close(fd_);
    }
    DescriptorOutput(const DescriptorOutput&) = delete;
    DescriptorOutput& operator=(const DescriptorOutput&) = delete;

    OutputWrite AppendWhole(std::string_view text) override {
        if (stream_ != nullptr && std::fflush(stream_) != 0) return FaultOf(errno);
        // The Win32 handle behind the CRT descriptor, which the file type and identity queries
        // need.
        const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
        const bool regular = GetFileType(handle) == FILE_TYPE_DISK;
        if (regular && !path_.empty()) {
            if (const OutputFault fault = Identity(handle, path_); fault != OutputFault::None) return {fault, {}};
        }
        // The length is taken before writing, so a failed append can be cut back to it.
        const long long before = regular ? _filelengthi64(fd_) : 0;
        const auto cutBack = [&](int error) {
            if (regular) (void)_chsize_s(fd_, before);
            return FaultOf(error);
        };
        for (size_t done = 0; done < text.size();) {
            const int n = _write(fd_, text.data() + done, static_cast<unsigned>(text.size() - done));
            if (n < 0) return cutBack(errno);
            // A write that moves nothing counts as a full disk, which ends the loop.
            if (n == 0) return cutBack(ENOSPC);
            done += static_cast<size_t>(n);
        }
        // _commit pushes the data to disk; if it fails, the text is undone as it is after a failed
        // write.
        if (regular && durability_ == Durability::EachText && _commit(fd_) != 0) return cutBack(errno);
        return {};
    }

private:
    bool Regular() const { return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd_))) == FILE_TYPE_DISK; }

    int fd_;
    std::string path_;
    std::FILE* stream_;
    Durability durability_;
};

class Win32OutputFiles final : public OutputFiles {
public:
    std::string StartOf(const std::string& path, size_t length) const override {
        std::string start;
        // A missing path, a folder or a device gives an empty start instead of being opened.
        const DWORD attributes = GetFileAttributesW(WideName(path).c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
            return start;
        }
        if (std::FILE* file = _wfopen(WideName(path).c_str(), L"rb")) {
            start.resize(length);
            // fread's count shrinks the buffer to what the file held, at most `length` bytes.
            start.resize(std::fread(start.data(), 1, length, file));
            std::fclose(file);
        }
        return start;
    }

    std::unique_ptr<OutputFile> OpenForAppend(const std::string& path, Durability durability) override {
        const int fd =
            _wopen(WideName(path).c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
        if (fd < 0) return nullptr;
        return std::make_unique<DescriptorOutput>(fd, path, nullptr, durability);
    }
};

}  // namespace

OutputFiles& SystemOutputFiles() {
    static Win32OutputFiles files;
    return files;
}

std::unique_ptr<OutputFile> StreamOutputFile(std::FILE* stream) {
    return std::make_unique<DescriptorOutput>(_fileno(stream), std::string(), stream, Durability::EachText);
}
