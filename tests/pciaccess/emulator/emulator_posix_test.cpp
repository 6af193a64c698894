// The library's failure log and the emulator's trace on Linux, run as root in a folder every
// account can write: nothing planted at their names redirects a write.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/pciaccess/emulator/emulator_fixture.h"
#include "tests/pciaccess/test_platform.h"

namespace {

// What a planted name holds: a symbolic or a hard link to a file elsewhere on the system, or
// a FIFO that nobody reads.
enum class Planted { SymbolicLink, HardLink, Fifo };

// The files the library writes: the failure log under its default name in the working
// directory or where PCIACCESS_LOG points, and the emulator's trace.
enum class Written { DefaultLog, NamedLog, Trace };

struct PlantedCase {
    const char* name;
    Written written;
    Planted planted;
};

// The library run as root in a folder that every account can write, with something planted
// at the name of a file it writes before a failure it logs.
class PlantedNameTest : public EmulatorTest, public ::testing::WithParamInterface<PlantedCase> {
  protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        ASSERT_EQ(geteuid(), 0u) << "the library runs as root on a real board";
        ASSERT_EQ(chmod(dir.path.c_str(), 0777), 0);
        writeWholeFile(target(), Precious);
        started = std::filesystem::current_path();
        std::filesystem::current_path(dir.path);
        // A FIFO nobody reads would hold a library that waited for a reader for ever.
        alarm(20);
    }
    void TearDown() override {
        alarm(0);
        std::filesystem::current_path(started);
        EmulatorTest::TearDown();
    }

    std::string target() const { return elsewhere.path + "/precious"; }
    std::string plantedName() const {
        switch (GetParam().written) {
            case Written::DefaultLog:
                return dir.path + "/PCIAccessDll.log";
            case Written::NamedLog:
                return log();
            case Written::Trace:
                return trace();
        }
        return {};
    }
    void plant(const std::string& name) {
        switch (GetParam().planted) {
            case Planted::SymbolicLink:
                std::filesystem::create_symlink(target(), name);
                break;
            case Planted::HardLink:
                std::filesystem::create_hard_link(target(), name);
                break;
            case Planted::Fifo:
                ASSERT_EQ(mkfifo(name.c_str(), 0666), 0);
                break;
        }
    }

    static constexpr const char* Precious = "a file the library must never write\n";
    TempDir elsewhere;
    std::filesystem::path started;
};

TEST_P(PlantedNameTest, RedirectsNothingAndTheFailureIsStillReported) {
    const PlantedCase& c = GetParam();
    if (c.written == Written::DefaultLog) clearSetting("PCIACCESS_LOG");
    if (c.written != Written::Trace) setSetting("PCIACCESS_EMU_FAIL", "open");
    plant(plantedName());
    EXPECT_EQ(dll.InitPCIAccess(Vendor, Device, 0), -1);
    EXPECT_EQ(dll.ReadB(0, 0), -1);
    EXPECT_TRUE(readWholeFile(target()) == Precious) << "the file a planted link points at";
    auto type = std::filesystem::symlink_status(plantedName()).type();
    EXPECT_EQ(type, c.planted == Planted::SymbolicLink ? std::filesystem::file_type::symlink
                    : c.planted == Planted::HardLink   ? std::filesystem::file_type::regular
                                                       : std::filesystem::file_type::fifo);
    if (c.written == Written::Trace) {
        EXPECT_TRUE(logSays("InitPCIAccess: cannot open the trace file " + trace()))
            << readWholeFile(log());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, PlantedNameTest,
    ::testing::Values(PlantedCase{"defaultLogSymbolicLink", Written::DefaultLog,
                                  Planted::SymbolicLink},
                      PlantedCase{"defaultLogHardLink", Written::DefaultLog, Planted::HardLink},
                      PlantedCase{"defaultLogFifo", Written::DefaultLog, Planted::Fifo},
                      PlantedCase{"namedLogSymbolicLink", Written::NamedLog, Planted::SymbolicLink},
                      PlantedCase{"namedLogHardLink", Written::NamedLog, Planted::HardLink},
                      PlantedCase{"namedLogFifo", Written::NamedLog, Planted::Fifo},
                      PlantedCase{"traceSymbolicLink", Written::Trace, Planted::SymbolicLink},
                      PlantedCase{"traceHardLink", Written::Trace, Planted::HardLink},
                      PlantedCase{"traceFifo", Written::Trace, Planted::Fifo}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
