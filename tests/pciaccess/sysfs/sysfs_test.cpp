/*
 * Drives the library's exported calls with the sysfs backend, mostly against a fake device tree in
 * a temporary directory. A test describes boards with FakeDevice, add() writes their files, and
 * environment variables steer the library to the tree, the log and the chosen board or BAR. These
 * must be in place before the call that reads them, so tests set them first and then go through
 * init(), Mmap and the access calls. Results are checked three ways: return values, the files the
 * library changed, and the text of its log. The library keeps one open board for the process, so
 * the fixtures close it after each test. The last tests read this machine's own devices and open
 * one that is already enabled.
 */
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pciaccess/pci_access.h"
#include "tests/pciaccess/test_files.h"

namespace {

// These are FakeDevice's defaults and what init() asks for, so a device added with nothing but an
// address is a match.
constexpr int32_t Vendor = 0x1172;
constexpr int32_t Device = 0x5680;
constexpr uint64_t MemoryBar = 0x40200;  // memory, 32-bit, as the kernel's resource flags
// Bit 0x100 marks I/O space, where MemoryBar has 0x200 for memory.
constexpr uint64_t IoBar = 0x40101;
// 131072 bytes, so the last valid offset is 1FFFFh.
constexpr uint64_t BoardBarBytes = 0x20000;

// Stays an aggregate so that tests can name just the leading values: {0x1C000} is a mappable
// memory BAR of that size, and {} one that is not implemented.
struct FakeBar {
    uint64_t bytes = 0;  // 0: not implemented
    uint64_t flags = MemoryBar;
    bool mappable = true;  // whether the kernel offers resourceN
};

struct FakeDevice {
    std::string address;
    int vendor = Vendor;
    int device = Device;
    std::vector<FakeBar> bars = {FakeBar{BoardBarBytes}};
    bool enabled = true;
    // 64 imitates what the kernel shows a process that is not root.
    size_t configBytes = 256;
    // Bit 1 turns on memory decoding and bit 2 bus mastering; a test that clears them expects a
    // warning in the log.
    uint8_t command = 0x06;
};

// A number as sysfs writes it: "0x" and lower-case hexadecimal digits.
std::string sysfsHex(uint64_t value, int digits) {
    char text[32];
    // The digits are a minimum width: device 4 with 4 digits becomes 0x0004, and a longer value is
    // not cut.
    std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(value));
    return text;
}

// The configuration bytes of a fake device: its identifiers, then bytes that tell devices apart.
std::string configBytes(const FakeDevice& fake) {
    std::string bytes = patternBytes(fake.configBytes);
    // Configuration space is little-endian: vendor 1172h is stored as 72h, 11h.
    bytes[0] = static_cast<char>(fake.vendor);
    bytes[1] = static_cast<char>(fake.vendor >> 8);
    bytes[2] = static_cast<char>(fake.device);
    bytes[3] = static_cast<char>(fake.device >> 8);
    bytes[4] = static_cast<char>(fake.command);
    // The marker sits at 40h, where openedMarker() reads it. In a 64-byte space that index would
    // be one past the end, so the remainder wraps it to byte 0.
    bytes[0x40 % fake.configBytes] = fake.address.back();
    return bytes;
}

