/*
 * Pins down how the words of a command line become a CtlRequest, or one exact problem text when
 * they are refused. Two tables drive ParseCtlArguments, one with lines it must accept and one with
 * lines it must refuse; no board is opened, because the values are judged at this stage. Separate
 * tests cover the options of follow, help and version, and the layout of the help text. Several of
 * them parse twice into the same request, which shows that nothing carries over from one call to
 * the next.
 */
#include "app/rxlogctl/ctl_arguments.h"

#include <gtest/gtest.h>

namespace {

using Words = std::vector<std::string>;

// Table rows fill these members by position, so a member added anywhere but at the end shifts the
// values of every row.
struct Accepted {
    const char* name;
    Words words;
    std::string command;
    // The words after the command, kept as typed: "115200,abc" stays whole here even though only
    // its first field counts as the rate.
    Words operands;
    bool json;
    // Milliseconds, although the option is given in seconds: "--wait=0.25" becomes 250. Without
    // the option it is 0, the same as "--wait=0".
    int64_t waitMs;
};

class AcceptedCommandLineTest : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedCommandLineTest, GivesTheCommandItsArgumentAndOptions) {
    const Accepted& c = GetParam();
    CtlRequest request;
    std::string problem;
    // An assertion rather than an expectation, since the fields below mean nothing after a
    // refusal; the problem text is printed to show why the line was turned down.
    ASSERT_TRUE(ParseCtlArguments(c.words, request, problem)) << problem;
    EXPECT_EQ(request.command, c.command);
    EXPECT_EQ(request.operands, c.operands);
    EXPECT_EQ(request.json, c.json);
    EXPECT_EQ(request.waitMs, c.waitMs);
    // Neither flag may be raised by an ordinary command line, including one where options stand
    // before the command.
    EXPECT_FALSE(request.help);
    EXPECT_FALSE(request.version);
}

// The baud limits follow from the divisor 125000000 / rate, which must round to 1 to 65535: 1908
// gives 65514, and 250000000 gives 0.5, rounded up to 1. A mode may have any number of leading
// zeros as long as its value stays within 7FFFFFFF. A bare "--wait" never takes the next word as
// its value, so "status" after it is still the command; a number needs the "=" form. Very long
// waits are capped at 1000000000 ms instead of overflowing or being refused.
INSTANTIATE_TEST_SUITE_P(
    Lines, AcceptedCommandLineTest,
    ::testing::Values(
        Accepted{"status", {"status"}, "status", {}, false, 0},
        Accepted{"statusJsonAfter", {"status", "--json"}, "status", {}, true, 0},
        Accepted{"statusJsonBefore", {"--json", "status"}, "status", {}, true, 0},
        Accepted{"baud", {"baud", "9600"}, "baud", {"9600"}, false, 0},
        // Single-dash words are arguments: a negative rate, standard output.
        Accepted{"baudFirstField", {"baud", "115200,abc"}, "baud", {"115200,abc"}, false, 0},
        Accepted{"baudLowest", {"baud", "1908"}, "baud", {"1908"}, false, 0},
        Accepted{"baudHighest", {"baud", "250000000"}, "baud", {"250000000"}, false, 0},
        Accepted{"modeLowByte", {"mode", "123"}, "mode", {"123"}, false, 0},
        Accepted{"modeDigitsThenText", {"mode", "12G"}, "mode", {"12G"}, false, 0},
        Accepted{"modeLargest", {"mode", "7FFFFFFF"}, "mode", {"7FFFFFFF"}, false, 0},
        Accepted{"modeLeadingZeros",
                 {"mode", "000000000000001F"},
                 "mode",
                 {"000000000000001F"},
                 false,
                 0},
        // The menu's empty entry: the mode stays as it is.
        Accepted{"modeEmpty", {"mode", ""}, "mode", {""}, false, 0},
        Accepted{"mode", {"mode", "1F"}, "mode", {"1F"}, false, 0},
        Accepted{"copy", {"copy"}, "copy", {}, false, 0},
        Accepted{"reset", {"reset"}, "reset", {}, false, 0},
        Accepted{"save", {"save"}, "save", {}, false, 0},
        Accepted{"saveFile", {"save", "out.log", "--json"}, "save", {"out.log"}, true, 0},
        Accepted{"saveToStandardOutput", {"save", "-"}, "save", {"-"}, false, 0},
        Accepted{"waitDefault", {"--wait", "status"}, "status", {}, false, DefaultWaitMs},
        Accepted{"waitSeconds", {"status", "--wait=5"}, "status", {}, false, 5000},
        Accepted{"waitFraction", {"--wait=0.25", "reset"}, "reset", {}, false, 250},
        Accepted{"waitNone", {"--wait=0", "reset"}, "reset", {}, false, 0},
        Accepted{"waitHuge", {"--wait=99999999999", "reset"}, "reset", {}, false, 1000000000},
        // After a lone "--", words starting with "--" are arguments too.
        Accepted{"endOfOptions", {"save", "--", "--run.log"}, "save", {"--run.log"}, false, 0}),
    [](const auto& param) { return std::string(param.param.name); });

