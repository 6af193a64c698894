#include "app/rxlogctl/ctl_arguments.h"

#include <cmath>
#include <cstdlib>

#include "app/rx_window.h"
#include "toolkit/numbers/number_text.h"
#include "toolkit/text/input_field.h"

namespace {

struct CommandShape {
    const char* name;
    size_t minOperands;
    size_t maxOperands;
    const char* operandText;  // the usage error for a wrong count
    bool json;                // whether --json goes with it
};

constexpr CommandShape Commands[] = {
    {"status", 0, 0, "status takes no argument", true},
    {"baud", 1, 1, "baud takes one TEXT, the baud rate", false},
    {"mode", 1, 1, "mode takes one TEXT, the mode byte in hexadecimal", false},
    {"copy", 0, 0, "copy takes no argument", false},
    {"reset", 0, 0, "reset takes no argument", false},
    {"save", 0, 1, "save takes at most one FILE", true},
    {"follow", 1, 1, "follow takes one FILE, or - for standard output", true},
};

// follow's options that take a value, given as the next word or after "=".
constexpr const char* ValueOptions[] = {"--baud", "--for", "--interval", "--readout"};

// A wait far beyond any bench session; longer ones are cut to it.
constexpr double LongestWaitSeconds = 1e6;

// An option of follow's that takes a value, written without "=": its value is the next word.
bool takesValue(const std::string& word) {
    for (const char* name : ValueOptions) {
        if (word == name) return true;
    }
    return false;
}

const CommandShape* findCommand(const std::string& name) {
    for (const CommandShape& shape : Commands) {
        if (name == shape.name) return &shape;
    }
    return nullptr;
}

// Seconds as plain decimal digits with an optional fraction: "5", "0.5".
bool readSeconds(const std::string& text, int64_t& ms) {
    size_t digits = 0;
    size_t points = 0;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            return false;
        }
    }
    if (digits == 0 || points > 1) return false;
    double seconds = std::min(std::strtod(text.c_str(), nullptr), LongestWaitSeconds);
    ms = static_cast<int64_t>(std::ceil(seconds * 1000.0));
    return true;
}

// --baud=RATE (refused as the baud command refuses its TEXT), --for=SECONDS,
// --interval=SECONDS (above 0) and --readout=ORDER.
bool readFollowValue(const std::string& word, CtlRequest& request, std::string& problem) {
    size_t equals = word.find('=');
    std::string name = word.substr(0, equals);
    std::string value = equals == std::string::npos ? "" : word.substr(equals + 1);
    if (!takesValue(name)) {
        problem = "unknown option " + word;
        return false;
    }
    if (equals == std::string::npos) {
        problem = name + " needs a value";
        return false;
    }
    bool valid = false;
    if (name == "--baud") {
        request.baud = value;
        problem = BaudRateProblem(value);
        if (!problem.empty()) problem = "--" + problem;
        return problem.empty();
    } else if (name == "--for") {
        valid = readSeconds(value, request.forMs);
        problem = "--for takes a number of seconds, not '";
    } else if (name == "--interval") {
        valid = readSeconds(value, request.intervalMs) && request.intervalMs > 0;
        problem = "--interval takes a number of seconds above 0, not '";
    } else {
        request.readOut = ReadOutOrderNamed(value);
        valid = request.readOut != ReadOutOrder::Undecided;
        problem = "--readout takes oldest-first or ring-order, not '";
    }
    problem = valid ? "" : problem + value + "'";
    return valid;
}

bool readOption(const std::string& word, CtlRequest& request, std::string& problem) {
    if (word == "--json") {
        request.json = true;
    } else if (word == "--help") {
        request.help = true;
    } else if (word == "--version") {
        request.version = true;
    } else if (word == "--wait") {
        request.waitMs = DefaultWaitMs;
    } else if (word.rfind("--wait=", 0) == 0) {
        if (!readSeconds(word.substr(7), request.waitMs)) {
            problem = "--wait= takes a number of seconds, not '" + word.substr(7) + "'";
            return false;
        }
    } else if (word == "--reset") {
        request.reset = true;
    } else if (word == "--timestamps") {
        request.timestamps = true;
    } else {
        return readFollowValue(word, request, problem);
    }
    return true;
}

// Whether a mode TEXT's number fits in 32 bits: ModeValue's 64-bit reading wraps a longer
// run of hexadecimal digits into range ("FFFFFFFF80000001" would write 01).
bool modeDigitsFit(const std::string& field) {
    size_t first = field.find_first_not_of('0');
    size_t end = first;
    while (end < field.size() && DigitValue(field[end], 16) >= 0)
        ++end;
    return first == std::string::npos || end - first <= 8;
}

// A script's mode TEXT is read as the menu reads a typed line, but one that gives the logger
// no value is refused before the board is touched: the menu writes 0 for it. It gives one
// when it starts with a hexadecimal digit and its number fits in 32 bits. An empty mode TEXT
// stays the menu's "leave the mode as it is".
bool modeGivesValue(const std::string& text) {
    std::string field = FirstInputField(text);
    if (field.empty()) return true;
    return DigitValue(field[0], 16) >= 0 && modeDigitsFit(field) &&
           ModeValue(field) != OutOfRange32;
}

bool followOptionGiven(const CtlRequest& request) {
    return !request.baud.empty() || request.reset || request.forMs >= 0 || request.intervalMs > 0 ||
           request.readOut != ReadOutOrder::Undecided || request.timestamps;
}

bool checkValue(const CtlRequest& request, std::string& problem) {
    if (request.operands.empty()) return true;
    if (request.command == "baud") problem = BaudRateProblem(request.operands[0]);
    if (request.command == "mode" && !modeGivesValue(request.operands[0]))
        problem = "mode takes a mode byte in hexadecimal, not '" + request.operands[0] + "'";
    return problem.empty();
}