// A tree of PCI devices laid out as the kernel shows them under /sys/bus/pci/devices.
class SysfsTest : public ::testing::Test {
  protected:
    // The environment outlives a test, so settings that other tests or the shell may have left are
    // cleared as well as the needed ones set.
    void SetUp() override {
        setenv("PCIACCESS_BACKEND", "sysfs", 1);
        setenv("PCIACCESS_SYSFS_ROOT", root.path.c_str(), 1);
        setenv("PCIACCESS_LOG", (logDir.path + "/access.log").c_str(), 1);
        unsetenv("PCIACCESS_DEVICE");
        unsetenv("PCIACCESS_BAR");
        unsetenv("PCIACCESS_BOARD_ID");
        unsetenv("PCIACCESS_EMU_TRACE");
    }
    void TearDown() override {
        if (open) Close();
    }
    std::string devicePath(const std::string& address) const {
        return root.path + "/bus/pci/devices/" + address;
    }
    // Must run before init(), which searches the tree as it then stands. Calls may come in any
    // address order.
    void add(const FakeDevice& fake) {
        std::string path = devicePath(fake.address);
        std::filesystem::create_directories(path);
        writeWholeFile(path + "/vendor", sysfsHex(fake.vendor, 4) + "\n");
        writeWholeFile(path + "/device", sysfsHex(fake.device, 4) + "\n");
        writeWholeFile(path + "/enable", fake.enabled ? "1\n" : "0\n");
        writeWholeFile(path + "/config", configBytes(fake));
        std::string resource;
        // Writes seven lines as the kernel does, six BARs and the expansion ROM; slots the fake
        // does not list become lines of zeros.
        for (size_t bar = 0; bar < 7; ++bar) {
            FakeBar one = bar < fake.bars.size() ? fake.bars[bar] : FakeBar{};
            uint64_t start = one.bytes ? 0xF0000000 + 0x1000000 * bar : 0;
            // The end address is inclusive: BAR 0 with 20000h bytes runs from F0000000h to
            // F001FFFFh, so a reader must add 1 to get the size.
            uint64_t end = one.bytes ? start + one.bytes - 1 : 0;
            resource += sysfsHex(start, 16) + " " + sysfsHex(end, 16) + " " +
                        sysfsHex(one.bytes ? one.flags : 0, 16) + "\n";
            if (one.bytes && one.mappable) {
                std::string file = path + "/resource" + std::to_string(bar);
                writeWholeFile(file, "");
                // Growing the empty file fills it with zeros, so a mapped byte that nobody wrote
                // reads as 0.
                std::filesystem::resize_file(file, one.bytes);
            }
        }
        writeWholeFile(path + "/resource", resource);
    }
    int32_t init(int32_t index = 0) {
        int32_t result = InitPCIAccess(Vendor, Device, index);
        // TearDown closes the board only if the latest init() succeeded.
        open = result == 0;
        return result;
    }
    void closeBoard() {
        EXPECT_EQ(Close(), 0);
        // Cleared so that TearDown does not close a second time.
        open = false;
    }
    // The marker byte of the device that is open (its address's last character).
    char openedMarker() {
        uint8_t marker = 0;
        // The last argument picks the direction: in these tests -1 reads and 0 writes.
        EXPECT_EQ(ReadWriteConfigSpace(&marker, 1, 0x40, -1), 0);
        return static_cast<char>(marker);
    }
    std::string logText() const { return readWholeFile(logDir.path + "/access.log"); }
    // Searches the whole log of the test, so a match does not tell which call wrote the line.
    bool logSays(const std::string& text) const {
        return logText().find(text) != std::string::npos;
    }

    TempDir root;
    TempDir logDir;
    bool open = false;
};

TEST_F(SysfsTest, OpensTheDeviceWithTheIdentifiersAmongOthers) {
    // The two decoys differ from the board in both identifiers and in the device alone, so a match
    // on the vendor is not enough.
    add({"0000:00:01.0", 0x8086, 0x1234});
    add({"0000:03:00.0"});
    add({"0000:04:00.0", Vendor, 0x0004});
    ASSERT_EQ(init(), 0) << logText();
    EXPECT_EQ(openedMarker(), '0');
    uint8_t config[256];
    ASSERT_EQ(ReadWriteConfigSpace(config, 256, 0, -1), 0);
    // All three addresses end in 0, so the marker cannot tell them apart; the full bytes can,
    // because they begin with the identifiers.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(config), 256),
              readWholeFile(devicePath("0000:03:00.0") + "/config"));
}

TEST_F(SysfsTest, NoMatchingDeviceIsLoggedWithTheIdentifiers) {
    add({"0000:00:01.0", 0x8086, 0x1234});
    EXPECT_EQ(init(), -1);
    EXPECT_TRUE(logSays("InitPCIAccess: no PCI device with vendor 1172 and device 5680 under " +
                        root.path + "/bus/pci/devices"))
        << logText();
}

