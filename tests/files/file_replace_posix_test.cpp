// The whole-file replace of the saves on Linux: after the rename the folder is synced too, so
// a power cut right after a save keeps either the whole new file or the old one. The test
// program puts its own fsync() in front of the system's, which writes down what each call
// synced (and can fail the folder's), then lets the system do it.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/scratch_directory.h"
#include "toolkit/files/file_replace.h"
#include "toolkit/files/file_system.h"

namespace {

namespace fs = std::filesystem;

// What one fsync() call was given, and what the watched name held at that moment.
struct Sync {
    bool folder;
    ino_t inode;
    ino_t watchedInode;  // 0 when nothing was at the watched name
    struct stat synced;  // the synced file's status
};

std::vector<Sync> syncs;
std::string watched;
int folderSyncError = 0;

ino_t inodeAt(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

}  // namespace

extern "C" int fsync(int fd) {
    struct stat status {};
    fstat(fd, &status);
    const bool folder = S_ISDIR(status.st_mode);
    syncs.push_back({folder, status.st_ino, watched.empty() ? 0 : inodeAt(watched), status});
    if (folder && folderSyncError != 0) {
        errno = folderSyncError;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

namespace {

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FileReplaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = makeScratchDirectory("rxlog_replace_");
        syncs.clear();
        folderSyncError = 0;
    }
    void TearDown() override {
        watched.clear();
        fs::current_path(started);
        fs::remove_all(folder);
    }

    fs::path started = fs::current_path();
    fs::path folder;
};

// The new file is synced before it is put in place, and the folder after: by then the name
// already holds the new file.
TEST_F(FileReplaceTest, TheNewFileIsSyncedThenTheFolderAfterTheRename) {
    const std::string path = (folder / "SerLog.txt").string();
    std::ofstream(path) << "the previous log";
    const ino_t previous = inodeAt(path);
    watched = path;
    ASSERT_EQ(ReplaceFileWhole(path, "the new log"), 0);
    const ino_t replaced = inodeAt(path);
    EXPECT_NE(replaced, previous);
    EXPECT_EQ(fileBytes(path), "the new log");
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_FALSE(syncs[0].folder);
    EXPECT_EQ(syncs[0].inode, replaced) << "the new file itself";
    EXPECT_EQ(syncs[0].watchedInode, previous) << "before it is put in place";
    EXPECT_TRUE(syncs[1].folder);
    EXPECT_EQ(syncs[1].inode, inodeAt(folder.string()));
    EXPECT_EQ(syncs[1].watchedInode, replaced) << "after the rename";
}

struct PlaceCase {
    const char* name;
    bool bareName;  // a name without a folder: the current directory holds it
};

class PutFileInPlaceTest : public FileReplaceTest,
                           public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PutFileInPlaceTest, SyncsTheFolderThatHoldsTheName) {
    std::ofstream(folder / "new.tmp") << "new";
    std::string from = (folder / "new.tmp").string();
    std::string to = (folder / "image.img").string();
    if (GetParam().bareName) {
        fs::current_path(folder);
        from = "new.tmp";
        to = "image.img";
    }
    ASSERT_TRUE(PutFileInPlace(from, to));
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_TRUE(syncs[0].folder);
    EXPECT_EQ(syncs[0].inode, inodeAt(folder.string()));
    EXPECT_EQ(fileBytes(folder / "image.img"), "new");
}

INSTANTIATE_TEST_SUITE_P(Names, PutFileInPlaceTest,
                         ::testing::Values(PlaceCase{"pathWithFolder", false},
                                           PlaceCase{"bareName", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// A folder that could not be put on the disk fails the save with the system's reason; a file
// system that cannot sync a folder at all (EINVAL) has done what it can.
TEST_F(FileReplaceTest, AFolderSyncFailureFailsTheSave) {
    const std::string path = (folder / "SerLog.txt").string();
    folderSyncError = EIO;
    EXPECT_EQ(ReplaceFileWhole(path, "new"), EIO);
    EXPECT_EQ(FileNotSavedText("SerLog.txt", EIO), "SerLog.txt not saved: Input/output error");
    folderSyncError = EINVAL;
    EXPECT_EQ(ReplaceFileWhole(path, "newer"), 0);
    EXPECT_EQ(fileBytes(path), "newer");
}

// The temporary name beside the file is cut to fit wherever the file's own name does.
TEST_F(FileReplaceTest, TheLongestNameTheFolderTakesCanBeSaved) {
    for (size_t length : {234u, 235u, 255u}) {
        const std::string path = (folder / std::string(length, 'n')).string();
        EXPECT_EQ(ReplaceFileWhole(path, "saved"), 0) << length;
        EXPECT_EQ(fileBytes(path), "saved") << length;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3)
        << "nothing left beside";
}

struct RightsCase {
    const char* name;
    mode_t old;    // the old file's permission bits
    mode_t umask;  // the program's umask while it saves
};

class ReplaceRightsTest : public FileReplaceTest, public ::testing::WithParamInterface<RightsCase> {
  protected:
    void TearDown() override {
        umask(umaskBefore);
        FileReplaceTest::TearDown();
    }
    mode_t umaskBefore = umask(022);
};

// The new file has the old file's permission bits, the umask notwithstanding, already while
// it is written (when its fsync() comes), so a private file is never readable by others.
TEST_P(ReplaceRightsTest, TheNewFileHasTheOldFilesBitsFromTheStart) {
    const std::string path = (folder / "SerLog.txt").string();
    std::ofstream(path) << "old";
    ASSERT_EQ(chmod(path.c_str(), GetParam().old), 0);
    umask(GetParam().umask);
    ASSERT_EQ(ReplaceFileWhole(path, "new"), 0);
    ASSERT_FALSE(syncs.empty());
    EXPECT_EQ(syncs[0].synced.st_mode & 07777, GetParam().old) << "while it is written";
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, GetParam().old);
}

INSTANTIATE_TEST_SUITE_P(Modes, ReplaceRightsTest,
                         ::testing::Values(RightsCase{"private", 0600, 022},
                                           RightsCase{"groupReads", 0640, 022},
                                           RightsCase{"everyoneWrites", 0666, 077},
                                           RightsCase{"readOnly", 0444, 022}),
                         [](const auto& param) { return std::string(param.param.name); });

// Root saving over an ordinary user's file leaves it that user's, as private as it was.
TEST_F(FileReplaceTest, AsRootTheNewFileKeepsTheOldOwnerAndGroup) {
    if (geteuid() != 0) GTEST_SKIP() << "only the superuser gives a file away";
    const std::string path = (folder / "board.img").string();
    std::ofstream(path) << "old";
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    ASSERT_EQ(ReplaceFileWhole(path, "new"), 0);
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// A folder that may be written and searched but not read cannot be opened to be synced;
// the file is in place all the same, and the save says it went through. Root reads every
// folder, so there the save runs as nobody, in nobody's folder.
TEST_F(FileReplaceTest, AFolderThatCannotBeReadStillTakesTheSave) {
    const fs::path closed = folder / "closed";
    fs::create_directory(closed);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown(closed.c_str(), 65534, 65534), 0);
        ASSERT_EQ(seteuid(65534), 0);
    }
    ASSERT_EQ(chmod(closed.c_str(), 0300), 0);
    const int error = ReplaceFileWhole((closed / "run.log").string(), "the new log");
    chmod(closed.c_str(), 0700);
    if (root) {
        ASSERT_EQ(seteuid(0), 0);
    }
    EXPECT_EQ(error, 0);
    EXPECT_EQ(fileBytes(closed / "run.log"), "the new log");
}

// What follows the given bytes comes from the rest file, from where it stands, however many
// blocks it takes; the rest is closed by then, so nothing holds the old file open.
TEST_F(FileReplaceTest, TheRestIsCopiedFromWhereItStands) {
    std::string old(256, 'i');
    for (int k = 0; k < 300000; ++k)
        old += static_cast<char>(k * 31 % 251);
    std::ofstream(folder / "disk.img", std::ios::binary) << old;
    const std::string path = (folder / "disk.img").string();
    const FileHandle rest = OpenFileForReading(path);
    ASSERT_NE(rest, NoFile);
    char skipped[256];
    ASSERT_EQ(ReadFromFile(rest, skipped, sizeof skipped), 256);
    EXPECT_EQ(ReplaceFileWhole(path, std::string(256, 'n'), rest), 0);
    EXPECT_EQ(fcntl(static_cast<int>(rest), F_GETFD), -1) << "the rest is closed";
    EXPECT_EQ(fileBytes(path), std::string(256, 'n') + old.substr(256));
}

}  // namespace
