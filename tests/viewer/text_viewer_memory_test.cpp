// The viewer on a capture larger than the memory it may take: it holds a block of the file
// at a time, never a whole line. The process's address space is limited by the kernel
// (setrlimit), so this side of the tests runs on Linux only.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "tests/scratch_directory.h"
#include "tests/under_valgrind.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/viewer/text_viewer.h"

namespace {

constexpr uint64_t MiB = 1024 * 1024;

// From here on the process's address space may grow by `more` bytes only.
void limitAddressSpace(uint64_t more) {
    std::ifstream statm("/proc/self/statm");
    uint64_t pages = 0;
    statm >> pages;
    const rlim_t limit = pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + more;
    rlimit bounds{limit, limit};
    setrlimit(RLIMIT_AS, &bounds);
}

// A first line of 256 MiB, mostly a hole of zero bytes (a sparse file costs no disk), and a
// short second one.
std::string writeHugeLog(const std::filesystem::path& dir) {
    const std::filesystem::path path = dir / "SerLog.txt";
    const std::string tail = "first line ends here\r\nsecond line\n";
    std::ofstream(path, std::ios::binary) << "first line starts here";
    std::filesystem::resize_file(path, 256 * MiB - tail.size());
    std::ofstream(path, std::ios::binary | std::ios::app) << tail;
    return path.string();
}

std::string padded(const std::string& text) {
    return text + std::string(76 - text.size(), ' ');
}

// Views the file with the keys and Esc; true when the window's first two rows and the
// fields are as expected (else they go to the standard error).
bool shows(const std::string& path, const std::vector<std::string>& keys, const std::string& row1,
           const std::string& row2, const std::string& position) {
    headlessOpen();
    for (const std::string& key : keys)
        headlessKey(key);
    headlessKey(KeyEsc);
    ViewTextFile(path);
    const std::string shown = headlessText(1, 66, 12) + "|" + headlessText(2, 3, 76) + "|" +
                              headlessText(3, 3, 76) + "|" + headlessText(25, 66, 12);
    const std::string expected = "V:0002 H:EEE|" + row1 + "|" + row2 + "|" + position;
    if (shown != expected) std::cerr << "shown:    " << shown << "\nexpected: " << expected << "\n";
    return shown == expected;
}

TEST(TextViewerMemoryTest, ShowsALineFarLargerThanTheMemoryItMayTake) {
    if (underValgrind()) GTEST_SKIP() << "Valgrind's own memory counts against the limit";
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit under a limit";
#endif
    const std::filesystem::path dir = makeScratchDirectory("viewer_memory_test_");
    const std::string path = writeHugeLog(dir);
    EXPECT_EXIT(
        {
            limitAddressSpace(64 * MiB);
            // The zero bytes show as blanks; End shows the line's last 76 bytes.
            const bool first = shows(path, {}, padded("first line starts here"),
                                     padded("second line"), "L:0001 P:001");
            const bool end = shows(path, {KeyEnd}, std::string(56, ' ') + "first line ends here",
                                   std::string(76, ' '), "L:0001 P:EEE");
            std::exit(first && end ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    std::filesystem::remove_all(dir);
}

}  // namespace