TEST_F(SysfsTest, TwoBoardsOpenInAddressOrderOrByAddressOrByIndex) {
    // Added against address order, so the result cannot come from the order of creation: index 0
    // must be 02:00.2 and index 1 must be 03:00.1.
    add({"0000:03:00.1"});
    add({"0000:02:00.2"});
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(openedMarker(), '2');
    closeBoard();
    ASSERT_EQ(init(1), 0);
    EXPECT_EQ(openedMarker(), '1');
    closeBoard();
    EXPECT_EQ(init(2), -1);
    EXPECT_TRUE(logSays("at index 2") && logSays("(2 found)")) << logText();
    // With an address chosen, index 0 opens the board that was at index 1 before.
    setenv("PCIACCESS_DEVICE", "0000:03:00.1", 1);
    ASSERT_EQ(init(), 0);
    EXPECT_EQ(openedMarker(), '1');
}

TEST_F(SysfsTest, ChosenDeviceMustExistAndBeTheBoard) {
    add({"0000:00:01.0", 0x8086, 0x1234});
    // Naming an address does not waive the check of identifiers: the device exists but is not the
    // one asked for.
    setenv("PCIACCESS_DEVICE", "0000:00:01.0", 1);
    EXPECT_EQ(init(), -1);
    EXPECT_TRUE(
        logSays("PCIACCESS_DEVICE 0000:00:01.0 is vendor 8086 and device 1234, not "
                "vendor 1172 and device 5680"))
        << logText();
    setenv("PCIACCESS_DEVICE", "0000:09:00.0", 1);
    EXPECT_EQ(init(), -1);
    EXPECT_TRUE(logSays("PCIACCESS_DEVICE 0000:09:00.0: no such device")) << logText();
}

TEST_F(SysfsTest, DisabledBoardIsEnabledForItsUseOnly) {
    FakeDevice board{"0000:03:00.0"};
    board.enabled = false;
    add(board);
    std::string enable = devicePath("0000:03:00.0") + "/enable";
    ASSERT_EQ(init(), 0);
    // add() wrote the digit with a line feed, so the bare "1" here and the bare "0" after closing
    // show that the library wrote both.
    EXPECT_EQ(readWholeFile(enable), "1");
    closeBoard();
    EXPECT_EQ(readWholeFile(enable), "0");
}

TEST_F(SysfsTest, MmapSharesTheBarAndSingleAccessesStayInside) {
    add({"0000:03:00.0"});
    ASSERT_EQ(init(), 0);
    void* address = nullptr;
    ASSERT_EQ(Mmap(&address, 0, 0), 0) << logText();
    auto* memory = static_cast<volatile uint8_t*>(address);
    // Stored through the pointer itself, past the access calls; finding it in resource0 below
    // proves that the mapping is shared with the file.
    memory[0x1B351] = 0x3A;
    const int32_t last = BoardBarBytes - 1;
    EXPECT_EQ(WriteB(0xA5, 0, 0), 0);
    EXPECT_EQ(WriteB(0x5A, last, 0), 0);
    EXPECT_EQ(ReadB(last, 0), 0x5A);
    // Overwrites the 5A just checked: 34h goes to last - 1 and 12h to last. The double word at
    // last - 3 then holds 00 00 34 12, which reads as 12340000h.
    EXPECT_EQ(WriteW(0x1234, last - 1, 0), 0);
    EXPECT_EQ(ReadDW(last - 3, 0), 0x12340000);
    EXPECT_EQ(WriteB(1, last + 1, 0), -1);
    EXPECT_EQ(ReadB(-1, 0), -1);
    // The word starts on the last valid byte, but its second byte lies outside, so the width
    // counts and not just the offset.
    EXPECT_EQ(ReadW(last, 0), -1);
    EXPECT_TRUE(logSays("outside the board memory of 131072 bytes")) << logText();
    std::string bar = readWholeFile(devicePath("0000:03:00.0") + "/resource0");
    EXPECT_EQ(bar[0], '\xA5');
    EXPECT_EQ(bar[0x1B351], 0x3A);
    // Taking the rest of the file also shows that it did not grow: exactly two bytes remain from
    // last - 1.
    EXPECT_EQ(bar.substr(last - 1), "\x34\x12");
    EXPECT_FALSE(logSays("memory decoding")) << logText();
    EXPECT_EQ(MUnmap(address), 0);
    EXPECT_EQ(ReadB(0, 0), -1) << "nothing mapped any more";
}

