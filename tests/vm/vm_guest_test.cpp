// The access library's sysfs back end on a real Linux kernel: run as root inside the virtual
// machine, on the stand-in devices of vm_layout.h, through the entry points as the tools bind
// them. The bytes the guest reads here the host prepared; what the guest stores here the host
// finds in its files once the guest has powered off.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "board/access_binding.h"
#include "tests/vm/vm_layout.h"

namespace {

const std::string Devices = "/sys/bus/pci/devices";
// Serves as both the group and the user id that the child process takes on.
constexpr uid_t Nobody = 65534;

std::string devicePath(int device) {
    return Devices + "/" + vm::DeviceAddresses[device];
}

// A file that cannot be opened reads as an empty string, so a caller sees the failure only as a
// comparison that does not hold.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// As `echo 1 > enable` does it: one write.
bool writeSysfs(const std::string& path, const std::string& text) {
    // Without O_CREAT a wrong path fails here. A sysfs attribute takes each write as a value of
    // its own, so a short write counts as a failure and is not continued.
    int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool whole = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return whole;
}

// The kernel ends the value with a line feed, which is why callers compare with "0\n" and "1\n".
std::string enableState(int device) {
    return readFile(devicePath(device) + "/enable");
}

// Runs work in a child process that has given up root for the user nobody; its exit status.
int asUnprivilegedUser(const std::function<int()>& work) {
    // The child starts with a copy of this process, the bound library and the environment
    // included, so work can call pcieDll at once. What it changes in the library's state stays in
    // the child.
    pid_t pid = fork();
    if (pid == 0) {
        // The group has to go first: once the user id is given up, the process may no longer
        // change its group. Status 99 lies outside the results the callers' work returns.
        if (setgid(Nobody) != 0 || setuid(Nobody) != 0) _exit(99);
        // _exit ends the child here, so it neither returns into the test program and runs the
        // remaining tests nor flushes output buffers copied from the parent.
        _exit(work());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // -1 marks a child ended by a signal; a normal exit gives 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Fixture for the checks made through pcieDll. The library is bound once for the suite, while each
// test starts with the library's settings cleared and a log of its own. Tests open the board with
// init and may leave closing it to TearDown.
class GuestLibraryTest : public ::testing::Test {
  protected:
    // The library beside this program, bound as the tools bind it.
    static void SetUpTestSuite() { ASSERT_EQ(InitPcieDllAccess(), 0); }
    static void TearDownTestSuite() { ClosePcieDllAccess(); }

    // The environment belongs to the whole process, so a setting made by one test would otherwise
    // steer the next one.
    void SetUp() override {
        for (const char* name : {"PCIACCESS_DEVICE", "PCIACCESS_BAR", "PCIACCESS_BOARD_ID",
                                 "PCIACCESS_EMU_TRACE", "PCIACCESS_BACKEND"})
            unsetenv(name);
        // One log per test, named after it ("Suite/Test/0" and all).
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        logPath = std::string("/tmp/") + test->test_suite_name() + "." + test->name() + ".log";
        // The first five characters are "/tmp/" and keep their slashes. Those in a parameterized
        // test's name become underscores, so "Devices/GuestMissingDeviceTest" does not name a
        // directory.
        std::replace(logPath.begin() + 5, logPath.end(), '/', '_');
        // Messages from an earlier run would let logSays find text that this test did not cause.
        unlink(logPath.c_str());
        setenv("PCIACCESS_LOG", logPath.c_str(), 1);
    }
    // Also reached when an ASSERT ends a test early, so a board left open does not stay open into
    // the next test.
    void TearDown() override {
        if (open) pcieDll.Close();
    }

    int32_t init(int32_t vendorId = vm::StandInVendorId, int32_t deviceId = vm::StandInDeviceId,
                 int32_t index = 0) {
        int32_t result = pcieDll.InitPCIAccess(vendorId, deviceId, index);
        open = result == 0;
        return result;
    }
    // Clears open so that TearDown does not close the board a second time.
    void closeBoard() {
        EXPECT_EQ(pcieDll.Close(), 0);
        open = false;
    }
    // Maps the BAR chosen by PCIACCESS_BAR, and gives null if that fails. The pointer is volatile
    // so that the compiler keeps each load and store; the caller releases it with MUnmap.
    volatile uint8_t* map() {
        void* address = nullptr;
        EXPECT_EQ(pcieDll.Mmap(&address, 0, 0), 0) << log();
        return static_cast<volatile uint8_t*>(address);
    }
    // Which stand-in is open, told by the bytes the host prepared in its BAR 2 (-1: neither).
    int openedDevice() {
        volatile uint8_t* memory = map();
        int found = -1;
        for (int device = 0; memory && device < vm::DeviceCount; ++device) {
            bool same = true;
            for (uint32_t offset = 0; offset < 64; ++offset)
                same = same && memory[offset] == vm::preparedByte(device, offset);
            if (same) found = device;
        }
        EXPECT_EQ(pcieDll.MUnmap(const_cast<uint8_t*>(memory)), 0);
        return found;
    }
    // Reads the file afresh at each call, so it includes what a child process has written too.
    std::string log() const { return readFile(logPath); }
    bool logSays(const std::string& text) const { return log().find(text) != std::string::npos; }

    std::string logPath;
    // True from a successful init until closeBoard. Inside the fixture this name hides the system
    // call, which therefore has to be written ::open.
    bool open = false;
};

TEST_F(GuestLibraryTest, StandInsAreFoundByIdentifiersInAddressOrderByIndex) {
    setenv("PCIACCESS_BAR", vm::StandInBar, 1);
    for (int device = 0; device < vm::DeviceCount; ++device) {
        ASSERT_EQ(init(vm::StandInVendorId, vm::StandInDeviceId, device), 0) << log();
        EXPECT_EQ(openedDevice(), device);
        // The host sees from the mark which file each index reached.
        map();
        // The value comes before the offset in WriteB.
        EXPECT_EQ(pcieDll.WriteB(vm::DeviceMarks[device], vm::DeviceMarkOffset, 0), 0) << log();
        closeBoard();
    }
    EXPECT_EQ(init(vm::StandInVendorId, vm::StandInDeviceId, 2), -1);
    EXPECT_TRUE(
        logSays("InitPCIAccess: no PCI device with vendor 1AF4 and device 1110 under "
                "/sys/bus/pci/devices at index 2 (2 found)"))
        << log();
}

TEST_F(GuestLibraryTest, DeviceSettingChoosesOneOfTheTwo) {
    setenv("PCIACCESS_BAR", vm::StandInBar, 1);
    // Device 1 comes first because a library that ignored the setting would open device 0 at index
    // 0.
    for (int device : {1, 0}) {
        setenv("PCIACCESS_DEVICE", vm::DeviceAddresses[device], 1);
        ASSERT_EQ(init(), 0) << log();
        EXPECT_EQ(openedDevice(), device) << vm::DeviceAddresses[device];
        closeBoard();
    }
}

// One way for InitPCIAccess to fail, with the text expected in the log after "InitPCIAccess: ".
struct MissingDevice {
    const char* name;
    const char* address;  // PCIACCESS_DEVICE, or empty
    int32_t vendorId;
    int32_t deviceId;
    const char* logged;
};

// GoogleTest calls this to show the parameter by its name in its messages instead of as raw bytes.
void PrintTo(const MissingDevice& missing, std::ostream* out) {
    *out << missing.name;
}

class GuestMissingDeviceTest : public GuestLibraryTest,
                               public ::testing::WithParamInterface<MissingDevice> {};

TEST_P(GuestMissingDeviceTest, OpenFailsAndTheLogSaysWhy) {
    const MissingDevice& missing = GetParam();
    // With an empty address the setting stays cleared, and the search goes by the identifiers
    // alone.
    if (*missing.address) setenv("PCIACCESS_DEVICE", missing.address, 1);
    EXPECT_EQ(init(missing.vendorId, missing.deviceId), -1);
    EXPECT_TRUE(logSays(std::string("InitPCIAccess: ") + missing.logged)) << log();
}

// The order of the cases gives the numbers /0 to /3 in the test names, and the host program's list
// of guest checks refers to them by those numbers.
INSTANTIATE_TEST_SUITE_P(
    Devices, GuestMissingDeviceTest,
    ::testing::Values(
        MissingDevice{"no device at the address", "0000:00:09.0", vm::StandInVendorId,
                      vm::StandInDeviceId,
                      "PCIACCESS_DEVICE 0000:00:09.0: no such device under /sys/bus/pci/devices"},
        MissingDevice{"another device at the address", "0000:00:01.0", vm::StandInVendorId,
                      vm::StandInDeviceId,
                      "PCIACCESS_DEVICE 0000:00:01.0 is vendor 8086 and device 7000, not vendor "
                      "1AF4 and device 1110"},
        MissingDevice{"no device with the identifiers", "", vm::StandInVendorId, 0x1111,
                      "no PCI device with vendor 1AF4 and device 1111 under /sys/bus/pci/devices"},
        MissingDevice{"the board itself", "", 0x1172, 0x5680,
                      "no PCI device with vendor 1172 and device 5680 under "
                      "/sys/bus/pci/devices"}));

// Asks for the board's own identifiers, as the tools do. Without the setting the same request
// fails, as the case "the board itself" shows.
TEST_F(GuestLibraryTest, BoardIdSettingOpensTheStandInForTheBoard) {
    setenv("PCIACCESS_BAR", vm::StandInBar, 1);
    setenv("PCIACCESS_BOARD_ID", vm::StandInBoardId, 1);
    ASSERT_EQ(init(0x1172, 0x5680), 0) << log();
    EXPECT_EQ(openedDevice(), 0);
}

TEST_F(GuestLibraryTest, ConfigurationHeaderIsTheKernelsConfigFileByteForByte) {
    ASSERT_EQ(init(), 0) << log();
    std::string config(256, '\0');
    // The arguments are the buffer, the byte count, the offset, and -1 to read or 0 to write.
    ASSERT_EQ(pcieDll.ReadWriteConfigSpace(config.data(), 256, 0, -1), 0) << log();
    EXPECT_EQ(config, readFile(devicePath(0) + "/config"));
    // Both identifiers are stored low byte first: 1AF4h as F4 1A, then 1110h as 10 11.
    EXPECT_EQ(config.substr(0, 4), "\xF4\x1A\x10\x11");
}

TEST_F(GuestLibraryTest, TwoByteReadAtOffsetTwoIsTheDeviceIdentifier) {
    ASSERT_EQ(init(), 0) << log();
    uint8_t id[2] = {0, 0};
    ASSERT_EQ(pcieDll.ReadWriteConfigSpace(id, 2, 2, -1), 0) << log();
    // The low byte comes first: 10h + 256 * 11h = 1110h.
    EXPECT_EQ(id[0] + 256 * id[1], vm::StandInDeviceId);
}

TEST_F(GuestLibraryTest, InterruptLineWrittenReadsBack) {
    ASSERT_EQ(init(), 0) << log();
    uint8_t before = 0;
    ASSERT_EQ(pcieDll.ReadWriteConfigSpace(&before, 1, 0x3C, -1), 0) << log();
    // Picks a value that differs from the present one, since a write that did nothing would
    // otherwise pass unnoticed.
    uint8_t line = before == 0x0B ? 0x0A : 0x0B;
    ASSERT_EQ(pcieDll.ReadWriteConfigSpace(&line, 1, 0x3C, 0), 0) << log();
    uint8_t after = 0;
    ASSERT_EQ(pcieDll.ReadWriteConfigSpace(&after, 1, 0x3C, -1), 0) << log();
    EXPECT_EQ(after, line);
    // The kernel's own file confirms the write without relying on the library's read.
    EXPECT_EQ(static_cast<uint8_t>(readFile(devicePath(0) + "/config")[0x3C]), line);
    // Puts the old value back, as the device is shared with the other tests.
    ASSERT_EQ(pcieDll.ReadWriteConfigSpace(&before, 1, 0x3C, 0), 0) << log();
}

// As boardtool writes a configuration image back: all 256 bytes from offset 0 in one call.
TEST_F(GuestLibraryTest, WholeHeaderWrittenBackInOneCallTakesEffect) {
    ASSERT_EQ(init(), 0) << log();
    std::string before(256, '\0');
    ASSERT_EQ(pcieDll.ReadWriteConfigSpace(before.data(), 256, 0, -1), 0) << log();
    std::string image = before;
    // Flipping the low four bits changes the byte whatever it held: 0Bh becomes 04h, for example.
    image[0x3C] = static_cast<char>(before[0x3C] ^ 0x0F);
    ASSERT_EQ(pcieDll.ReadWriteConfigSpace(image.data(), 256, 0, 0), 0) << log();
    // Comparing the whole image also shows that writing the other 255 bytes back with their own
    // values changed none of them.
    EXPECT_EQ(readFile(devicePath(0) + "/config"), image);
    ASSERT_EQ(pcieDll.ReadWriteConfigSpace(before.data(), 256, 0, 0), 0) << log();
    EXPECT_EQ(readFile(devicePath(0) + "/config"), before);
}

TEST_F(GuestLibraryTest, DisabledDeviceIsEnabledForTheRunAndDisabledAtClose) {
    setenv("PCIACCESS_DEVICE", vm::DeviceAddresses[0], 1);
    // The device has to start out disabled, or the test could not tell that opening it did the
    // enabling.
    ASSERT_EQ(enableState(0), "0\n");
    ASSERT_EQ(init(), 0) << log();
    EXPECT_EQ(enableState(0), "1\n");
    closeBoard();
    EXPECT_EQ(enableState(0), "0\n");
}

TEST_F(GuestLibraryTest, DeviceEnabledBeforeStaysEnabled) {
    setenv("PCIACCESS_DEVICE", vm::DeviceAddresses[1], 1);
    // Enabled from outside the library, so closing the board must not disable it.
    ASSERT_TRUE(writeSysfs(devicePath(1) + "/enable", "1"));
    ASSERT_EQ(enableState(1), "1\n");
    ASSERT_EQ(init(), 0) << log();
    closeBoard();
    EXPECT_EQ(enableState(1), "1\n");
    ASSERT_TRUE(writeSysfs(devicePath(1) + "/enable", "0"));
}

TEST_F(GuestLibraryTest, Bar0OfTheRegistersIsRefusedAsTooSmall) {
    ASSERT_EQ(init(), 0) << log();
    void* address = nullptr;
    // PCIACCESS_BAR is not set here, so BAR 0 is used. Mmap is called directly because map()
    // expects success. The BAR's 100h bytes end far below 1C010h, the end of the set-up block.
    EXPECT_EQ(pcieDll.Mmap(&address, 0, 0), -1);
    EXPECT_EQ(address, nullptr);
    EXPECT_TRUE(
        logSays("Mmap: BAR 0 has 0100h bytes; the register window and the set-up block "
                "need 1C010h"))
        << log();
}

TEST_F(GuestLibraryTest, Bar2ShowsTheHostsBytesAndTakesStores) {
    setenv("PCIACCESS_BAR", vm::StandInBar, 1);
    ASSERT_EQ(init(), 0) << log();
    volatile uint8_t* memory = map();
    ASSERT_NE(memory, nullptr);

    uint32_t differing = 0, firstDiffering = 0;
    for (uint32_t offset = 0; offset < vm::BarBytes; ++offset) {
        // Offsets that the guest's tests store at are left out, since an earlier test may already
        // have changed them.
        if (vm::guestStoresAt(offset) || memory[offset] == vm::preparedByte(0, offset)) continue;
        // Counts the differences and keeps the first offset, so a wrong mapping gives one message
        // instead of one for each byte.
        if (differing++ == 0) firstDiffering = offset;
    }
    EXPECT_EQ(differing, 0u) << "the first at " << std::hex << firstDiffering;
    // Samples the bytes through ReadB at 0, 1003h, 2006h and so on; the odd step varies the low
    // digits of the offset as well.
    for (uint32_t offset = 0; offset < vm::PointerStores; offset += 0x1003)
        ASSERT_EQ(pcieDll.ReadB(static_cast<int32_t>(offset), 0), vm::preparedByte(0, offset))
            << std::hex << offset;

    for (uint32_t i = 0; i < vm::StoreCount; ++i) {
        memory[vm::PointerStores + i] = vm::pointerStoreValue(i);
        ASSERT_EQ(pcieDll.WriteB(vm::writeBStoreValue(i), vm::WriteBStores + i, 0), 0) << log();
    }
    // A store at the last offset shows that the mapping reaches the end of the BAR.
    memory[vm::BarBytes - 1] = vm::LastByteValue;
    for (uint32_t i = 0; i < vm::StoreCount; ++i) {
        // Each store is read back by the other route, pointer stores through ReadB and WriteB
        // stores through the pointer, which shows that both reach the same memory.
        ASSERT_EQ(pcieDll.ReadB(vm::PointerStores + i, 0), vm::pointerStoreValue(i));
        ASSERT_EQ(memory[vm::WriteBStores + i], vm::writeBStoreValue(i));
    }
    EXPECT_EQ(pcieDll.ReadB(vm::BarBytes - 1, 0), vm::LastByteValue);
    EXPECT_EQ(pcieDll.ReadB(vm::BarBytes, 0), -1) << "past the BAR";
    EXPECT_EQ(pcieDll.MUnmap(const_cast<uint8_t*>(memory)), 0);
}

TEST_F(GuestLibraryTest, UnmapCloseAndASecondOpenInTheSameProcess) {
    setenv("PCIACCESS_BAR", vm::StandInBar, 1);
    ASSERT_EQ(init(), 0) << log();
    volatile uint8_t* memory = map();
    ASSERT_NE(memory, nullptr);
    memory[vm::ReopenOffset] = vm::ReopenValue;
    EXPECT_EQ(pcieDll.MUnmap(const_cast<uint8_t*>(memory)), 0);
    // The board is still open here and only the mapping is gone; after closeBoard the same call is
    // refused for a different reason, and the log has to tell the two apart.
    EXPECT_EQ(pcieDll.ReadB(vm::ReopenOffset, 0), -1);
    EXPECT_TRUE(logSays("ReadB: the board memory is not mapped (Mmap first)")) << log();
    closeBoard();
    EXPECT_EQ(pcieDll.ReadB(vm::ReopenOffset, 0), -1);
    EXPECT_TRUE(logSays("ReadB: no board is open")) << log();

    ASSERT_EQ(init(), 0) << log();
    memory = map();
    ASSERT_NE(memory, nullptr);
    // The value outlives the mapping and the close because it was stored in the device's memory,
    // not in a copy held by the library.
    EXPECT_EQ(memory[vm::ReopenOffset], vm::ReopenValue);
    EXPECT_EQ(pcieDll.ReadB(vm::ReopenOffset, 0), vm::ReopenValue);
    EXPECT_EQ(pcieDll.MUnmap(const_cast<uint8_t*>(memory)), 0);
}

TEST_F(GuestLibraryTest, UnprivilegedUserIsRefusedAndToldWhy) {
    // The log is the child's to write.
    int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(fd, 0);
    // The process's umask can take write permission away from the mode given to open, so the mode
    // is set again explicitly.
    fchmod(fd, 0666);
    close(fd);
    setenv("PCIACCESS_BAR", vm::StandInBar, 1);

    // A disabled device: enabling it is root's.
    setenv("PCIACCESS_DEVICE", vm::DeviceAddresses[0], 1);
    // The child exits with 0 when the open was refused, so a failed change of user (99) or a crash
    // (-1) fails the check as well.
    EXPECT_EQ(
        asUnprivilegedUser([] {
            return pcieDll.InitPCIAccess(vm::StandInVendorId, vm::StandInDeviceId, 0) == -1 ? 0 : 1;
        }),
        0);
    EXPECT_TRUE(logSays("InitPCIAccess: the board " + devicePath(0) +
                        " is disabled and cannot be enabled: Permission denied (writing its "
                        "enable file needs root; the udev rule 60-rxlog.rules enables the "
                        "board)"))
        << log();
    EXPECT_EQ(enableState(0), "0\n");

    // An enabled one opens, but its BAR and configuration space beyond byte 64 are root's.
    setenv("PCIACCESS_DEVICE", vm::DeviceAddresses[1], 1);
    // Root enables the device beforehand, so that the child gets past the open and reaches the
    // later refusals.
    ASSERT_TRUE(writeSysfs(devicePath(1) + "/enable", "1"));
    int refusals = asUnprivilegedUser([] {
        // An odd result cannot be confused with the sums below, which are even.
        if (pcieDll.InitPCIAccess(vm::StandInVendorId, vm::StandInDeviceId, 0) != 0) return 1;
        void* address = nullptr;
        uint8_t config[256];
        int mapRefused = pcieDll.Mmap(&address, 0, 0) == -1 && !address;
        int configRefused = pcieDll.ReadWriteConfigSpace(config, 256, 0, -1) == -1;
        pcieDll.Close();
        // Each refusal adds its own number: 2 + 4 = 6 when both calls were refused, 4 when only
        // the configuration read was, and 2 when only the mapping was.
        return 2 * mapRefused + 4 * configRefused;
    });
    // Disabled again before the results are checked, so the device is left as it was found
    // whatever they show.
    ASSERT_TRUE(writeSysfs(devicePath(1) + "/enable", "0"));
    EXPECT_EQ(refusals, 6) << "1: not opened, 2: mapped, 4: configuration read\n" << log();
    EXPECT_TRUE(logSays("Mmap: no read and write right on " + devicePath(1) +
                        "/resource2: run as root, or join the group rxlog of the udev rule "
                        "60-rxlog.rules"))
        << log();
    EXPECT_TRUE(logSays("ReadWriteConfigSpace: read 64 of 256 bytes at offset 0000h of " +
                        devicePath(1) + "/config (beyond byte 64 only root may read or write)"))
        << log();
}

}  // namespace