bool checkCommand(const CtlRequest& request, std::string& problem) {
    if (request.command.empty()) {
        problem = "no command given";
        return false;
    }
    const CommandShape* shape = findCommand(request.command);
    if (!shape) {
        problem = "unknown command '" + request.command + "'";
        return false;
    }
    if (request.operands.size() < shape->minOperands ||
        request.operands.size() > shape->maxOperands) {
        problem = shape->operandText;
        return false;
    }
    if (request.command != "follow" && followOptionGiven(request)) {
        problem =
            "--baud, --reset, --for, --interval, --readout and --timestamps go with follow "
            "only";
        return false;
    }
    const std::string file = request.operands.empty() ? "" : request.operands[0];
    bool writesFile = request.command == "save" || request.command == "follow";
    bool toStandardOutput = writesFile && file == "-";
    if (request.json && (!shape->json || toStandardOutput)) {
        problem = toStandardOutput ? "--json cannot go with " + request.command +
                                         " - (the log takes standard output)"
                                   : "--json goes with status, save and follow only";
        return false;
    }
    if (writesFile && !request.operands.empty() && file.empty()) {
        problem = request.command + " FILE cannot be an empty name";
        return false;
    }
    return checkValue(request, problem);
}

}  // namespace

// A baud TEXT is read as the menu's B reads a typed line, but the script must get the rate
// it asked for: the menu writes the divisor's low 16 bits, so a rate whose divisor does not
// fit them (300 baud, a negative rate) would silently set another one, and a divisor of 0
// stops the serial line. No number, 0 and infinity write 0.
std::string BaudRateProblem(const std::string& text) {
    const int32_t divisor = BaudDivisor(FirstInputField(text));
    if (divisor >= 1 && divisor <= 0xFFFF) return "";
    if ((divisor & 0xFFFF) == 0) return "baud takes a baud rate, not '" + text + "'";
    return "baud rate '" + text + "' is out of the logger's range: its divisor " +
           std::to_string(divisor) + " is not 1 to 65535";
}

bool ParseCtlArguments(const std::vector<std::string>& words, CtlRequest& request,
                       std::string& problem) {
    request = CtlRequest{};
    bool options = true;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string word = words[i];
        if (options && word == "--") {
            options = false;
        } else if (options && word.rfind("--", 0) == 0) {
            if (takesValue(word) && i + 1 < words.size()) word += "=" + words[++i];
            if (!readOption(word, request, problem)) return false;
        } else if (request.command.empty()) {
            request.command = word;
        } else {
            request.operands.push_back(word);
        }
    }
    return request.help || request.version || checkCommand(request, problem);
}

std::string CtlHelpText() {
    return "Usage: rxlogctl [--json] [--wait[=SECONDS]] COMMAND [ARGUMENT]\n"
           "       rxlogctl [--json] [--wait[=SECONDS]] follow [OPTION]... FILE|-\n"
           "The board's serial receive logger from scripts and test rigs. Each command\n"
           "opens the board as rxlog does and performs what one pass of rxlog's menu\n"
           "with that key performs: the counter word and the mode byte read, then the\n"
           "key's register accesses.\n"
           "\n"
           "Commands:\n"
           "  status       the counter word (wrap flag/count) and the mode byte, as the\n"
           "               menu shows them\n"
           "  baud TEXT    set the baud rate (key B): 9600, 115200, &H2580 ...\n"
           "  mode TEXT    set the mode byte, TEXT in hexadecimal (key M)\n"
           "  copy         copy the write counter to the read counter (key R)\n"
           "  reset        reset the write counter (key Z)\n"
           "  save [FILE]  save the log (key S) to FILE, by default to SerLog.txt beside\n"
           "               the executable; save - writes the file's bytes to standard\n"
           "               output\n"
           "  follow FILE  capture everything the logger receives into FILE, added to\n"
           "               its end as it arrives, until Ctrl+C, kill or --for; follow -\n"
           "               writes to standard output (control bytes shown as ^X on a\n"
           "               terminal). Bytes the logger overwrote before they could be\n"
           "               read are counted on standard error\n"
           "TEXT is read as a line typed at the menu's prompt: up to the first comma.\n"
           "A TEXT that gives no value (no number, a divisor of 0) is refused, and so\n"
           "is a baud rate whose divisor (125000000 / rate) is not 1 to 65535: the\n"
           "rates taken run from 1908 to 250000000.\n"
           "\n"
           "Options:\n"
           "  --json            status, save and follow report in JSON on standard\n"
           "                    output\n"
           "  --wait[=SECONDS]  while another program (rxlog, boardtool, rxlogctl) has\n"
           "                    the board, wait up to SECONDS for it (60 without a\n"
           "                    number) instead of ending at once\n"
           "\n"
           "follow's options (a value as the next word or after =):\n"
           "  --baud RATE       set the baud rate first, as baud does\n"
           "  --reset           reset the write counter first: only what arrives from\n"
           "                    then on is captured\n"
           "  --for SECONDS     end after that time\n"
           "  --interval SECONDS  a fixed time between polls instead of the adaptive one\n"
           "  --readout ORDER   how the board orders a read-out, oldest-first or\n"
           "                    ring-order, instead of telling it from the data\n"
           "  --timestamps      begin each line with the local date and time\n"
           "  --json            one JSON event a line on standard output\n"
           "\n"
           "  --help            this text\n"
           "  --version         the version\n"
           "\n"
           "Exit status: 0 done; 1 a board or file failure, the reason on standard\n"
           "error; 2 a usage error; 3 follow ended and bytes were lost.\n";
}
