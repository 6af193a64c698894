// rxlog, boardtool, rxlogctl and the access library on a real Linux kernel with real PCI
// devices. The guest (run-guest.sh, guest-init.sh) boots once for the whole program: as root it
// runs the library checks of vm_guest_test, then rxlog and boardtool on its second serial port,
// which reaches a terminal here (a tmux pane relaying a Unix socket) where this program types
// the keys and reads the screens. Then the board's udev rule gives the stand-ins to the group
// rxlog, and the tools run again as bench, a member, and as visitor, who is not: rxlogctl
// without the terminal, the others on it. What the guest stored this program finds in the BAR
// files of the stand-ins (vm_layout.h), which it prepared before the boot. The run is recorded
// first; the tests then check the record.
//
// The environment names the guest: VM_KERNEL and VM_INITRD, VM_WORK (a directory for the
// run's files) and VM_SECONDS (the guest's time limit).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/dump_grid.h"
#include "tests/e2e/tmux_session.h"
#include "tests/vm/vm_layout.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string RunGuest = VM_SCRIPTS "/run-guest.sh";
constexpr int ToolScreenMs = 30000;  // a screen of a tool on the emulated processor

// The fourteen set-up bytes OpenPcieBoard stores at 1C000h-1C00Fh (-1: not stored).
constexpr int SetupBytes[16] = {0x04, 0x15, 0x17, -1, 0x04, 0x12, 0x13, 0x13,
                                0x04, 0x16, 0x37, -1, 0x04, 0x12, 0x13, 0x63};
constexpr uint32_t SetupOffset = 0x1C000;
constexpr uint32_t RxData = 0x1B350;
constexpr uint32_t RxIndex = 0x1B351;
constexpr uint32_t LiveOffset = 0x12;  // where the host changes the memory boardtool shows
const std::string LiveBytes = "LIVE";

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string barPath(const std::string& work, int device) {
    return work + "/bar-" + std::to_string(device) + ".bin";
}

std::string preparedBar(int device) {
    std::string bytes(vm::BarBytes, '\0');
    for (uint32_t offset = 0; offset < vm::BarBytes; ++offset)
        bytes[offset] = static_cast<char>(vm::preparedByte(device, offset));
    return bytes;
}

void storeSetupBytes(std::string& bar) {
    for (uint32_t i = 0; i < 16; ++i) {
        if (SetupBytes[i] >= 0) bar[SetupOffset + i] = static_cast<char>(SetupBytes[i]);
    }
}

// What the first stand-in's file must hold at the end: the prepared bytes, the stores of the
// guest's library checks, rxlog's set-up bytes and what B 9600 and the menu pass after it
// left in the register window, and nothing else. bench's rxlog and rxlogctl store the same
// set-up bytes again, and each save ends by storing the mode it read (32h) back in the data
// byte with the mode register selected, which leaves the window as it was.
std::string expectedFirstBar() {
    std::string bar = preparedBar(0);
    for (uint32_t i = 0; i < vm::StoreCount; ++i) {
        bar[vm::PointerStores + i] = static_cast<char>(vm::pointerStoreValue(i));
        bar[vm::WriteBStores + i] = static_cast<char>(vm::writeBStoreValue(i));
    }
    bar[vm::BarBytes - 1] = static_cast<char>(vm::LastByteValue);
    bar[vm::DeviceMarkOffset] = static_cast<char>(vm::DeviceMarks[0]);
    bar[vm::ReopenOffset] = static_cast<char>(vm::ReopenValue);
    storeSetupBytes(bar);
    bar[RxData] = 0x32;
    bar[RxIndex] = 0x3A;
    return bar;
}

// The second stand-in's prepared bytes with those the host changed while root's boardtool
// showed them.
std::string liveSecondBar() {
    std::string bar = preparedBar(1);
    bar.replace(LiveOffset, LiveBytes.size(), LiveBytes);
    return bar;
}

// The second one at the end: those, its mark and boardtool's set-up bytes.
std::string expectedSecondBar() {
    std::string bar = liveSecondBar();
    bar[vm::DeviceMarkOffset] = static_cast<char>(vm::DeviceMarks[1]);
    storeSetupBytes(bar);
    return bar;
}

// The offsets at which two files differ, the first few with both bytes.
std::string differences(const std::string& actual, const std::string& expected) {
    if (actual.size() != expected.size())
        return "size " + std::to_string(actual.size()) + ", not " + std::to_string(expected.size());
    std::ostringstream text;
    int count = 0;
    for (size_t offset = 0; offset < actual.size(); ++offset) {
        if (actual[offset] == expected[offset]) continue;
        if (++count <= 8) {
            char line[64];
            std::snprintf(line, sizeof line, "%05zX: %02X, not %02X\n", offset,
                          static_cast<uint8_t>(actual[offset]),
                          static_cast<uint8_t>(expected[offset]));
            text << line;
        }
    }
    if (count > 8) text << "... " << count << " bytes in all\n";
    return text.str();
}