struct Refused {
    const char* name;
    Words words;
    // The complete message, compared character for character, so rewording a message in the parser
    // means changing its row here too.
    std::string problem;
};

class RefusedCommandLineTest : public ::testing::TestWithParam<Refused> {};

// The request is not looked at after a refusal, so these tests promise nothing about what its
// fields then hold.
TEST_P(RefusedCommandLineTest, SaysWhatIsWrong) {
    CtlRequest request;
    std::string problem;
    EXPECT_FALSE(ParseCtlArguments(GetParam().words, request, problem));
    EXPECT_EQ(problem, GetParam().problem);
}

// A bad rate gets one of two messages. When no usable divisor comes out, the text is called not a
// baud rate: 300000000 rounds to 0, and 0.0001 would need 1250000000000, beyond 32 bits. When the
// divisor is a nonzero 32-bit number outside 1 to 65535, the message names it: 1907 gives 65548
// and -9600 gives -13021. Seconds are plain decimals with at most one point, so a sign or "0x10"
// is refused. Zero is allowed for "--wait=" but not for "--interval", where 0 in the request
// already stands for adaptive.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedCommandLineTest,
    ::testing::Values(
        Refused{"nothing", {}, "no command given"},
        Refused{"onlyOptions", {"--json"}, "no command given"},
        Refused{"unknownCommand", {"start"}, "unknown command 'start'"},
        Refused{"commandInCapitals", {"STATUS"}, "unknown command 'STATUS'"},
        Refused{"unknownOption", {"status", "--verbose"}, "unknown option --verbose"},
        Refused{"baudWithoutText", {"baud"}, "baud takes one TEXT, the baud rate"},
        Refused{"baudWithTwo", {"baud", "9600", "8"}, "baud takes one TEXT, the baud rate"},
        Refused{"modeWithoutText", {"mode"}, "mode takes one TEXT, the mode byte in hexadecimal"},
        // A TEXT that would give the logger no value: each of these writes divisor 0 (the
        // serial line stops) or mode 0 at the menu's prompt.
        Refused{"baudEmpty", {"baud", ""}, "baud takes a baud rate, not ''"},
        Refused{"baudWord", {"baud", "abc"}, "baud takes a baud rate, not 'abc'"},
        Refused{"baudNaN", {"baud", "NaN"}, "baud takes a baud rate, not 'NaN'"},
        Refused{"baudZero", {"baud", "0"}, "baud takes a baud rate, not '0'"},
        Refused{"baudInfinite", {"baud", "1e400"}, "baud takes a baud rate, not '1e400'"},
        Refused{"baudAllBits", {"baud", "&HFFFFFFFF"}, "baud takes a baud rate, not '&HFFFFFFFF'"},
        Refused{"baudTooHigh", {"baud", "300000000"}, "baud takes a baud rate, not '300000000'"},
        Refused{"baudTiny", {"baud", "0.0001"}, "baud takes a baud rate, not '0.0001'"},
        Refused{"baudEmptyFirstField", {"baud", ",9600"}, "baud takes a baud rate, not ',9600'"},
        // A rate whose divisor does not fit the logger's 16 bits would set another rate.
        Refused{"baudJustTooLow",
                {"baud", "1907"},
                "baud rate '1907' is out of the logger's range: its divisor 65548 is not 1 to "
                "65535"},
        Refused{"baudLowRate",
                {"baud", "1200"},
                "baud rate '1200' is out of the logger's range: its divisor 104167 is not 1 to "
                "65535"},
        Refused{"baudOne",
                {"baud", "1"},
                "baud rate '1' is out of the logger's range: its divisor 125000000 is not 1 to "
                "65535"},
        Refused{"negativeBaud",
                {"baud", "-9600"},
                "baud rate '-9600' is out of the logger's range: its divisor -13021 is not 1 to "
                "65535"},
        Refused{"modeNoDigits", {"mode", "G"}, "mode takes a mode byte in hexadecimal, not 'G'"},
        Refused{"modeNegative", {"mode", "-1"}, "mode takes a mode byte in hexadecimal, not '-1'"},
        Refused{"modeBeyond32Bits",
                {"mode", "80000000"},
                "mode takes a mode byte in hexadecimal, not '80000000'"},
        // Numbers beyond 64 bits, or that wrap into 32 bits within them, as well.
        Refused{"mode64BitsAllSet",
                {"mode", "FFFFFFFFFFFFFFFF"},
                "mode takes a mode byte in hexadecimal, not 'FFFFFFFFFFFFFFFF'"},
        Refused{"modeBeyond64Bits",
                {"mode", "1FFFFFFFFFFFFFFFF"},
                "mode takes a mode byte in hexadecimal, not '1FFFFFFFFFFFFFFFF'"},
        Refused{"modeWrapsToOne",
                {"mode", "FFFFFFFF80000001"},
                "mode takes a mode byte in hexadecimal, not 'FFFFFFFF80000001'"},
        Refused{"statusWithArgument", {"status", "now"}, "status takes no argument"},
        Refused{"copyWithArgument", {"copy", "1"}, "copy takes no argument"},
        Refused{"resetWithArgument", {"reset", "1"}, "reset takes no argument"},
        Refused{"saveWithTwo", {"save", "a", "b"}, "save takes at most one FILE"},
        Refused{"saveEmptyName", {"save", ""}, "save FILE cannot be an empty name"},
        Refused{"jsonWithBaud",
                {"--json", "baud", "9600"},
                "--json goes with status, save and follow only"},
        Refused{"jsonWithStandardOutput",
                {"save", "-", "--json"},
                "--json cannot go with save - (the log takes standard output)"},
        Refused{
            "waitWord", {"--wait=soon", "status"}, "--wait= takes a number of seconds, not 'soon'"},
        Refused{"waitEmpty", {"--wait=", "status"}, "--wait= takes a number of seconds, not ''"},
        Refused{
            "waitNegative", {"--wait=-1", "status"}, "--wait= takes a number of seconds, not '-1'"},
        Refused{"waitHexadecimal",
                {"--wait=0x10", "status"},
                "--wait= takes a number of seconds, not '0x10'"},
        Refused{"followWithoutFile", {"follow"}, "follow takes one FILE, or - for standard output"},
        Refused{"followEmptyName", {"follow", ""}, "follow FILE cannot be an empty name"},
        Refused{"followJsonToStandardOutput",
                {"follow", "-", "--json"},
                "--json cannot go with follow - (the log takes standard output)"},
        Refused{"followOptionElsewhere",
                {"save", "--reset"},
                "--baud, --reset, --for, --interval, --readout and --timestamps go with follow "
                "only"},
        // --baud refuses what the baud command refuses.
        Refused{"followBaudWord",
                {"follow", "a", "--baud", "abc"},
                "--baud takes a baud rate, not 'abc'"},
        Refused{"followBaudZero", {"follow", "a", "--baud=0"}, "--baud takes a baud rate, not '0'"},
        Refused{"followBaudMissing", {"follow", "a", "--baud"}, "--baud needs a value"},
        Refused{"followBaudBeyond16Bits",
                {"follow", "a", "--baud=1200"},
                "--baud rate '1200' is out of the logger's range: its divisor 104167 is not 1 to "
                "65535"},
        Refused{"followForWord",
                {"follow", "a", "--for", "soon"},
                "--for takes a number of seconds, not 'soon'"},
        Refused{"followIntervalZero",
                {"follow", "a", "--interval=0"},
                "--interval takes a number of seconds above 0, not '0'"},
        Refused{"followReadOutUnknown",
                {"follow", "a", "--readout", "newest-first"},
                "--readout takes oldest-first or ring-order, not 'newest-first'"},
        Refused{"waitTwoPoints",
                {"--wait=1.2.3", "status"},
                "--wait= takes a number of seconds, not '1.2.3'"}),
    [](const auto& param) { return std::string(param.param.name); });

