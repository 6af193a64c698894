#include "pciaccess/sysfs/sysfs_backend.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "pciaccess/access_log.h"
#include "toolkit/text/system_error.h"

namespace {

constexpr uint64_t NeededBarBytes = 0x1C010;
constexpr uint64_t IoResourceFlag = 0x100;
constexpr uint64_t MemoryResourceFlag = 0x200;
constexpr uint64_t LargestMapping = 0x80000000;  // what 32-bit signed offsets can reach
constexpr int BarCount = 6;
constexpr uint32_t CommandOffset = 4;
constexpr uint8_t MemorySpaceBit = 0x02;
constexpr uint32_t UnprivilegedConfigBytes = 64;
// Where an ordinary user gets the rights the kernel gives root alone (the README's "Without
// root" tells how to install the rule).
constexpr const char* RuleAdvice =
    "run as root, or join the group rxlog of the udev rule 60-rxlog.rules";

std::string boardPath;  // the open board's directory; empty when none is open
bool enabledByUs = false;
uint8_t* mapping = nullptr;
uint64_t mappingBytes = 0;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string devicesDirectory() {
    std::string root = environment("PCIACCESS_SYSFS_ROOT");
    return (root.empty() ? std::string("/sys") : root) + "/bus/pci/devices";
}

bool readText(const std::string& path, std::string& text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    ssize_t got = read(fd, buffer, sizeof buffer);
    int error = errno;
    close(fd);
    errno = error;
    if (got < 0) return false;
    text.assign(buffer, static_cast<size_t>(got));
    return true;
}

// As a shell's `echo 1 > enable` does it.
bool writeText(const std::string& path, const std::string& text) {
    int fd = open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) return false;
    ssize_t put = write(fd, text.data(), text.size());
    int error = errno;
    close(fd);
    errno = error;
    return put == static_cast<ssize_t>(text.size());
}

// The number in a sysfs attribute such as vendor ("0x1172\n"); -1 when there is none.
int64_t readHexFile(const std::string& path) {
    std::string text;
    if (!readText(path, text)) return -1;
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 16);
    return end == text.c_str() ? -1 : static_cast<int64_t>(value);
}

bool isBoard(const std::string& path, int32_t vendorId, int32_t deviceId) {
    return readHexFile(path + "/vendor") == vendorId && readHexFile(path + "/device") == deviceId;
}

std::string identity(int32_t vendorId, int32_t deviceId) {
    return "vendor " + logHex(static_cast<uint32_t>(vendorId)) + " and device " +
           logHex(static_cast<uint32_t>(deviceId));
}

std::vector<std::string> deviceAddresses(const std::string& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());  // fixed-width hexadecimal: address order
    return names;
}

// The directory of the board InitPCIAccess asks for, or empty (with the reason logged).
std::string findBoard(int32_t vendorId, int32_t deviceId, int32_t index) {
    std::string directory = devicesDirectory();
    std::string chosen = environment("PCIACCESS_DEVICE");
    if (!chosen.empty()) {
        std::string path = directory + "/" + chosen;
        if (access(path.c_str(), F_OK) != 0) {
            accessLogFailure("PCIACCESS_DEVICE " + chosen + ": no such device under " + directory);
            return "";
        }
        if (isBoard(path, vendorId, deviceId)) return path;
        accessLogFailure("PCIACCESS_DEVICE " + chosen + " is vendor " +
                         logHex(static_cast<uint64_t>(readHexFile(path + "/vendor"))) +
                         " and device " +
                         logHex(static_cast<uint64_t>(readHexFile(path + "/device"))) + ", not " +
                         identity(vendorId, deviceId));
        return "";
    }
    int32_t seen = 0;
    for (const std::string& name : deviceAddresses(directory)) {
        std::string path = directory + "/" + name;
        if (isBoard(path, vendorId, deviceId) && seen++ == index) return path;
    }
    std::string ordinal =
        " at index " + std::to_string(index) + " (" + std::to_string(seen) + " found)";
    accessLogFailure("no PCI device with " + identity(vendorId, deviceId) + " under " + directory +
                     (index > 0 ? ordinal : std::string()));
    return "";
}