std::string hexBytes(const std::string& bytes) {
    std::string text;
    char digits[4];
    for (char byte : bytes) {
        std::snprintf(digits, sizeof digits, " %02x", static_cast<uint8_t>(byte));
        text += digits;
    }
    return text;
}

// What one boot of the guest showed.
struct GuestRun {
    std::string failure;  // the first thing the run could not do, and why; empty when none
    std::string console;  // the guest's console, line ends without carriage returns
    int status = -1;      // run-guest.sh's exit status (124: killed at the time limit)
    double seconds = 0;   // from the start of the boot to the guest's power-off
    std::map<std::string, std::string> screens;  // the pane's text at named moments
    std::map<std::string, std::string> grids;    // the bytes of a dump screen's grid
    std::map<std::string, std::string> bars;     // the first stand-in's file at named moments
    std::map<std::string, TmuxCursor> cursors;   // the terminal as a tool left it
    std::string finalBars[vm::DeviceCount];

    // The rest of each console line that starts with "@@ " and prefix.
    std::vector<std::string> marks(const std::string& prefix) const {
        std::vector<std::string> found;
        std::istringstream lines(console);
        const std::string start = "@@ " + prefix;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind(start, 0) == 0) found.push_back(line.substr(start.size()));
        }
        return found;
    }
    std::string mark(const std::string& prefix) const {
        std::vector<std::string> found = marks(prefix);
        return found.empty() ? "(none)" : found.front();
    }
    // The bytes of the lines that start with "@@ " and prefix, in hexadecimal as od shows them.
    std::string markedBytes(const std::string& prefix) const {
        std::string bytes;
        for (const std::string& line : marks(prefix)) {
            std::istringstream digits(line);
            for (unsigned value = 0; digits >> std::hex >> value;)
                bytes += static_cast<char>(value);
        }
        return bytes;
    }
    // The terminal as named moment left it, one string a row.
    std::vector<std::string> screenRows(const std::string& name) const {
        std::vector<std::string> rows;
        if (!screens.count(name)) return rows;
        std::istringstream lines(screens.at(name));
        for (std::string line; std::getline(lines, line);)
            rows.push_back(line);
        return rows;
    }
};

// Boots the guest and drives it, recording as it goes; stops at the first step that fails.
class GuestDriver {
  public:
    explicit GuestDriver(GuestRun& run) : run_(run) {}
    ~GuestDriver() { stopGuest(); }
    GuestDriver(const GuestDriver&) = delete;
    GuestDriver& operator=(const GuestDriver&) = delete;

    void drive() {
        const Clock::time_point start = Clock::now();
        if (prepare() && startTerminal() && startGuest() && libraryChecks() && rxlog() &&
            boardtool() && udev() && benchRxlog() && benchBoardtool() && visitorRxlog())
            expect(waitForMark("poweroff", ToolScreenMs) && waitForGuestEnd(10000),
                   "see the guest power off");
        run_.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        stopGuest();
        run_.console = consoleText();
        for (int device = 0; device < vm::DeviceCount; ++device)
            run_.finalBars[device] = readFile(barPath(work_, device));
    }

  private:
    bool expect(bool ok, const std::string& what) {
        if (!ok && run_.failure.empty()) {
            run_.failure = "could not: " + what + "\n--- terminal ---\n" +
                           (terminal_ ? terminal_->text() : "(none)") +
                           "\n--- console, last lines ---\n" + consoleTail() + "--- QEMU ---\n" +
                           readFile(work_ + "/qemu.log");
        }
        return ok;
    }

    bool prepare() {
        kernel_ = environmentValue("VM_KERNEL");
        initrd_ = environmentValue("VM_INITRD");
        work_ = environmentValue("VM_WORK");
        seconds_ = environmentValue("VM_SECONDS");
        if (!expect(!kernel_.empty() && !initrd_.empty() && !work_.empty() && !seconds_.empty(),
                    "find VM_KERNEL, VM_INITRD, VM_WORK and VM_SECONDS (make vm-test sets them)"))
            return false;
        fs::remove_all(work_);
        fs::create_directories(work_);
        for (int device = 0; device < vm::DeviceCount; ++device)
            std::ofstream(barPath(work_, device), std::ios::binary) << preparedBar(device);
        return true;
    }