// follow's options take their value as the next word or after "=", before or after FILE.
TEST(FollowCommandLineTest, GivesTheOptionsTheirValues) {
    // One request serves both parses below, so the second one also proves that values left by the
    // first are cleared.
    CtlRequest request;
    std::string problem;
    // "--baud" stands before the command here, so the parser has to take "115200" as its value and
    // not as the command. The line mixes both ways of giving a value: "--interval" takes the next
    // word, "--for" uses "=".
    ASSERT_TRUE(
        ParseCtlArguments({"--baud", "115200", "follow", "run.log", "--reset", "--for=60",
                           "--interval", "0.25", "--readout=ring-order", "--timestamps", "--json"},
                          request, problem))
        << problem;
    EXPECT_EQ(request.command, "follow");
    EXPECT_EQ(request.operands, Words{"run.log"});
    EXPECT_EQ(request.baud, "115200");
    EXPECT_TRUE(request.reset);
    // Seconds again become milliseconds: 60 gives 60000, and the interval of 0.25 gives 250.
    EXPECT_EQ(request.forMs, 60000);
    EXPECT_EQ(request.intervalMs, 250);
    EXPECT_EQ(request.readOut, ReadOutOrder::RingOrder);
    EXPECT_TRUE(request.timestamps);
    EXPECT_TRUE(request.json);

    // With no options given, every field set above has to fall back to its default. A lone "-"
    // counts as the FILE, not as an option.
    ASSERT_TRUE(ParseCtlArguments({"follow", "-"}, request, problem)) << problem;
    EXPECT_EQ(request.operands, Words{"-"});
    EXPECT_EQ(request.baud, "");
    EXPECT_FALSE(request.reset);
    // -1 marks the absence of a limit, which keeps it distinct from every length of time that can
    // be typed.
    EXPECT_EQ(request.forMs, -1) << "until interrupted";
    EXPECT_EQ(request.intervalMs, 0) << "adaptive";
    // Undecided leaves it to the capture to find the order from the read-outs themselves.
    EXPECT_EQ(request.readOut, ReadOutOrder::Undecided);
    EXPECT_FALSE(request.timestamps);
}

