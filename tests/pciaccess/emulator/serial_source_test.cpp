/*
 * Checks the serial sources that need no device: the line generator, the silent line and a plain
 * file. Each test opens one by name through the fixture and then reads it with receive, or with
 * serialReceive where the time or the byte rate matters. The generator's output is a stream of
 * 64-byte lines, so the tests find a line or a field in it by byte offset.
 */
#include "pciaccess/emulator/serial_source.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

#include "tests/pciaccess/emulator/serial_source_fixture.h"
#include "tests/pciaccess/test_files.h"
#include "tests/pciaccess/test_platform.h"

namespace {

TEST_F(SerialSourceTest, GeneratorSendsNumberedTimestampedLinesOf64Bytes) {
    open("generator");
    std::string text = receive(64 * 3);
    // The pattern adds up to 64 characters: 12 of time, 9 of " RX line ", 7 digits, 34 of text and
    // the CR LF.
    std::regex line(
        R"(\d\d:[0-5]\d:[0-5]\d\.\d{3} RX line (\d{7}): emulated board, generator source\r\n)");
    for (int i = 0; i < 3; ++i) {
        std::smatch match;
        std::string one = text.substr(64 * i, 64);
        ASSERT_TRUE(std::regex_match(one, match, line)) << one;
        EXPECT_EQ(std::stoi(match[1]), i);
    }
}

TEST_F(SerialSourceTest, GeneratorLinesCarryTheTimeOfTheirFirstByte) {
    open("generator");
    uint8_t bytes[128];
    // 15625000 ns a byte, so 64 bytes take exactly 1 s and the second line starts one second after
    // the first with the same milliseconds.
    uint64_t slow = 1000000000 / 64;  // one line a second
    serialReceive(bytes, 128, 0, slow);
    std::string first(reinterpret_cast<char*>(bytes), 12);
    std::string second(reinterpret_cast<char*>(bytes) + 64, 12);
    EXPECT_EQ(first.substr(9), second.substr(9)) << "same milliseconds";
    int firstSecond = std::stoi(first.substr(6, 2));
    // The modulo covers a first line stamped in second 59, whose successor shows 00.
    EXPECT_EQ(std::stoi(second.substr(6, 2)), (firstSecond + 1) % 60);
}

// A zone 5 h 30 min east of UTC without summer time, for the one test: the stamp is the local
// time of day, not UTC's.
class LocalZoneTest : public SerialSourceTest {
  protected:
    void SetUp() override {
        const char* zone = std::getenv("TZ");
        previousZone = zone ? zone : "";
        // POSIX writes the offset as what must be added to local time to get UTC, so a zone east
        // of Greenwich has a minus sign.
        setSetting("TZ", "XYZ-05:30");
        tzset();
    }
    void TearDown() override {
        SerialSourceTest::TearDown();
        // An unset TZ was saved as an empty string, so empty means removing the variable again.
        if (previousZone.empty())
            clearSetting("TZ");
        else
            setSetting("TZ", previousZone);
        // The C library keeps the zone it has read, so it must reread TZ or later tests would run
        // in this one.
        tzset();
    }
    std::string previousZone;
};

TEST_F(LocalZoneTest, GeneratorStampsTheLocalTimeOfDay) {
    using namespace std::chrono;
    open("generator");
    auto utcNow = duration_cast<milliseconds>(system_clock::now().time_since_epoch());
    // Read right after the wall clock, so that both name nearly the same moment: the source is
    // given the steady time, and its stamp is compared with the wall time.
    auto steadyNow = duration_cast<nanoseconds>(steady_clock::now().time_since_epoch());
    uint8_t bytes[64];
    serialReceive(bytes, 64, static_cast<uint64_t>(steadyNow.count()), 1000);
    std::string stamp(reinterpret_cast<char*>(bytes), 12);
    int64_t stampMs = std::stoi(stamp.substr(0, 2)) * 3600000 +
                      std::stoi(stamp.substr(3, 2)) * 60000 + std::stoi(stamp.substr(6, 2)) * 1000 +
                      std::stoi(stamp.substr(9, 3));
    int64_t dayMs = 86400000;
    int64_t expectedMs = (utcNow.count() + 5 * 3600000 + 30 * 60000) % dayMs;
    // Distance around the clock, so that midnight does no harm: a stamp of 23:59:59.900 against an
    // expected 00:00:00.100 gives 86399800, and the other way round is 200 ms.
    int64_t apart = (stampMs - expectedMs + dayMs) % dayMs;
    EXPECT_LT(std::min(apart, dayMs - apart), 1000) << stamp;
}

TEST_F(SerialSourceTest, GeneratorDiscardSkipsAheadInTheStream) {
    open("generator");
    receive(10);
    EXPECT_EQ(serialDiscard(64 * 1000 - 10), 64u * 1000 - 10);
    EXPECT_EQ(receive(64).substr(12, 17), " RX line 0001000:");
}

TEST_F(SerialSourceTest, SilentLineSendsNothing) {
    open("none");
    EXPECT_EQ(receive(100), "");
    EXPECT_EQ(serialDiscard(100), 0u);
}

TEST_F(SerialSourceTest, FileIsSentOnceAndCannotBeSkipped) {
    std::string bytes = patternBytes(1000);
    writeWholeFile(dir.path + "/capture.bin", bytes);
    open(dir.path + "/capture.bin");
    // The refused discard must not consume anything either: the next read still starts at the
    // first byte.
    EXPECT_EQ(serialDiscard(500), 0u);
    EXPECT_EQ(receive(600), bytes.substr(0, 600));
    // Asks for 600 although 400 are left, which gives a short read and then nothing.
    EXPECT_EQ(receive(600), bytes.substr(600));
    EXPECT_EQ(receive(600), "");
}

}  // namespace