TEST_F(SysfsTest, BarIsChosenByNumber) {
    FakeDevice board{"0000:03:00.0"};
    // BAR 0 is not implemented, BAR 1 is I/O and BAR 2 is the memory to be mapped, so the number
    // must select the right line and the right resourceN file.
    board.bars = {FakeBar{}, FakeBar{0x100, IoBar}, FakeBar{0x40000}};
    board.command = 0x00;
    add(board);
    setenv("PCIACCESS_BAR", "2", 1);
    ASSERT_EQ(init(), 0);
    void* address = nullptr;
    ASSERT_EQ(Mmap(&address, 0, 0), 0) << logText();
    // The last byte of the 40000h, still zero from add(). Decoding that is switched off is logged
    // but does not stop the mapping.
    EXPECT_EQ(ReadB(0x3FFFF, 0), 0);
    EXPECT_TRUE(logSays("memory decoding is off in the command register")) << logText();
    MUnmap(address);
}

struct RefusedBar {
    const char* name;
    FakeBar bar;
    // Kept as text because it goes into PCIACCESS_BAR as it stands.
    const char* barNumber;
    const char* logged;
};

// Google Test finds this by its name and parameter types and prints the case's name instead of the
// raw bytes of the struct.
void PrintTo(const RefusedBar& refused, std::ostream* out) {
    *out << refused.name;
}

class SysfsRefusedBarTest : public SysfsTest, public ::testing::WithParamInterface<RefusedBar> {};

TEST_P(SysfsRefusedBarTest, MmapRefusesAndSaysWhy) {
    FakeDevice board{"0000:03:00.0"};
    board.bars = {GetParam().bar};
    add(board);
    setenv("PCIACCESS_BAR", GetParam().barNumber, 1);
    // Opening succeeds even with an unusable BAR; the refusal comes from Mmap.
    ASSERT_EQ(init(), 0);
    void* address = nullptr;
    EXPECT_EQ(Mmap(&address, 0, 0), -1);
    // A refused mapping must leave the caller's pointer null.
    EXPECT_EQ(address, nullptr);
    EXPECT_TRUE(logSays(GetParam().logged)) << logText();
}

// Each case breaks one condition. 1C000h bytes fall short of the register window, the missing file
// has good flags and size but no resource0, and 6 is the first number past the six BARs although
// the resource file has a seventh line.
INSTANTIATE_TEST_SUITE_P(
    Bars, SysfsRefusedBarTest,
    ::testing::Values(
        RefusedBar{"I/O BAR", {0x100, IoBar}, "0", "Mmap: BAR 0 is an I/O BAR"},
        RefusedBar{"too small", {0x1C000}, "0", "BAR 0 has 1C000h bytes; the register window"},
        RefusedBar{"not implemented", {}, "0", "BAR 0 of"},
        RefusedBar{"no resource file",
                   {BoardBarBytes, MemoryBar, false},
                   "0",
                   "resource0: No such file or directory (the kernel offers no mappable file"},
        RefusedBar{"no such BAR number", {BoardBarBytes}, "6", "PCIACCESS_BAR \"6\""}));

// A resource file that ends after BAR 0's line, without a line feed, has no line for BAR 1:
// BAR 0's must not stand in for it.
TEST_F(SysfsTest, AResourceFileThatEndsEarlyHasNoLineForAHigherBar) {
    FakeDevice board{"0000:03:00.0"};
    add(board);
    const std::string resource = devicePath("0000:03:00.0") + "/resource";
    const std::string text = readWholeFile(resource);
    writeWholeFile(resource, text.substr(0, text.find('\n')));
    setenv("PCIACCESS_BAR", "1", 1);
    ASSERT_EQ(init(), 0);
    void* address = nullptr;
    EXPECT_EQ(Mmap(&address, 0, 0), -1);
    EXPECT_TRUE(logSays("BAR 1 of")) << logText();
}