// Parsing succeeds with "--help" alone, although a line with only "--json" is refused for lack of
// a command.
TEST(HelpAndVersionTest, NeedNoCommandAndWinOverErrors) {
    CtlRequest request;
    std::string problem;
    ASSERT_TRUE(ParseCtlArguments({"--help"}, request, problem));
    EXPECT_TRUE(request.help);
    // "bogus" would be refused as an unknown command by itself; "--version" makes the parse
    // succeed all the same, even though it comes later on the line.
    ASSERT_TRUE(ParseCtlArguments({"bogus", "--version"}, request, problem));
    EXPECT_TRUE(request.version);
    EXPECT_FALSE(request.help) << "each reading starts afresh";
}

// The word list is kept by hand, so a new command or option is checked only once it is added here.
// The search is a plain substring match: "copy" or "--reset" is found wherever it occurs in the
// text.
TEST(HelpAndVersionTest, HelpNamesEveryCommandAndOptionWithinEightyColumns) {
    std::string help = CtlHelpText();
    for (const char* word : {"status",
                             "baud TEXT",
                             "mode TEXT",
                             "copy",
                             "reset",
                             "save [FILE]",
                             "save -",
                             "--json",
                             "--wait[=SECONDS]",
                             "--help",
                             "--version",
                             "Exit status: 0",
                             "follow FILE",
                             "--baud RATE",
                             "--reset",
                             "--for SECONDS",
                             "--interval SECONDS",
                             "--readout ORDER",
                             "--timestamps",
                             "3 follow ended and bytes were lost"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Walks the text line by line. The line end is not part of the measured length, so 79
    // characters are the most a line may have.
    size_t start = 0;
    for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u) << help.substr(start, end - start);
    // After the loop, start is one past the last line end. It equals the size only when nothing
    // follows, which also means that no unmeasured tail is left over.
    EXPECT_EQ(start, help.size()) << "ends with a line end";
}

}  // namespace
