// The system's files keep the contract of every OutputFiles, and cut a file
// back to its whole lines when the system takes only part of one.
#include "app/output_files/system_output_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/contracts/output_files_contract.h"

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

class SystemOutputFilesRig {
public:
    SystemOutputFilesRig()
        : folder_(fs::temp_directory_path() /
                  ("output_files_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()))) {
        fs::remove_all(folder_);
        fs::create_directories(folder_ / u8"记录");
    }
    ~SystemOutputFilesRig() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    SystemOutputFilesRig(const SystemOutputFilesRig&) = delete;
    SystemOutputFilesRig& operator=(const SystemOutputFilesRig&) = delete;

    OutputFiles& files() { return SystemOutputFiles(); }
    // In a folder named in Chinese: the name must reach the system as it is on Windows too.
    std::string Path(const char* name) { return Utf8(folder_ / u8"记录" / name); }
    std::string Folder() { return Utf8(folder_ / u8"记录"); }
    std::optional<std::string> Text(const std::string& path) {
        const fs::path file(std::u8string(path.begin(), path.end()));
        if (!fs::exists(file)) return std::nullopt;
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Remove(const std::string& path) {
        std::error_code error;
        return fs::remove(fs::path(std::u8string(path.begin(), path.end())), error) && !error;
    }
    bool Replace(const std::string& path, const std::string& text) {
        const fs::path target(std::u8string(path.begin(), path.end()));
        const fs::path fresh = folder_ / "fresh";
        std::ofstream(fresh, std::ios::binary) << text;
        std::error_code error;
        fs::rename(fresh, target, error);
        return !error;
    }
    bool CutShort(const std::string& path) {
        std::error_code error;
        fs::resize_file(fs::path(std::u8string(path.begin(), path.end())), 0, error);
        return !error;
    }

private:
    fs::path folder_;
};

}  // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(System, OutputFilesContract, SystemOutputFilesRig);

#ifdef __linux__
// A file size limit makes the system take only part of a text and then refuse
// the rest, as a disk that fills up mid-line does.
TEST(SystemOutputFiles, ATextTheSystemTakesOnlyPartOfIsCutBackToTheWholeLinesBefore) {
    SystemOutputFilesRig rig;
    const std::string path = rig.Path("run.csv");
    auto file = SystemOutputFiles().OpenForAppend(path, Durability::EachText);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->AppendWhole("head\r\n").fault, OutputFault::None);

    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit limited = before;
    limited.rlim_cur = 10;  // "head\r\n" and four bytes of the next line
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const OutputWrite written = file->AppendWhole("1,2,3,4\r\n");
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(written.fault, OutputFault::Failed);
    EXPECT_FALSE(written.cause.empty()) << "the system's words for it";
    EXPECT_EQ(rig.Text(path), "head\r\n");
    EXPECT_EQ(file->AppendWhole("5,6\r\n").fault, OutputFault::None) << "the next line goes after the last whole one";
    EXPECT_EQ(rig.Text(path), "head\r\n5,6\r\n");
}

// `| head` closes the pipe early: the write fails and says so, and (with
// SIGPIPE ignored, as the programs do) nothing ends the process.
TEST(SystemOutputFiles, APipeWhoseReaderEndedIsClosed) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::FILE* stream = fdopen(ends[1], "w");
    ASSERT_NE(stream, nullptr);
    close(ends[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    const OutputWrite written = StreamOutputFile(stream)->AppendWhole("1,2\r\n");
    std::signal(SIGPIPE, previous);
    std::fclose(stream);
    EXPECT_EQ(written.fault, OutputFault::Closed);
}
#endif