TEST_F(SysfsTest, ConfigurationSpaceMovesAtOffsetsAndShortTransfersFail) {
    FakeDevice board{"0000:03:00.0"};
    add(board);
    ASSERT_EQ(init(), 0);
    uint8_t bytes[4];
    ASSERT_EQ(ReadWriteConfigSpace(bytes, 4, 0x10, -1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 4), configBytes(board).substr(0x10, 4));
    uint8_t line[2] = {0x0B, 0x01};
    ASSERT_EQ(ReadWriteConfigSpace(line, 2, 0x3C, 0), 0);
    std::string config = readWholeFile(devicePath("0000:03:00.0") + "/config");
    // Takes one byte on either side of the two written at 3Ch, so a write that is too wide or
    // misplaced shows.
    EXPECT_EQ(config.substr(0x3B, 4),
              configBytes(board).substr(0x3B, 1) + "\x0B\x01" + configBytes(board).substr(0x3E, 1));
    uint8_t beyond[8];
    // Eight bytes from 252 would end at 260, but the space ends at 256: four arrive, and a partial
    // transfer counts as failure.
    EXPECT_EQ(ReadWriteConfigSpace(beyond, 8, 252, -1), -1);
    EXPECT_TRUE(logSays("read 4 of 8 bytes at offset 00FCh")) << logText();
}

TEST_F(SysfsTest, ShortConfigurationReadHintsAtPermissions) {
    FakeDevice board{"0000:03:00.0"};
    board.configBytes = 64;
    add(board);
    ASSERT_EQ(init(), 0);
    uint8_t config[256];
    EXPECT_EQ(ReadWriteConfigSpace(config, 256, 0, -1), -1);
    EXPECT_TRUE(logSays("read 64 of 256 bytes") &&
                logSays("beyond byte 64 only root may read or write"))
        << logText();
}

// What an ordinary user meets on a board without the udev rule: each refusal names the file
// and the right it lacks and says where the right comes from, in the log and in the reason
// the library gives the tool. The files are the kernel's modes as an ordinary user sees them.
struct RefusedRight {
    const char* name;
    bool enabled;
    const char* readOnlyFile;  // made read-only, as root's files are to an ordinary user
    int32_t (*attempt)();      // the first call that fails
    const char* reason;        // {board}: the board's directory
};

void PrintTo(const RefusedRight& refused, std::ostream* out) {
    *out << refused.name;
}

class SysfsRefusedRightTest : public SysfsTest,
                              public ::testing::WithParamInterface<RefusedRight> {};

