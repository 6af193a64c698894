/*
 * Checks the texts printed while the log is followed: control bytes made visible, time stamps
 * before lines, the closing and loss lines, and the JSON events. The functions under test take
 * plain values and return strings, so no board is opened. The one thing carried between calls is
 * atLineStart, which StampedLines reads and updates, so the order of its calls matters.
 */
#include "app/rxlogctl/follow_text.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

// Control bytes show as `cat -v` shows them; TAB, LF and CR pass, and the printable ASCII.
TEST(VisibleBytesTest, ShowsControlBytesAsCatDoes) {
    // The length 7 keeps the leading NUL, which would otherwise end the string at once. A byte
    // from 0x80 up shows as M- and then its low seven bits: 0x89 becomes M-^I, though a plain TAB
    // passes unchanged.
    struct {
        std::string bytes;
        std::string shown;
    } cases[] = {
        {"line 1\r\n\tend", "line 1\r\n\tend"},
        {std::string("\0\x01\x1B[2J\x7F", 7), "^@^A^[[2J^?"},
        {"\x80\x89\x9B\xA0\xC3\xA9\xFF", "M-^@M-^IM-^[M- M-CM-)M-^?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisibleBytes(c.bytes), c.shown);
    std::string all;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    for (char c : VisibleBytes(all)) {
        auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE((b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r') << int(b);
    }
}

// A line's stamp goes before its first byte, which may come with a later read-out.
TEST(StampedLinesTest, StampsEachLineOnceAtItsFirstByte) {
    bool atLineStart = true;
    EXPECT_EQ(StampedLines("ab\r\ncd", "T1", atLineStart), "T1 ab\r\nT1 cd");
    EXPECT_FALSE(atLineStart);
    // The "e" goes on with the line already stamped T1, so T2 appears nowhere.
    EXPECT_EQ(StampedLines("e\n", "T2", atLineStart), "e\n");
    EXPECT_TRUE(atLineStart);
    // An empty line's first byte is its own LF, so it gets a stamp too.
    EXPECT_EQ(StampedLines("\n\nf", "T3", atLineStart), "T3 \nT3 \nT3 f");
}

TEST(FollowTextTest, TimesAreLocalIso8601WithMilliseconds) {
    WallTime when = std::chrono::system_clock::now();
    EXPECT_TRUE(std::regex_match(
        LocalTimeText(when), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d)")))
        << LocalTimeText(when);
    // Skipping 11 characters passes the date and the T; the next 12 are HH:MM:SS.mmm.
    EXPECT_EQ(LocalTimeText(when).substr(11, 12), LocalClockText(when));
}

TEST(FollowTextTest, LinesAndEvents) {
    EXPECT_EQ(EndLine(691200, 12288, 60.0126),
              "rxlogctl: 691200 bytes written, 12288 bytes lost, 60.013 seconds\n");
    EXPECT_EQ(EndEvent(691200, 0, 60.5),
              "{\"event\":\"end\",\"bytes\":691200,\"lost\":0,\"seconds\":60.500}\n");
    WallTime when = std::chrono::system_clock::now();
    std::string time = LocalTimeText(when);
    EXPECT_EQ(LossLine(12288, when), "rxlogctl: 12288 bytes lost at " + LocalClockText(when) +
                                         ": the logger's 8192-byte buffer filled between two "
                                         "read-outs\n");
    // The count word is printed in decimal, 0x8123 being 32768 + 291 = 33059, and 12.3456 is
    // rounded to 12.346.
    EXPECT_EQ(DataEvent(when, 12.3456, 0x8123, 4096, 300),
              "{\"event\":\"data\",\"time\":\"" + time +
                  "\",\"monotonic\":12.346,\"countWord\":33059,\"offset\":4096,\"bytes\":300}\n");
    EXPECT_EQ(LostEvent(when, 1, 5),
              "{\"event\":\"lost\",\"time\":\"" + time + "\",\"monotonic\":1.000,\"bytes\":5}\n");
}

}  // namespace