bool enableBoard(const std::string& path) {
    std::string state;
    if (!readText(path + "/enable", state) || state.empty() || state[0] != '0') return true;
    if (writeText(path + "/enable", "1")) {
        enabledByUs = true;
        return true;
    }
    accessLogFailure("the board " + path +
                     " is disabled and cannot be enabled: " + SystemErrorText(errno) +
                     " (writing its enable file needs root; the udev rule 60-rxlog.rules "
                     "enables the board)");
    return false;
}

bool openBoard(int32_t vendorId, int32_t deviceId, int32_t index) {
    std::string path = findBoard(vendorId, deviceId, index);
    if (path.empty() || !enableBoard(path)) return false;
    boardPath = path;
    return true;
}

bool unmapBar(void* address) {
    if (!mapping || address != mapping) {
        accessLogFailure("the address is not the mapped board memory");
        return false;
    }
    munmap(mapping, mappingBytes);
    mapping = nullptr;
    mappingBytes = 0;
    return true;
}

void closeBoard() {
    if (mapping) unmapBar(mapping);
    if (enabledByUs) writeText(boardPath + "/enable", "0");
    enabledByUs = false;
    boardPath.clear();
}

int barIndex() {
    std::string text = environment("PCIACCESS_BAR");
    if (text.empty()) return 0;
    if (text.size() == 1 && text[0] >= '0' && text[0] < '0' + BarCount) return text[0] - '0';
    accessLogFailure("PCIACCESS_BAR \"" + text + "\" is not a BAR number 0 to 5");
    return -1;
}

// The length of memory BAR bar from the resource file, or 0 (with the reason logged).
uint64_t memoryBarBytes(int bar) {
    std::string text;
    if (!readText(boardPath + "/resource", text)) {
        accessLogFailure("cannot read " + boardPath + "/resource: " + SystemErrorText(errno));
        return 0;
    }
    std::istringstream lines(text);
    // A file that ends early (without a final line feed, too) leaves the BAR's line empty,
    // as a BAR not implemented; getline keeps the last line it read when it reads none.
    std::string line;
    for (int i = 0; i <= bar; ++i) {
        if (!std::getline(lines, line)) line.clear();
    }
    unsigned long long start = 0, end = 0, flags = 0;
    std::istringstream fields(line);
    fields >> std::hex >> start >> end >> flags;
    std::string name = "BAR " + std::to_string(bar);
    if (flags & IoResourceFlag) {
        accessLogFailure(name + " is an I/O BAR; the board's registers need a memory BAR");
        return 0;
    }
    if (!(flags & MemoryResourceFlag) || end < start) {
        accessLogFailure(name + " of " + boardPath + " is not implemented");
        return 0;
    }
    uint64_t bytes = end - start + 1;
    if (bytes < NeededBarBytes) {
        accessLogFailure(name + " has " + logHex(bytes) + "h bytes; the register window and " +
                         "the set-up block need " + logHex(NeededBarBytes) + "h");
        return 0;
    }
    return std::min<uint64_t>(bytes, LargestMapping);
}

bool refusedByPermissions(int error) {
    return error == EACCES || error == EPERM;
}

// The file and the right the kernel refused, and how an ordinary user gets it.
std::string missingRight(const std::string& right, const std::string& path) {
    return "no " + right + " right on " + path + ": " + RuleAdvice;
}

std::string openFailure(const std::string& path, int error) {
    if (refusedByPermissions(error)) return missingRight("read and write", path);
    std::string hint = error == ENOENT ? " (the kernel offers no mappable file for this BAR)" : "";
    return "cannot open " + path + ": " + SystemErrorText(error) + hint;
}

std::string mapHint(int error) {
    if (error == EPERM) return " (kernel lockdown, as under Secure Boot, forbids mapping BARs)";
    if (error == EINVAL)
        return " (a kernel driver may own the BAR: unbind it, or boot with iomem=relaxed)";
    return "";
}

bool transferConfig(uint8_t* buffer, uint32_t length, uint32_t offset, bool write);

// A BAR reads all ones while the board does not decode memory accesses.
void noteMemoryDecoding() {
    uint8_t command = 0;
    if (transferConfig(&command, 1, CommandOffset, false) && !(command & MemorySpaceBit))
        accessLogFailure("memory decoding is off in the command register: the BAR reads FFh");
}