// EXPECT_EXIT runs the calls in a child process, so giving up root there does not affect later
// tests. The child exits with 0 when the result, the reason and the log agree, 1 when they do not,
// and 2 when it cannot change its user.
TEST_P(SysfsRefusedRightTest, TheReasonNamesTheFileTheRightAndTheRule) {
    const RefusedRight& c = GetParam();
    FakeDevice board{"0000:03:00.0"};
    board.enabled = c.enabled;
    add(board);
    const std::string directory = devicePath(board.address);
    // The enable file is read-only in every case, so an already enabled board must open without
    // writing to it.
    for (const char* file : {"enable", c.readOnlyFile})
        ASSERT_EQ(chmod((directory + "/" + file).c_str(), 0444), 0) << file;
    // The child may run as another user, who must still be able to enter the tree and create the
    // log.
    for (const std::string& path : {root.path, logDir.path})
        ASSERT_EQ(chmod(path.c_str(), 0777), 0);
    std::string expected = c.reason;
    // Every reason must contain the placeholder, whose length is 7: without it find() gives npos
    // and replace() throws.
    expected.replace(expected.find("{board}"), 7, directory);
    // As root every file may be written, so the calls run as an ordinary user.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
            const int32_t result = c.attempt();
            char reason[512];
            LastFailureReason(reason, sizeof reason);
            std::fprintf(stderr, "%d: %s\n", result, reason);
            _exit(result == -1 && reason == expected && logSays(expected) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A plain function, because RefusedRight holds a function pointer; it cannot use the fixture's
// init().
int32_t openBoard() {
    return InitPCIAccess(Vendor, Device, 0);
}

int32_t openAndMap() {
    void* address = nullptr;
    // A failed open returns 0, which the child counts as a wrong result, so a passing -1 can only
    // come from Mmap.
    return openBoard() == 0 ? Mmap(&address, 0, 0) : 0;
}

int32_t openAndWriteConfig() {
    uint8_t line = 0x0B;
    // As in openAndMap, 0 stands for a failed open, so the -1 expected must come from the write.
    return openBoard() == 0 ? ReadWriteConfigSpace(&line, 1, 0x3C, 0) : 0;
}

// The last argument names each test after its case, so these names must be letters and digits
// without spaces.
INSTANTIATE_TEST_SUITE_P(
    Rights, SysfsRefusedRightTest,
    ::testing::Values(
        RefusedRight{"disabledBoard", false, "enable", openBoard,
                     "the board {board} is disabled and cannot be enabled: Permission denied "
                     "(writing its enable file needs root; the udev rule 60-rxlog.rules enables "
                     "the board)"},
        RefusedRight{"bar", true, "resource0", openAndMap,
                     "no read and write right on {board}/resource0: run as root, or join the "
                     "group rxlog of the udev rule 60-rxlog.rules"},
        RefusedRight{"configWrite", true, "config", openAndWriteConfig,
                     "no write right on {board}/config: run as root, or join the group rxlog of "
                     "the udev rule 60-rxlog.rules"}),
    [](const auto& param) { return std::string(param.param.name); });

// The reason is the last call's: a call that succeeds has none, and a short buffer gets the
// reason's start while the length returned is the whole reason's.
TEST_F(SysfsTest, TheReasonIsTheLastCallsAndFitsTheBufferItIsGiven) {
    EXPECT_EQ(InitPCIAccess(Vendor, Device, 0), -1);
    // The reason lacks the "InitPCIAccess: " that the log puts in front of the same text.
    const std::string expected =
        "no PCI device with vendor 1172 and device 5680 under " + root.path + "/bus/pci/devices";
    // Room for ten characters and the terminating zero, which is just "no PCI dev".
    char start[11];
    EXPECT_EQ(LastFailureReason(start, sizeof start), static_cast<int32_t>(expected.size()));
    EXPECT_STREQ(start, "no PCI dev");
    // A null buffer of size 0 asks for the length alone, so a caller can size its buffer first.
    EXPECT_EQ(LastFailureReason(nullptr, 0), static_cast<int32_t>(expected.size()));
    add({"0000:03:00.0"});
    ASSERT_EQ(init(), 0);
    // The successful init() has cleared the reason, and the old text in the buffer is replaced by
    // an empty string.
    EXPECT_EQ(LastFailureReason(start, sizeof start), 0);
    EXPECT_STREQ(start, "");
}

// Where the kernel gives this process only the first 64 bytes (it is not root), a write
// beyond them is refused whole: the image it would come from holds zeros there, not the
// board's bytes. Within the first 64 bytes the write goes through.
TEST_F(SysfsTest, WriteBeyondTheBytesThisProcessCanReadIsRefusedWhole) {
    FakeDevice board{"0000:03:00.0"};
    board.configBytes = 64;
    add(board);
    ASSERT_EQ(init(), 0);
    const std::string config = devicePath(board.address) + "/config";
    uint8_t image[256] = {};
    // The first 64 of these 256 bytes could be written, yet they must not be: the comparison below
    // covers the whole file.
    EXPECT_EQ(ReadWriteConfigSpace(image, 256, 0, 0), -1);
    EXPECT_EQ(readWholeFile(config), configBytes(board)) << "nothing written";
    EXPECT_TRUE(logSays("wrote nothing at offset 0000h of " + config +
                        ": beyond byte 64 only root may read or write"))
        << logText();
    uint8_t line[2] = {0x0B, 0x01};
    // Bytes 3Eh and 3Fh are the last two that can be read, so this write ends exactly at the limit
    // and passes.
    EXPECT_EQ(ReadWriteConfigSpace(line, 2, 0x3E, 0), 0);
    EXPECT_EQ(readWholeFile(config).substr(0x3E), "\x0B\x01");
}

TEST_F(SysfsTest, CloseReleasesEverythingAndTheBoardOpensAgain) {
    add({"0000:03:00.0"});
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(init(), 0) << "round " << round;
        void* address = nullptr;
        ASSERT_EQ(Mmap(&address, 0, 0), 0);
        // Closes with the mapping still in place, so Close itself has to release it; the read that
        // follows must fail, and the second round must open and map again.
        closeBoard();
        EXPECT_EQ(ReadB(0, 0), -1);
    }
}

TEST_F(SysfsTest, BoardIdSettingOpensTheStandInInsteadOfTheBoard) {
    add({"0000:00:04.1", 0x1AF4, 0x1110});
    add({"0000:03:00.0"});
    setenv("PCIACCESS_BOARD_ID", "1af4:1110", 1);
    // init() still passes the board's own identifiers; the setting takes their place in the
    // search.
    ASSERT_EQ(init(), 0) << logText();
    EXPECT_EQ(openedMarker(), '1');
    closeBoard();
    EXPECT_EQ(init(1), -1) << "one stand-in only";
    EXPECT_TRUE(logSays("no PCI device with vendor 1AF4 and device 1110") && logSays("(1 found)"))
        << logText();
    setenv("PCIACCESS_BOARD_ID", "", 1);
    ASSERT_EQ(init(), 0) << "empty: the board's own identifiers";
    EXPECT_EQ(openedMarker(), '0');
}

class SysfsBoardIdRefusedTest : public SysfsTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(SysfsBoardIdRefusedTest, MalformedBoardIdFailsTheOpenAndSaysWhy) {
    add({"0000:00:04.0", 0x1AF4, 0x1110});
    add({"0000:03:00.0"});
    setenv("PCIACCESS_BOARD_ID", GetParam(), 1);
    EXPECT_EQ(init(), -1);
    EXPECT_TRUE(logSays(std::string("InitPCIAccess: PCIACCESS_BOARD_ID \"") + GetParam() +
                        "\" is not vendor:device in hexadecimal"))
        << logText();
}

// In turn: no colon, an empty half on either side, five digits, a 0x prefix, a third part, a sign,
// a space for the colon, and a letter that is no hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(Settings, SysfsBoardIdRefusedTest,
                         ::testing::Values("1af4", "1af4:", ":1110", "1af41:1110", "0x1af4:1110",
                                           "1af4:1110:0", "1af4:-110", "1af4 1110", "g:1110"));

