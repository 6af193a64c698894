/*
 * Checks the two ways out of HexStrToInt: a value, with the caller's string stripped of its
 * leading blanks, or a message and the end of the program. The second way takes the process with
 * it, so those cases run as death tests, each opening the headless console inside the statement
 * that is to exit.
 */
#include "toolkit/numbers/hex_str.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "toolkit/console/backends/headless_console.h"

namespace {

constexpr int32_t Min32 = std::numeric_limits<int32_t>::min();
constexpr int32_t Max32 = std::numeric_limits<int32_t>::max();

TEST(HexStrToInt, ReadsUpToEightCharactersAfterTheLeadingBlanks) {
    struct Case {
        std::string text;
        int32_t value;
        std::string trimmed;
    };
    // A blank after the first digit counts as a zero: "1 2" is 0x102, 258, and "12 " is 0x120,
    // 288. Eight digits fill the 32 bits, so 80000000 comes out negative.
    const Case cases[] = {
        {"1A", 26, "1A"},
        {"  ff", 255, "ff"},
        {"1 2", 258, "1 2"},
        {"12 ", 288, "12 "},
        {"G1", 1, "G1"},
        {"12345678", 305419896, "12345678"},
        {"   7fffffff", Max32, "7fffffff"},
        {"80000000", Min32, "80000000"},
        {"FFFFFFFF", -1, "FFFFFFFF"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(HexStrToInt(text), c.value) << "'" << c.text << "'";
        EXPECT_EQ(text, c.trimmed);
    }
}

void ReadHexOnFreshScreen(const std::string& text) {
    headlessOpen();
    headlessShowScreenAtExit();
    std::string variable = text;
    HexStrToInt(variable);
}

TEST(HexStrToIntDeathTest, TheMessageStaysReadableAfterTheEnd) {
    EXPECT_EXIT(
        {
            headlessOpen();
            headlessShowKeptLinesAtExit();
            std::string text = "123456789";
            HexStrToInt(text);
        },
        testing::ExitedWithCode(0), "^Too long hexa string!\n$");
}

TEST(HexStrToIntDeathTest, EmptyOrTooLongTextEndsTheProgramWithAMessage) {
    for (const std::string text : {"", "   ", "123456789", "  123456789"}) {
        EXPECT_EXIT(ReadHexOnFreshScreen(text), testing::ExitedWithCode(0),
                    "Too long hexa string!\n+cursor 2,1")
            << "'" << text << "'";
    }
}

}  // namespace