bool mapBar(void** address) {
    if (mapping) {
        accessLogFailure("the board memory is already mapped");
        return false;
    }
    int bar = barIndex();
    uint64_t bytes = bar < 0 ? 0 : memoryBarBytes(bar);
    if (bytes == 0) return false;
    std::string path = boardPath + "/resource" + std::to_string(bar);
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        accessLogFailure(openFailure(path, error));
        return false;
    }
    void* view = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    int error = errno;
    close(fd);
    if (view == MAP_FAILED) {
        accessLogFailure("cannot map " + path + ": " + SystemErrorText(error) + mapHint(error));
        return false;
    }
    mapping = static_cast<uint8_t*>(view);
    mappingBytes = bytes;
    *address = mapping;
    noteMemoryDecoding();
    return true;
}

uint32_t memorySize() {
    return static_cast<uint32_t>(std::min<uint64_t>(mappingBytes, LargestMapping - 1));
}

template <typename Word>
void accessWord(uint8_t* at, uint32_t& value, bool write) {
    auto* word = reinterpret_cast<volatile Word*>(at);
    if (write)
        *word = static_cast<Word>(value);
    else
        value = *word;
}

bool accessMemory(uint32_t offset, int width, uint32_t& value, bool write) {
    uint8_t* at = mapping + offset;
    if (width == 1) accessWord<uint8_t>(at, value, write);
    if (width == 2) accessWord<uint16_t>(at, value, write);
    if (width == 4) accessWord<uint32_t>(at, value, write);
    return true;
}

std::string shortHint(bool write, uint32_t end) {
    if (!write && end > UnprivilegedConfigBytes)
        return " (beyond byte 64 only root may read or write)";
    return "";
}

// Why a configuration transfer moved nothing, or moved too little (done bytes).
std::string configFailure(const std::string& path, bool write, uint32_t length, uint32_t offset,
                          ssize_t done, int error) {
    if (done < 0 && write && error == EPERM)
        return "kernel lockdown, as under Secure Boot, forbids writing " + path;
    if (done < 0 && refusedByPermissions(error))
        return missingRight(write ? "write" : "read", path);
    std::string what = (write ? "wrote " : "read ") + std::to_string(done < 0 ? 0 : done) + " of " +
                       std::to_string(length) + " bytes at offset " + logHex(offset) + "h of " +
                       path;
    std::string why = done < 0 ? ": " + SystemErrorText(error) : std::string();
    return what + why + shortHint(write, offset + length);
}

// Whether this process reads configuration space beyond the first 64 bytes: the kernel gives
// the rest to root (CAP_SYS_ADMIN) only, and reads it as the end of the file for others.
bool readsBeyondHeader(const std::string& path) {
    uint8_t byte = 0;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool read = pread(fd, &byte, 1, UnprivilegedConfigBytes) == 1;
    close(fd);
    return read;
}

// A write beyond byte 64 by a process that could not read those bytes is refused, although
// the file's permissions allow it: the bytes it would write there were never read from the
// board (the image read at start-up holds zeros there), and writing them would wipe the
// board's capabilities. Without root, configuration space is the first 64 bytes both ways.
bool writeReachesUnreadBytes(const std::string& path, uint32_t length, uint32_t offset) {
    if (uint64_t{offset} + length <= UnprivilegedConfigBytes || readsBeyondHeader(path))
        return false;
    accessLogFailure("wrote nothing at offset " + logHex(offset) + "h of " + path +
                     ": beyond byte 64 only root may read or write");
    return true;
}

bool transferConfig(uint8_t* buffer, uint32_t length, uint32_t offset, bool write) {
    std::string path = boardPath + "/config";
    if (write && writeReachesUnreadBytes(path, length, offset)) return false;
    int fd = open(path.c_str(), (write ? O_WRONLY : O_RDONLY) | O_CLOEXEC);
    ssize_t done = -1;
    if (fd >= 0) {
        done = write ? pwrite(fd, buffer, length, offset) : pread(fd, buffer, length, offset);
        int error = errno;
        close(fd);
        errno = error;
    }
    if (done == static_cast<ssize_t>(length)) return true;
    accessLogFailure(configFailure(path, write, length, offset, done, errno));
    return false;
}

const AccessBackend backend{openBoard,  closeBoard,   mapBar,        unmapBar,
                            memorySize, accessMemory, transferConfig};

}  // namespace

const AccessBackend& sysfsBackend() {
    return backend;
}
