/*
 * Binds the library's entry points by name and gives the tests a fresh set of settings, an open
 * and mapped board, and access to its registers. SetUp writes the settings before a test opens the
 * board. From then on the open flag tells TearDown whether a Close is still due, and the register
 * helpers work through the mapped pointer, so they need openAndMap first.
 */
#include "tests/pciaccess/emulator/emulator_fixture.h"

#include "tests/pciaccess/test_platform.h"

namespace {

template <typename Function>
Function entry(const char* name) {
    return reinterpret_cast<Function>(builtLibraryEntry(name));
}

}  // namespace

// Only text that ends in a line feed counts as a line: "a\nb" gives just "a", and an empty line
// gives an empty string.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        result.push_back(text.substr(start, end - start));
    return result;
}

// The initialisers are matched to the members by position, so their order must follow
// AccessLibrary.
const AccessLibrary& boundLibrary() {
    static const AccessLibrary bound{
        entry<InitPCIAccessFn>("InitPCIAccess"),
        entry<CloseFn>("Close"),
        entry<ReadDWFn>("ReadDW"),
        entry<WriteDWFn>("WriteDW"),
        entry<ReadWFn>("ReadW"),
        entry<WriteWFn>("WriteW"),
        entry<ReadBFn>("ReadB"),
        entry<WriteBFn>("WriteB"),
        entry<ReadDWBufferFn>("ReadDWBuffer"),
        entry<WriteDWBufferFn>("WriteDWBuffer"),
        entry<AllocateMemoryFn>("AllocateMemory"),
        entry<ReleaseMemoryFn>("ReleaseMemory"),
        entry<ReadWriteConfigSpaceFn>("ReadWriteConfigSpace"),
        entry<MmapFn>("Mmap"),
        entry<MUnmapFn>("MUnmap"),
    };
    return bound;
}

void EmulatorTest::SetUp() {
    setSetting("PCIACCESS_BACKEND", "emulator");
    setSetting("PCIACCESS_LOG", log());
    setSetting("PCIACCESS_EMU_TRACE", trace());
    setSetting("PCIACCESS_EMU_SERIAL", "none");
    clearSetting("PCIACCESS_EMU_FAIL");
    clearSetting("PCIACCESS_EMU_BOARD");
}

void EmulatorTest::TearDown() {
    if (open) dll.Close();
}

void EmulatorTest::openAndMap() {
    ASSERT_EQ(dll.InitPCIAccess(Vendor, Device, 0), 0) << readWholeFile(log());
    // Set before Mmap is tried, so that TearDown still closes the board when the mapping fails.
    open = true;
    void* address = nullptr;
    ASSERT_EQ(dll.Mmap(&address, 0, 0), 0) << readWholeFile(log());
    board = static_cast<volatile uint8_t*>(address);
}

void EmulatorTest::closeBoard() {
    EXPECT_EQ(dll.MUnmap(const_cast<uint8_t*>(board)), 0);
    EXPECT_EQ(dll.Close(), 0);
    open = false;
}

// The index goes first because it selects the register that the data byte reaches.
void EmulatorTest::writeRegister(uint8_t index, uint8_t value) {
    board[RxIndex] = index;
    board[RxData] = value;
}

uint8_t EmulatorTest::readRegister(uint8_t index) {
    board[RxIndex] = index;
    return board[RxData];
}

bool EmulatorTest::logSays(const std::string& text) const {
    return readWholeFile(log()).find(text) != std::string::npos;
}
