// save FILE on Linux with what a user may name: a FIFO, a socket or a directory is refused
// and left as it was, with nothing written; a symbolic link stays a link and the file it
// leads to gets the log.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/rxlogctl/ctl_commands.h"
#include "tests/app/rxlogctl/save_file_fixture.h"
#include "tests/app/save_log_fixture.h"

namespace {

namespace fs = std::filesystem;

// A listening socket's name in the file system; the socket itself is closed at once.
void makeSocket(const fs::path& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    path.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(fd);
}

mode_t kindOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & S_IFMT;
}

class SaveFileTest : public SaveFileFixture {
  protected:
    CtlResult save(const fs::path& file) {
        CtlRequest request;
        request.command = "save";
        request.operands = {file.string()};
        return RunCtlCommand(request, file.string());
    }
};

struct NotAFile {
    const char* name;
    void (*make)(const fs::path&);
    mode_t kind;
    std::string reason;  // Linux's own words
};

class NotAFileTest : public SaveFileTest, public ::testing::WithParamInterface<NotAFile> {};

TEST_P(NotAFileTest, IsRefusedLeftAsItWasAndTheModePutBack) {
    const NotAFile& c = GetParam();
    fs::path named = dir / "named.log";
    c.make(named);
    std::set<std::string> before = namesIn(dir);
    CtlResult result = save(named);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.error, named.string() + " not saved: " + c.reason + "\n");
    EXPECT_EQ(kindOf(named), c.kind);
    EXPECT_EQ(namesIn(dir), before) << "nothing written beside it";
    std::vector<std::string> accesses = emulatedBoardAccesses();
    ASSERT_EQ(accesses.size(), 6u + 9u + 8192u + 2u) << "the whole log is read out";
    EXPECT_EQ(accesses.back(), "W 1B350 04");
}

INSTANTIATE_TEST_SUITE_P(
    Entries, NotAFileTest,
    ::testing::Values(
        NotAFile{"fifo", [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, S_IFIFO,
                 "Not a regular file"},
        NotAFile{"socket", makeSocket, S_IFSOCK, "Not a regular file"},
        NotAFile{"directory", [](const fs::path& p) { fs::create_directory(p); }, S_IFDIR,
                 "Is a directory"},
        // A link the user names is followed: what it leads to decides.
        NotAFile{"linkToAFifo",
                 [](const fs::path& p) {
                     ASSERT_EQ(mkfifo((p.parent_path() / "pipe").c_str(), 0600), 0);
                     fs::create_symlink("pipe", p);
                 },
                 S_IFLNK, "Not a regular file"},
        NotAFile{"linkToADirectory",
                 [](const fs::path& p) { fs::create_directory_symlink("/", p); }, S_IFLNK,
                 "Is a directory"},
        // /dev/stdout into a pipe: the system's link leads to "pipe:[N]",
        // a pipe with no name of its own.
        NotAFile{"linkToANamelessPipe",
                 [](const fs::path& p) {
                     int ends[2];
                     ASSERT_EQ(pipe(ends), 0);
                     fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), p);
                 },
                 S_IFLNK, "Not a regular file"},
        NotAFile{"linkToItself", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
                 S_IFLNK, "Too many levels of symbolic links"}),
    [](const auto& param) { return std::string(param.param.name); });

// The log goes into the file the link leads to, made beside that file; the links stay.
TEST_F(SaveFileTest, ALinkStaysALinkAndTheFileItLeadsToGetsTheLog) {
    fs::create_directory(dir / "runs");
    std::ofstream(dir / "runs" / "run42.log") << "the previous run";
    fs::create_symlink("runs/run42.log", dir / "latest.log");     // relative, in a directory
    fs::create_symlink(dir / "latest.log", dir / "current.log");  // absolute, to a link
    std::set<std::string> before = namesIn(dir);
    CtlResult result = save(dir / "current.log");
    EXPECT_EQ(result.exitStatus, 0) << result.error;
    EXPECT_EQ(fs::read_symlink(dir / "current.log"), dir / "latest.log");
    EXPECT_EQ(fs::read_symlink(dir / "latest.log"), "runs/run42.log");
    std::string file = readFile(dir / "runs" / "run42.log");
    ASSERT_EQ(file.size(), 8243u);
    EXPECT_EQ(file.substr(0, 16), "Serial Line Log ");
    EXPECT_EQ(kindOf(dir / "runs" / "run42.log"), S_IFREG);
    EXPECT_EQ(namesIn(dir), before);
    EXPECT_EQ(namesIn(dir / "runs"), std::set<std::string>{"run42.log"});
}

// The report names the file written, not the link named.
TEST_F(SaveFileTest, TheJsonReportNamesTheFileTheLinkLeadsTo) {
    fs::create_directory(dir / "runs");
    fs::create_symlink("runs/run42.log", dir / "latest.log");
    CtlRequest request;
    request.command = "save";
    request.json = true;
    request.operands = {(dir / "latest.log").string()};
    CtlResult result = RunCtlCommand(request, (dir / "latest.log").string());
    EXPECT_EQ(result.exitStatus, 0) << result.error;
    const std::string file = "{\"file\":\"" + (dir / "runs" / "run42.log").string() + "\",";
    EXPECT_EQ(result.output.substr(0, file.size()), file);
}

TEST_F(SaveFileTest, ALinkToNothingYetMakesTheFileItNames) {
    fs::create_symlink("made.log", dir / "pending.log");
    CtlResult result = save(dir / "pending.log");
    EXPECT_EQ(result.exitStatus, 0) << result.error;
    EXPECT_TRUE(fs::is_symlink(dir / "pending.log"));
    EXPECT_EQ(readFile(dir / "made.log").size(), 8243u);
}

}  // namespace
