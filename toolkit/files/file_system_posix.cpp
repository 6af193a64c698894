// The file system on Linux. Entries get the PC's attribute bits from what POSIX says of them:
//   directory 16   a directory (symbolic links are followed)
//   hidden 2       a name that starts with "." (the entries "." and ".." themselves excepted)
//   read-only 1    a file this process may not write (access(W_OK) fails)
//   archive 32     an ordinary file
//   system 4       anything else: devices, fifos, sockets, dangling links
//   volume 8       never delivered (there is no volume label entry)
// "." and ".." come first, in every directory the root included (at the root ".." is the root
// itself, as `cd ..` there shows); the other entries follow in the order the file system
// keeps them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <vector>

#include "toolkit/files/file_system.h"
#include "toolkit/text/system_error.h"

const char PathSeparator = '/';

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool isDotEntry(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

int kindAttributes(const std::string& path, unsigned char type) {
    struct stat info;
    if (type == DT_UNKNOWN || type == DT_LNK) {
        if (stat(path.c_str(), &info) != 0) return AttrSystem;
        if (S_ISDIR(info.st_mode)) return AttrDirectory;
        return S_ISREG(info.st_mode) ? AttrArchive : AttrSystem;
    }
    if (type == DT_DIR) return AttrDirectory;
    return type == DT_REG ? AttrArchive : AttrSystem;
}

int entryAttributes(const std::string& directory, const char* name, unsigned char type) {
    std::string path = directory == "."          ? name
                       : directory.back() == '/' ? directory + name
                                                 : directory + "/" + name;
    int attributes = kindAttributes(path, type);
    if (attributes != AttrDirectory && access(path.c_str(), W_OK) != 0) attributes |= AttrReadOnly;
    if (name[0] == '.') attributes |= AttrHidden;
    return attributes;
}

int descriptor(FileHandle file) {
    return static_cast<int>(file);
}

FileHandle openFile(const std::string& name, int flags) {
    return open(name.c_str(), flags | O_CLOEXEC, 0666);
}

}  // namespace

std::string ExecutableDirectory() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

std::string RootOfDirectory(const std::string&) {
    return "/";
}

std::string DriveRoot(char) {
    return "/";
}

std::string FullPath(const std::string& name) {
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(name, error);
    return error ? std::string() : full.string();
}

std::filesystem::path SystemPath(const std::string& name) {
    return name;
}

std::string CurrentDirPath() {
    std::vector<char> buffer(256);
    while (getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE) return "";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.data();
}

bool ChangeDirectory(const std::string& path) {
    return chdir(path.c_str()) == 0;
}

bool MakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0777) == 0;
}

void ForEachDirEntry(const std::string& directory, const DirNameFilter& wanted,
                     const DirEntryVisitor& visit) {
    std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
    if (!dir) return;
    // A directory that was removed while current still opens, but reads nothing.
    const dirent* entry = readdir(dir.get());
    if (!entry) return;
    for (const char* dotName : {".", ".."}) {
        if (wanted(dotName) && !visit(dotName, AttrDirectory)) return;
    }
    for (; entry; entry = readdir(dir.get())) {
        if (isDotEntry(entry->d_name) || !wanted(entry->d_name)) continue;
        if (!visit(entry->d_name, entryAttributes(directory, entry->d_name, entry->d_type))) return;
    }
}

// O_NONBLOCK only keeps the open of a FIFO from waiting for a writer; reads of a file are
// the same either way.
FileHandle OpenFileForReading(const std::string& name) {
    return openFile(name, O_RDONLY | O_NONBLOCK);
}

FileHandle OpenFileItselfForReading(const std::string& name) {
    return openFile(name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
}

// O_NOFOLLOW fails with ELOOP at a link.
bool NoFileOfItsOwnError(int error) {
    return error == ENOENT || error == ELOOP;
}

bool IsOrdinaryFile(FileHandle file) {
    struct stat info;
    return fstat(descriptor(file), &info) == 0 && S_ISREG(info.st_mode);
}

// O_NONBLOCK keeps a FIFO put at the name meanwhile from holding the open until a reader
// comes; it is refused right after.
FileHandle OpenFileForAdding(const std::string& file, int64_t& size, std::string& reason) {
    int fd = open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return NoFile;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = "Not a regular file";
        close(fd);
        return NoFile;
    }
    size = info.st_size;
    return fd;
}

int64_t FileSizeNow(FileHandle file) {
    struct stat info {};
    return fstat(descriptor(file), &info) == 0 ? info.st_size : -1;
}

namespace {

// Gives the new file the rights of the ordinary file at rightsOf: its owner and group when
// the superuser runs the program, then its permission bits exactly (the umask narrowed them
// at creation). Set-user-ID and the like are never carried over.
bool takeRights(int file, const struct stat& model) {
    if (geteuid() == 0 && fchown(file, model.st_uid, model.st_gid) != 0) return false;
    return fchmod(file, model.st_mode & 0777) == 0;
}

}  // namespace

// O_EXCL refuses any name that exists, a symbolic or hard link included; O_NOFOLLOW says
// outright that no final link is followed. The file is created with no more rights than the
// old one's, so nobody can open it in between.
FileHandle CreateNewFile(const std::string& name, const std::string& rightsOf) {
    struct stat model;
    const bool hasModel =
        !rightsOf.empty() && lstat(rightsOf.c_str(), &model) == 0 && S_ISREG(model.st_mode);
    const mode_t mode = hasModel ? model.st_mode & 0777 : 0666;
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (file < 0 || !hasModel || takeRights(file, model)) return file;
    const int error = errno;
    close(file);
    unlink(name.c_str());
    errno = error;
    return NoFile;
}

bool NameTakenError(int error) {
    return error == EEXIST;
}

int64_t ReadFromFile(FileHandle file, void* data, size_t size) {
    for (;;) {
        ssize_t got = read(descriptor(file), data, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool WriteToFile(FileHandle file, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = write(descriptor(file), bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

bool FlushFileToDisk(FileHandle file) {
    return fsync(descriptor(file)) == 0;
}

bool CloseFile(FileHandle file) {
    return close(descriptor(file)) == 0;
}

namespace {

// The folder that holds name: "." for a bare name.
std::string folderOf(const std::string& name) {
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// A rename is on the disk only once the folder that holds the name is: until then a power cut
// may bring back the old entry, or on some file systems neither file. A file system that
// cannot sync a folder (EINVAL) has nothing more to put on the disk, and a folder the program
// may not read (write and search rights alone) cannot be opened to sync it: the save is done
// either way.
bool syncFolderOf(const std::string& name) {
    int folder = open(folderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return errno == EACCES;
    bool synced = fsync(folder) == 0 || errno == EINVAL;
    int error = errno;
    close(folder);
    errno = error;
    return synced;
}

}  // namespace

bool PutFileInPlace(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0 && syncFolderOf(to);
}

bool RemoveFile(const std::string& name) {
    return unlink(name.c_str()) == 0;
}

bool SystemRandomBytes(void* data, size_t size) {
    return getentropy(data, size) == 0;
}

int LastFileError() {
    return errno;
}

std::string FileErrorText(int error) {
    return SystemErrorText(error);
}

void FileSizeLimitFailsWrites() {
    std::signal(SIGXFSZ, SIG_IGN);
}