    // The pane relays the guest's second serial port: QEMU connects to the socket it listens
    // on, so nothing the tools draw is lost before the pane is there.
    bool startTerminal() {
        socket_ = work_ + "/terminal.sock";
        terminal_ = std::make_unique<TmuxSession>("socat UNIX-LISTEN:" + shellQuote(socket_) +
                                                  " STDIO,rawer");
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
        while (!fs::exists(socket_) && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return expect(fs::exists(socket_), "start the terminal relay (socat) on " + socket_);
    }

    bool startGuest() {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = work_ + "/qemu.log";
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        std::vector<std::string> arguments = {RunGuest, kernel_,  initrd_, work_,
                                              "test",   seconds_, socket_};
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int error = posix_spawn(&guest_, RunGuest.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) guest_ = -1;
        return expect(error == 0, "start " + RunGuest);
    }

    bool guestRunning() {
        if (guest_ < 0) return false;
        int status = 0;
        if (waitpid(guest_, &status, WNOHANG) != guest_) return true;
        run_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        guest_ = -1;
        return false;
    }

    bool waitForGuestEnd(int timeoutMs) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (guestRunning() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return guest_ < 0;
    }

    void stopGuest() {
        if (guest_ < 0) return;
        kill(guest_, SIGTERM);  // timeout passes it on to QEMU
        if (!waitForGuestEnd(10000)) {
            kill(guest_, SIGKILL);
            waitForGuestEnd(10000);
        }
    }

    std::string consoleText() const {
        std::string text = readFile(work_ + "/console.log");
        std::erase(text, '\r');
        return text;
    }
    std::string consoleTail() const {
        const std::string text = consoleText();
        size_t start = text.size();
        for (int lines = 0; lines < 40 && start > 0; ++lines)
            start = text.rfind('\n', start - 1);
        return text.substr(start == std::string::npos ? 0 : start);
    }

    // Waits for a console line that starts with "@@ " and prefix, while the guest runs.
    bool waitForMark(const std::string& prefix, int timeoutMs) {
        const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        const std::string wanted = "\n@@ " + prefix;
        for (;;) {
            if (("\n" + consoleText()).find(wanted) != std::string::npos) return true;
            if (!guestRunning() || Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    bool waitForScreen(int row, const std::string& text) {
        return terminal_->waitForLine(row, text, ToolScreenMs);
    }

    void recordScreen(const std::string& name) {
        run_.screens[name] = terminal_->text();
        run_.bars[name] = readFile(barPath(work_, 0));
    }

    // A tool's exit mark may reach the host ahead of the last bytes it wrote to the terminal
    // (leaving the alternate screen, showing the cursor): give those the time a screen gets.
    // The guest starts nothing else on the terminal meanwhile; a terminal that never comes
    // back is recorded as it stays.
    TmuxCursor settledCursor() {
        TmuxCursor cursor{};
        terminal_->waitUntil(
            [&] {
                cursor = terminal_->cursor();
                return cursor.visible && !cursor.alternateScreen;
            },
            ToolScreenMs);
        return cursor;
    }

    bool libraryChecks() {
        return expect(waitForMark("guest-checks exit", 120000),
                      "see the guest's library checks end");
    }

    // rxlog on the first stand-in: its menu, B 9600 and Q.
    bool rxlog() {
        if (!expect(waitForMark("rxlog start", 10000), "see rxlog start") ||
            !expect(waitForScreen(1, "Q5V Rx Logging Menu") && waitForScreen(10, " <V> View Log"),
                    "see rxlog's menu"))
            return false;
        recordScreen("rxlog menu");
        terminal_->sendText("b");
        if (!expect(waitForScreen(22, "Select Baud Rate?"), "see the baud prompt")) return false;
        terminal_->sendText("9600");
        terminal_->sendKeys({"Enter"});
        // The renderer draws the cursor's row last: once the prompt there is gone, the
        // whole menu is on the screen.
        if (!expect(waitForScreen(4, " <B> Select Baud Rate.....: 9600") && waitForScreen(22, ""),
                    "see the menu after B 9600"))
            return false;
        recordScreen("rxlog after B 9600");
        terminal_->sendText("q");
        return toolEnded("rxlog", "Q");
    }

    // The tool whose marks are labelled label ended (after the key how): the terminal and the
    // first stand-in's file as it left them are recorded (as "LABEL end"), then Enter lets
    // the guest go on.
    bool toolEnded(const std::string& label, const std::string& how) {
        if (!expect(waitForMark(label + " exit", ToolScreenMs),
                    "see " + label + " end after " + how))
            return false;
        run_.cursors[label] = settledCursor();
        recordScreen(label + " end");
        terminal_->sendKeys({"Enter"});
        return true;
    }

    // Waits until the dump screen's grid shows bytes for which accept holds; records them.
    bool recordGrid(const std::string& name,
                    const std::function<bool(const std::string&)>& accept) {
        std::string& grid = run_.grids[name];
        return terminal_->waitUntil(
            [&] {
                grid = dumpGridBytes(*terminal_);
                return grid.size() == 256 && accept(grid);
            },
            ToolScreenMs);
    }

    bool openDump(const std::string& key, const std::string& title) {
        terminal_->sendText(key);
        return expect(waitForScreen(1, std::string(28, ' ') + title) &&
                          terminal_->waitForText("Current Addr", ToolScreenMs),
                      "open boardtool's " + title);
    }

    bool backToMenu() {
        terminal_->sendText("Q");
        return expect(waitForScreen(1, "Board Tool Menu"), "get back to boardtool's menu");
    }

    // boardtool on the second stand-in: its memory dump, live as the host changes the file,
    // and its configuration dump.
    bool boardtool() {
        if (!expect(waitForMark("boardtool start", ToolScreenMs), "see boardtool start") ||
            !expect(terminal_->waitForText(" <Q> Quit", ToolScreenMs), "see boardtool's menu"))
            return false;
        recordScreen("boardtool menu");
        const std::string prepared = preparedBar(1).substr(0, 256);
        if (!openDump("d", "Bar Dump") ||
            !expect(recordGrid("memory", [&](const std::string& grid) { return grid == prepared; }),
                    "see the prepared bytes in the memory dump"))
            return false;
        {
            std::fstream bar(barPath(work_, 1), std::ios::in | std::ios::out | std::ios::binary);
            bar.seekp(LiveOffset);
            bar.write(LiveBytes.data(), static_cast<std::streamsize>(LiveBytes.size()));
        }
        if (!expect(recordGrid("memory live",
                               [&](const std::string& grid) {
                                   return grid.substr(LiveOffset, LiveBytes.size()) == LiveBytes;
                               }),
                    "see the memory dump follow the host's change") ||
            !backToMenu() || !openDump("c", "Config Space Dump") ||
            !expect(recordGrid("config",
                               [](const std::string& grid) {
                                   return grid.substr(0, 4) == "\xF4\x1A\x10\x11";
                               }),
                    "see the stand-in's header in the configuration dump") ||
            !backToMenu())
            return false;
        terminal_->sendText("Q");
        return toolEnded("boardtool", "Q");
    }

    bool udev() {
        return expect(waitForMark("udev exit", ToolScreenMs), "see the guest's udev rule applied");
    }

    // rxlog as bench, a member of the group rxlog, on the first stand-in: its menu, S and Q.
    // The menu waits for each key in turn, so S and Q may be typed together.
    bool benchRxlog() {
        if (!expect(waitForMark("bench rxlog start", ToolScreenMs), "see bench's rxlog start") ||
            !expect(waitForScreen(1, "Q5V Rx Logging Menu") && waitForScreen(10, " <V> View Log"),
                    "see bench's rxlog menu"))
            return false;
        recordScreen("bench rxlog menu");
        terminal_->sendText("s");
        terminal_->sendText("q");
        return toolEnded("bench rxlog", "S and Q");
    }

    // boardtool as bench on the second stand-in (after bench's rxlogctl runs, which need no
    // terminal): its memory dump.
    bool benchBoardtool() {
        if (!expect(waitForMark("bench boardtool start", ToolScreenMs),
                    "see bench's boardtool start") ||
            !expect(terminal_->waitForText(" <Q> Quit", ToolScreenMs),
                    "see bench's boardtool menu"))
            return false;
        const std::string shown = liveSecondBar().substr(0, 256);
        if (!openDump("d", "Bar Dump") ||
            !expect(
                recordGrid("bench memory", [&](const std::string& grid) { return grid == shown; }),
                "see the second stand-in's bytes in bench's memory dump") ||
            !backToMenu())
            return false;
        terminal_->sendText("Q");
        return toolEnded("bench boardtool", "Q");
    }

    // rxlog as visitor, outside the group rxlog, on the first stand-in: its start-up failure,
    // which a key ends.
    bool visitorRxlog() {
        if (!expect(waitForMark("visitor rxlog start", ToolScreenMs),
                    "see visitor's rxlog start") ||
            !expect(terminal_->waitForText("Cannot Map Memory", ToolScreenMs),
                    "see visitor's rxlog fail to map the board's memory"))
            return false;
        terminal_->sendText("k");
        return toolEnded("visitor rxlog", "a key");
    }

    GuestRun& run_;
    std::string kernel_, initrd_, work_, seconds_, socket_;
    std::unique_ptr<TmuxSession> terminal_;
    pid_t guest_ = -1;
};

class VmTest : public ::testing::Test {
  protected:
    // The guest boots once, for the first suite; the others check the same record.
    static void SetUpTestSuite() {
        if (run) return;
        static GuestRun recorded;
        GuestDriver(recorded).drive();
        std::printf("The guest ran %.1f s (run-guest.sh status %d)\n", recorded.seconds,
                    recorded.status);
        run = &recorded;
    }
    void SetUp() override { ASSERT_NE(run, nullptr); }

    static const GuestRun* run;
};

const GuestRun* VmTest::run = nullptr;
const char* const StoppedEarly = "the run stopped early: see GuestRanEveryStepAndPoweredOff";

TEST_F(VmTest, GuestRanEveryStepAndPoweredOff) {
    EXPECT_EQ(run->failure, "");
    EXPECT_EQ(run->mark("guest-checks exit"), " 0") << run->console;
    EXPECT_EQ(run->marks("poweroff").size(), 1u) << run->console;
    EXPECT_EQ(run->status, 0) << "124: the time limit ended it";
}

// The guest's library checks, each of which must have run and passed.
class VmGuestCheckTest : public VmTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VmGuestCheckTest, PassedInTheGuest) {
    EXPECT_NE(run->console.find(std::string("[       OK ] ") + GetParam()), std::string::npos)
        << run->console;
}

INSTANTIATE_TEST_SUITE_P(
    LibraryOnTheKernel, VmGuestCheckTest,
    ::testing::Values("GuestLibraryTest.StandInsAreFoundByIdentifiersInAddressOrderByIndex",
                      "GuestLibraryTest.DeviceSettingChoosesOneOfTheTwo",
                      "Devices/GuestMissingDeviceTest.OpenFailsAndTheLogSaysWhy/0",
                      "Devices/GuestMissingDeviceTest.OpenFailsAndTheLogSaysWhy/1",
                      "Devices/GuestMissingDeviceTest.OpenFailsAndTheLogSaysWhy/2",
                      "Devices/GuestMissingDeviceTest.OpenFailsAndTheLogSaysWhy/3",
                      "GuestLibraryTest.BoardIdSettingOpensTheStandInForTheBoard",
                      "GuestLibraryTest.ConfigurationHeaderIsTheKernelsConfigFileByteForByte",
                      "GuestLibraryTest.TwoByteReadAtOffsetTwoIsTheDeviceIdentifier",
                      "GuestLibraryTest.InterruptLineWrittenReadsBack",
                      "GuestLibraryTest.WholeHeaderWrittenBackInOneCallTakesEffect",
                      "GuestLibraryTest.DisabledDeviceIsEnabledForTheRunAndDisabledAtClose",
                      "GuestLibraryTest.DeviceEnabledBeforeStaysEnabled",
                      "GuestLibraryTest.Bar0OfTheRegistersIsRefusedAsTooSmall",
                      "GuestLibraryTest.Bar2ShowsTheHostsBytesAndTakesStores",
                      "GuestLibraryTest.UnmapCloseAndASecondOpenInTheSameProcess",
                      "GuestLibraryTest.UnprivilegedUserIsRefusedAndToldWhy"));

TEST_F(VmTest, GuestStoresThroughThePointerAndWriteBAreInTheHostFile) {
    const std::string& bar = run->finalBars[0];
    ASSERT_EQ(bar.size(), vm::BarBytes);
    for (uint32_t i = 0; i < vm::StoreCount; ++i) {
        ASSERT_EQ(static_cast<uint8_t>(bar[vm::PointerStores + i]), vm::pointerStoreValue(i)) << i;
        ASSERT_EQ(static_cast<uint8_t>(bar[vm::WriteBStores + i]), vm::writeBStoreValue(i)) << i;
    }
    EXPECT_EQ(static_cast<uint8_t>(bar[vm::BarBytes - 1]), vm::LastByteValue);
    EXPECT_EQ(static_cast<uint8_t>(bar[vm::ReopenOffset]), vm::ReopenValue);
}

TEST_F(VmTest, EachOpenByIndexMarkedItsOwnDevicesFile) {
    for (int device = 0; device < vm::DeviceCount; ++device) {
        ASSERT_EQ(run->finalBars[device].size(), vm::BarBytes);
        EXPECT_EQ(static_cast<uint8_t>(run->finalBars[device][vm::DeviceMarkOffset]),
                  vm::DeviceMarks[device])
            << device;
    }
}

TEST_F(VmTest, HostFilesChangedOnlyWhereTheGuestStored) {
    EXPECT_EQ(differences(run->finalBars[0], expectedFirstBar()), "");
    EXPECT_EQ(differences(run->finalBars[1], expectedSecondBar()), "");
}

TEST_F(VmTest, RxlogStartupStoredTheSetUpBytesAfterReadingTheConfiguration) {
    ASSERT_TRUE(run->bars.count("rxlog menu")) << StoppedEarly;
    const std::string& bar = run->bars.at("rxlog menu");
    for (uint32_t i = 0; i < 16; ++i) {
        const int expected =
            SetupBytes[i] >= 0 ? SetupBytes[i] : vm::preparedByte(0, SetupOffset + i);
        EXPECT_EQ(static_cast<uint8_t>(bar[SetupOffset + i]), expected) << std::hex << i;
    }
    const std::vector<std::string> trace = run->marks("rxlog trace ");
    ASSERT_GE(trace.size(), 3u) << run->console;
    EXPECT_EQ(trace[0], "CALL InitPCIAccess 1172 5680 0 -> 0");
    EXPECT_EQ(trace[1], "CALL Mmap * 0 0 -> 0");
    EXPECT_EQ(trace[2], "CALL ReadWriteConfigSpace * 100 0 FFFFFFFF -> 0");
}

// The menu reads the counter and the mode through the kernel's mapping: in plain memory the
// data byte holds what the host prepared there (70h), so the counter word is 7070h.
TEST_F(VmTest, RxlogMenuShowsTheHostsByteReadThroughTheMapping) {
    ASSERT_TRUE(run->screens.count("rxlog menu")) << StoppedEarly;
    const std::string& screen = run->screens.at("rxlog menu");
    ASSERT_EQ(vm::preparedByte(0, RxData), 0x70);
    EXPECT_NE(screen.find(" <B> Select Baud Rate.....: ???\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" <M> Mode Register........: 70\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" <R> WrCnt -> RdCnt.......: 0/28784\n"), std::string::npos) << screen;
    EXPECT_EQ(static_cast<uint8_t>(run->bars.at("rxlog menu")[RxIndex]), 0x3A)
        << "the menu pass selects the mode register last";
}

TEST_F(VmTest, BaudEntryLeavesTheDivisorsHighByteAndTheMenuPassTheModeIndex) {
    ASSERT_TRUE(run->bars.count("rxlog after B 9600")) << StoppedEarly;
    const std::string& bar = run->bars.at("rxlog after B 9600");
    EXPECT_EQ(static_cast<uint8_t>(bar[RxData]), 0x32);
    EXPECT_EQ(static_cast<uint8_t>(bar[RxIndex]), 0x3A);
    const std::string& screen = run->screens.at("rxlog after B 9600");
    EXPECT_NE(screen.find(" <M> Mode Register........: 32\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" <R> WrCnt -> RdCnt.......: 0/12850\n"), std::string::npos) << screen;
}

// Q: the mapping released and the library closed, which disables the device it enabled.
TEST_F(VmTest, RxlogQuitUnmapsClosesAndLeavesTheTerminalAsItWas) {
    EXPECT_EQ(run->mark("rxlog exit"), " 0");
    const std::vector<std::string> trace = run->marks("rxlog trace ");
    ASSERT_GE(trace.size(), 2u) << run->console;
    EXPECT_EQ(trace[trace.size() - 2], "CALL MUnmap * -> 0");
    EXPECT_EQ(trace.back(), "CALL Close -> 0");
    EXPECT_EQ(run->mark("rxlog enable-before"), " 0");
    EXPECT_EQ(run->mark("rxlog enable-after"), " 0");
    EXPECT_TRUE(run->marks("rxlog log ").empty()) << run->console;
    ASSERT_TRUE(run->cursors.count("rxlog")) << StoppedEarly;
    EXPECT_TRUE(run->cursors.at("rxlog").visible);
    EXPECT_FALSE(run->cursors.at("rxlog").alternateScreen);
}

TEST_F(VmTest, BoardtoolReadTheStandInsConfigurationImage) {
    ASSERT_TRUE(run->screens.count("boardtool menu")) << StoppedEarly;
    EXPECT_NE(run->screens.at("boardtool menu").find(" Config Image Vendor/Device: 1AF4/1110"),
              std::string::npos)
        << run->screens.at("boardtool menu");
}

TEST_F(VmTest, BoardtoolMemoryDumpShowsTheHostsBytesAndFollowsTheFile) {
    ASSERT_TRUE(run->grids.count("memory live")) << StoppedEarly;
    EXPECT_EQ(hexBytes(run->grids.at("memory")), hexBytes(preparedBar(1).substr(0, 256)));
    EXPECT_EQ(hexBytes(run->grids.at("memory live")), hexBytes(liveSecondBar().substr(0, 256)));
    EXPECT_NE(run->mark("boardtool ReadB-calls"), " 0") << "the dump reads through ReadB";
}

TEST_F(VmTest, BoardtoolConfigurationDumpShowsTheDevicesHeader) {
    ASSERT_TRUE(run->grids.count("config")) << StoppedEarly;
    EXPECT_EQ(hexBytes(run->grids.at("config")), run->mark("config 0000:00:05.0 "));
}

TEST_F(VmTest, BoardtoolQuitClosesAndLeavesTheTerminalAsItWas) {
    EXPECT_EQ(run->mark("boardtool exit"), " 0");
    const std::vector<std::string> trace = run->marks("boardtool trace ");
    ASSERT_FALSE(trace.empty()) << run->console;
    EXPECT_EQ(trace.back(), "CALL Close -> 0");
    EXPECT_EQ(run->mark("boardtool enable-after"), " 0");
    ASSERT_TRUE(run->cursors.count("boardtool")) << StoppedEarly;
    EXPECT_TRUE(run->cursors.at("boardtool").visible);
    EXPECT_FALSE(run->cursors.at("boardtool").alternateScreen);
}

// The board's udev rule as shipped (the stand-ins' identifiers put in for the board's), run by
// Debian's udev daemon after root's runs: the kernel had left each stand-in disabled with its
// files root's alone; the rule gives the group rxlog read and write on BAR 2 and config and
// enables the device.
class VmUdevRuleTest : public VmTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VmUdevRuleTest, GaveTheGroupTheBarAndConfigFilesAndEnabledTheStandIn) {
    const std::string device = std::string("udev ") + GetParam();
    EXPECT_EQ(run->mark("udev exit"), " 0") << run->console;
    EXPECT_EQ(run->mark(device + " enable-before"), " 0");
    EXPECT_EQ(run->mark(device + " resource2-before"), " -rw------- root root");
    EXPECT_EQ(run->mark(device + " config-before"), " -rw-r--r-- root root");
    EXPECT_EQ(run->mark(device + " enable-after"), " 1");
    EXPECT_EQ(run->mark(device + " resource2-after"), " -rw-rw---- root rxlog");
    EXPECT_EQ(run->mark(device + " config-after"), " -rw-rw-r-- root rxlog");
}

INSTANTIATE_TEST_SUITE_P(StandIns, VmUdevRuleTest, ::testing::ValuesIn(vm::DeviceAddresses));

// su gives each ordinary user the groups /etc/group lists them in, as a login does.
TEST_F(VmTest, BenchIsInTheGroupRxlogAndVisitorIsNot) {
    EXPECT_EQ(run->mark("account bench"),
              " uid=1000(bench) gid=1000(bench) groups=999(rxlog),1000(bench)");
    EXPECT_EQ(run->mark("account visitor"),
              " uid=1001(visitor) gid=1001(visitor) groups=1001(visitor)");
}

// Each run of an ordinary user's finds the stand-in enabled by the rule and leaves it so: the
// library, which cannot write enable without root, did not try.
class VmUserRunTest : public VmTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VmUserRunTest, FoundTheStandInEnabledAndLeftItSo) {
    const std::string label = GetParam();
    EXPECT_EQ(run->mark(label + " enable-before"), " 1") << run->console;
    EXPECT_EQ(run->mark(label + " enable-after"), " 1") << run->console;
}

INSTANTIATE_TEST_SUITE_P(Users, VmUserRunTest,
                         ::testing::Values("bench rxlog", "bench rxlogctl status",
                                           "bench rxlogctl save", "bench boardtool",
                                           "visitor rxlog", "visitor rxlogctl status"));

// bench's runs that open the board end with status 0, the mapping released and the library
// closed.
class VmBenchRunTest : public VmTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VmBenchRunTest, OpenedMappedAndClosedTheBoard) {
    const std::string label = GetParam();
    EXPECT_EQ(run->mark(label + " exit"), " 0") << run->console;
    const std::vector<std::string> trace = run->marks(label + " trace ");
    ASSERT_GE(trace.size(), 4u) << run->console;
    EXPECT_EQ(trace[0], "CALL InitPCIAccess 1172 5680 0 -> 0");
    EXPECT_EQ(trace[1], "CALL Mmap * 0 0 -> 0");
    EXPECT_EQ(trace[trace.size() - 2], "CALL MUnmap * -> 0");
    EXPECT_EQ(trace.back(), "CALL Close -> 0");
}

INSTANTIATE_TEST_SUITE_P(Bench, VmBenchRunTest,
                         ::testing::Values("bench rxlog", "bench rxlogctl status",
                                           "bench rxlogctl save", "bench boardtool"));

// The data byte of the first stand-in's register window holds 32h, which root's B 9600 left
// there: the menu and rxlogctl status read it as the mode and as both bytes of the counter.
TEST_F(VmTest, BenchRxlogMenuAndRxlogctlStatusReadTheRegisterWindowThroughTheMapping) {
    ASSERT_TRUE(run->screens.count("bench rxlog menu")) << StoppedEarly;
    const std::string& screen = run->screens.at("bench rxlog menu");
    EXPECT_NE(screen.find(" <M> Mode Register........: 32\n"), std::string::npos) << screen;
    EXPECT_NE(screen.find(" <R> WrCnt -> RdCnt.......: 0/12850\n"), std::string::npos) << screen;
    EXPECT_EQ(run->marks("bench rxlogctl status out "),
              (std::vector<std::string>{"counter 0/12850", "mode 32"}));
    EXPECT_TRUE(run->marks("bench rxlogctl status err ").empty()) << run->console;
    ASSERT_TRUE(run->cursors.count("bench rxlog")) << StoppedEarly;
    EXPECT_TRUE(run->cursors.at("bench rxlog").visible);
    EXPECT_FALSE(run->cursors.at("bench rxlog").alternateScreen);
}

// The log saved by bench's rxlog (S) and by bench's rxlogctl save, in bench's folder beside
// the tools. The save stores the copy command (01h) in the data byte and reads the counter's
// two bytes and then the 8192 log bytes from it: in plain memory all of them are 01h, so the
// counter word is 0101h.
class VmBenchLogTest : public VmTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VmBenchLogTest, IsBenchsOwnWithItsHeaderLineAndTheLogBytes) {
    const std::string label = GetParam();
    EXPECT_EQ(run->mark(label + " owner"), " bench bench") << run->console;
    const std::string file = run->markedBytes(label + " bytes");
    ASSERT_EQ(file.size(), 8243u) << run->console;
    const size_t headerEnd = file.find("\r\n") + 2;
    EXPECT_TRUE(std::regex_match(file.substr(0, headerEnd),
                                 std::regex("Serial Line Log [0-9]{2}-[0-9]{2}-[0-9]{4} "
                                            "[0-9]{2}:[0-9]{2}:[0-9]{2} RdCnt=0/00257\r\n")))
        << file.substr(0, headerEnd);
    EXPECT_EQ(hexBytes(file.substr(headerEnd)), hexBytes(std::string(8192, '\x01')));
}

INSTANTIATE_TEST_SUITE_P(Bench, VmBenchLogTest,
                         ::testing::Values("bench rxlog SerLog.txt", "bench rxlogctl SerLog.txt"));

TEST_F(VmTest, BenchRxlogctlSaveWritesNothingOnItsOutputs) {
    EXPECT_TRUE(run->marks("bench rxlogctl save out ").empty()) << run->console;
    EXPECT_TRUE(run->marks("bench rxlogctl save err ").empty()) << run->console;
}

TEST_F(VmTest, BenchBoardtoolMemoryDumpShowsTheHostsBytes) {
    ASSERT_TRUE(run->grids.count("bench memory")) << StoppedEarly;
    EXPECT_EQ(hexBytes(run->grids.at("bench memory")), hexBytes(liveSecondBar().substr(0, 256)));
    EXPECT_NE(run->mark("bench boardtool ReadB-calls"), " 0") << "the dump reads through ReadB";
}

// visitor has the stand-in's files only as "other": the library finds and opens the device
// but cannot open BAR 2.
TEST_F(VmTest, VisitorRxlogCannotMapTheMemoryAndChangesNothing) {
    ASSERT_TRUE(run->screens.count("visitor rxlog end")) << StoppedEarly;
    const std::vector<std::string> rows = run->screenRows("visitor rxlog end");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "Cannot Map Memory"), rows.end())
        << run->screens.at("visitor rxlog end");
    EXPECT_NE(run->mark("visitor rxlog exit"), "(none)") << "a key ends it";
    const std::vector<std::string> trace = run->marks("visitor rxlog trace ");
    ASSERT_GE(trace.size(), 2u) << run->console;
    EXPECT_EQ(trace[0], "CALL InitPCIAccess 1172 5680 0 -> 0");
    EXPECT_EQ(trace[1].rfind("CALL Mmap * 0 0 -> ", 0), 0u) << trace[1];
    EXPECT_NE(trace[1], "CALL Mmap * 0 0 -> 0");
    EXPECT_EQ(run->mark("visitor SerLog.txt none"), "");
    ASSERT_TRUE(run->bars.count("bench boardtool end")) << StoppedEarly;
    EXPECT_EQ(differences(run->bars.at("visitor rxlog end"), run->bars.at("bench boardtool end")),
              "");
}