TEST_F(SysfsTest, TraceRecordsTheCallsOnARealBoard) {
    add({"0000:03:00.0"});
    const std::string trace = logDir.path + "/trace";
    // Set before init(), because the opening call is itself the first line expected in the trace.
    setenv("PCIACCESS_EMU_TRACE", trace.c_str(), 1);
    ASSERT_EQ(init(), 0) << logText();
    void* address = nullptr;
    ASSERT_EQ(Mmap(&address, 0, 0), 0) << logText();
    EXPECT_EQ(MUnmap(address), 0);
    closeBoard();
    // Addresses appear as *, since they differ from run to run; numbers follow in the order of the
    // call, with the identifiers in hexadecimal.
    EXPECT_EQ(readWholeFile(trace),
              "CALL InitPCIAccess 1172 5680 0 -> 0\n"
              "CALL Mmap * 0 0 -> 0\n"
              "CALL MUnmap * -> 0\n"
              "CALL Close -> 0\n");
}

// ---- This machine, read-only -------------------------------------------------------------
std::string realDevices() {
    return "/sys/bus/pci/devices";
}

std::vector<std::string> realAddresses() {
    std::vector<std::string> addresses;
    std::error_code error;
    // With an error code given, a missing directory yields no entries instead of an exception, and
    // the tests are then skipped.
    for (const auto& entry : std::filesystem::directory_iterator(realDevices(), error))
        addresses.push_back(entry.path().filename().string());
    // A directory lists its entries in no set order; sorting makes repeated runs pick the same
    // device.
    std::sort(addresses.begin(), addresses.end());
    return addresses;
}

int realId(const std::string& address, const char* file) {
    // Base 16 accepts the 0x prefix, and the conversion stops at the line feed.
    return std::stoi(readWholeFile(realDevices() + "/" + address + "/" + file), nullptr, 16);
}

class RealMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("PCIACCESS_BACKEND", "sysfs", 1);
        // Without this setting the library must go to the machine's own /sys tree.
        unsetenv("PCIACCESS_SYSFS_ROOT");
        unsetenv("PCIACCESS_BAR");
        unsetenv("PCIACCESS_BOARD_ID");
        unsetenv("PCIACCESS_EMU_TRACE");
        setenv("PCIACCESS_LOG", (logDir.path + "/access.log").c_str(), 1);
        addresses = realAddresses();
        if (addresses.empty()) GTEST_SKIP() << "this machine has no PCI devices";
    }
    void TearDown() override {
        // Also runs when SetUp skipped the test or the open failed, so the result is not checked.
        Close();
        unsetenv("PCIACCESS_DEVICE");
    }
    // Opens a device that is already enabled, so that opening it changes nothing.
    std::string openEnabledDevice() {
        for (const std::string& address : addresses) {
            // The file holds a count of enables and this accepts text that begins with 1; a device
            // that shows 0 is passed over because opening it would switch it on.
            if (readWholeFile(realDevices() + "/" + address + "/enable").rfind("1", 0) != 0)
                continue;
            setenv("PCIACCESS_DEVICE", address.c_str(), 1);
            EXPECT_EQ(InitPCIAccess(realId(address, "vendor"), realId(address, "device"), 0), 0)
                << readWholeFile(logDir.path + "/access.log");
            return address;
        }
        // Marks the test failed but does not stop it, so the caller goes on with an empty address.
        ADD_FAILURE() << "no enabled PCI device to open without changing it";
        return "";
    }
    TempDir logDir;
    std::vector<std::string> addresses;
};

TEST_F(RealMachineTest, ConfigurationReadGivesTheBytesOfTheConfigFile) {
    std::string address = openEnabledDevice();
    // The kernel gives an ordinary user just the first 64 bytes, and asking for more would fail as
    // a short read.
    size_t readable = geteuid() == 0 ? 256 : 64;
    std::string expected =
        readWholeFile(realDevices() + "/" + address + "/config").substr(0, readable);
    std::string config(readable, '\0');
    ASSERT_EQ(ReadWriteConfigSpace(config.data(), static_cast<int32_t>(readable), 0, -1), 0);
    EXPECT_EQ(config, expected) << address;
}

// A BAR the kernel offers no mapping for: not implemented, an I/O BAR, or no resourceN file.
int unmappableBar(const std::string& address) {
    std::string resource = readWholeFile(realDevices() + "/" + address + "/resource");
    for (int bar = 0; bar < 6; ++bar) {
        unsigned long long start = 0, end = 0, flags = 0;
        size_t line = 0;
        // Steps over one line feed for each lower BAR, so that line ends at the start of this
        // BAR's own line.
        for (int i = 0; i < bar; ++i)
            line = resource.find('\n', line) + 1;
        std::sscanf(resource.c_str() + line, "%llx %llx %llx", &start, &end, &flags);
        std::string file = realDevices() + "/" + address + "/resource" + std::to_string(bar);
        // Bit 0x200 marks memory. It is clear both for I/O and for a BAR that is not implemented,
        // whose flags are 0.
        if (!(flags & 0x200) || access(file.c_str(), F_OK) != 0) return bar;
    }
    // Here -1 means that all six BARs can be mapped, so the caller has nothing to test.
    return -1;
}

TEST_F(RealMachineTest, MmapOfABarWithoutMappingFailsWithALoggedReason) {
    std::string address = openEnabledDevice();
    int bar = unmappableBar(address);
    if (bar < 0) GTEST_SKIP() << address << " has six mappable BARs";
    // Set after the device was opened, so it is Mmap that has to take it up.
    setenv("PCIACCESS_BAR", std::to_string(bar).c_str(), 1);
    void* mapped = nullptr;
    EXPECT_EQ(Mmap(&mapped, 0, 0), -1);
    // Only the prefix is checked, because the reason depends on which kind of unmappable BAR this
    // machine has.
    EXPECT_NE(readWholeFile(logDir.path + "/access.log").find("Mmap: "), std::string::npos);
}

}  // namespace