TEST_F(VmTest, VisitorRxlogctlStatusFailsWithTheStartUpFailure) {
    EXPECT_EQ(run->mark("visitor rxlogctl status exit"), " 1") << run->console;
    EXPECT_TRUE(run->marks("visitor rxlogctl status out ").empty()) << run->console;
    const std::vector<std::string> errors = run->marks("visitor rxlogctl status err ");
    ASSERT_FALSE(errors.empty()) << run->console;
    EXPECT_EQ(errors[0], "Cannot Map Memory");
}

// The line under "Cannot Map Memory" names the file visitor lacks the right on, the right and
// the way to get it; on the 80 columns of the screen it takes two rows.
TEST_F(VmTest, VisitorsFailureLineIsFollowedByTheReasonNamingBar2) {
    const std::string reason =
        "no read and write right on /sys/bus/pci/devices/0000:00:04.0/resource2: run as root, "
        "or join the group rxlog of the udev rule 60-rxlog.rules";
    ASSERT_TRUE(run->screens.count("visitor rxlog end")) << StoppedEarly;
    const std::vector<std::string> rows = run->screenRows("visitor rxlog end");
    auto failure = std::find(rows.begin(), rows.end(), "Cannot Map Memory");
    ASSERT_NE(failure, rows.end()) << run->screens.at("visitor rxlog end");
    ASSERT_GE(rows.end() - failure, 3) << run->screens.at("visitor rxlog end");
    EXPECT_EQ(failure[1] + failure[2], reason) << run->screens.at("visitor rxlog end");
    const std::vector<std::string> errors = run->marks("visitor rxlogctl status err ");
    ASSERT_EQ(errors.size(), 2u) << run->console;
    EXPECT_EQ(errors[1], reason);
}

}  // namespace
