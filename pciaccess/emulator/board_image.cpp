/*
 * Turns the board's state into one byte string and back. A single field list is run with three
 * visitors, one that appends, one that counts and one that takes, so size, writing and reading
 * keep the same layout. An image must pass boardImageFault before either resume function gets it,
 * because the reader does not check bounds. Making and resuming share one static Board as working
 * space, so they must not overlap.
 */
#include "pciaccess/emulator/board_image.h"

#include <cstring>
#include <type_traits>

#include "pciaccess/emulator/board_clock.h"
#include "pciaccess/emulator/rx_logger.h"
#include "pciaccess/emulator/serial_source.h"

namespace {

constexpr char Mark[8] = {'E', 'M', 'U', 'B', 'O', 'A', 'R', 'D'};
// Needs a new value whenever the fields change order, width or meaning: an old file of the same
// size would otherwise be read into the wrong fields.
constexpr uint32_t Version = 1;

// Appends the fields to an image.
struct Writer {
    std::string image;
    template <typename Number>
    void number(Number value) {
        auto bits = static_cast<std::make_unsigned_t<Number>>(value);
        // Lowest byte first, whatever the machine's own order: a uint32_t of 1 becomes 01 00 00
        // 00.
        for (size_t i = 0; i < sizeof bits; ++i)
            image += static_cast<char>(bits >> (8 * i) & 0xFF);
    }
    void bytes(const uint8_t* from, size_t count) {
        image.append(reinterpret_cast<const char*>(from), count);
    }
};

// Counts the bytes of the fields.
struct Sizer {
    size_t size = 0;
    template <typename Number>
    void number(Number) {
        size += sizeof(Number);
    }
    void bytes(const uint8_t*, size_t count) { size += count; }
};

// Takes the fields from an image of the right size, in the order the writer put them.
struct Reader {
    // A reference, so the string must outlive the reader.
    const std::string& image;
    size_t at = 0;
    template <typename Number>
    void number(Number& value) {
        std::make_unsigned_t<Number> bits = 0;
        // Each char passes through uint8_t, so a byte such as 0xFF is not sign-extended over the
        // higher bits.
        for (size_t i = 0; i < sizeof bits; ++i)
            bits |= static_cast<decltype(bits)>(static_cast<uint8_t>(image[at++])) << (8 * i);
        value = static_cast<Number>(bits);
    }
    void bytes(uint8_t* to, size_t count) {
        std::memcpy(to, image.data() + at, count);
        at += count;
    }
};

struct Header {
    uint8_t mark[sizeof Mark];
    uint32_t version;
};

struct Board {
    Header header;
    BoardClockReading clock;
    RxLoggerState logger;
    uint64_t generated;
};

// The image's layout, one field after another, for writing and reading alike.
template <typename Io, typename Bytes>
void fields(Io& io, Board& board, Bytes config, Bytes memory) {
    // Fields go one by one rather than as whole structs, which keeps padding out of the image.
    io.bytes(board.header.mark, sizeof board.header.mark);
    io.number(board.header.version);
    io.number(board.clock.boardNs);
    io.number(board.clock.calendarNs);
    RxLoggerState& logger = board.logger;
    io.number(logger.writePos);
    io.number(logger.readPos);
    io.number(logger.writeCount);
    io.number(logger.readCount);
    io.number(logger.divisor);
    io.number(logger.wrapped);
    io.number(logger.mode);
    io.number(logger.selected);
    io.number(logger.settledNs);
    io.bytes(logger.ring, sizeof logger.ring);
    io.number(board.generated);
    io.bytes(config, BoardConfigBytes);
    io.bytes(memory, BoardMemoryBytes);
}

Board board;  // large: the logger's ring

}  // namespace

size_t boardImageBytes() {
    Sizer sizer;
    // The null pointers only settle the template's type; the sizer never follows them.
    fields(sizer, board, static_cast<const uint8_t*>(nullptr),
           static_cast<const uint8_t*>(nullptr));
    return sizer.size;
}

std::string boardImageFault(const std::string& image) {
    // The size is checked first, so the reads of the mark and the version below stay inside the
    // image.
    if (image.size() != boardImageBytes())
        return "not an emulated board's file: " + std::to_string(image.size()) +
               " bytes instead of " + std::to_string(boardImageBytes());
    if (std::memcmp(image.data(), Mark, sizeof Mark) != 0)
        return "not an emulated board's file: it does not begin with EMUBOARD";
    Reader reader{image, sizeof Mark};
    uint32_t version = 0;
    reader.number(version);
    if (version != Version)
        return "an emulated board's file of format " + std::to_string(version) +
               ", which this library does not read (it reads format " + std::to_string(Version) +
               ")";
    return {};
}

void boardImageResumeClock(const std::string& image) {
    // Starts at 8 + 4 = 12, so boardNs and calendarNs must stay the first two fields after the
    // header.
    Reader reader{image, sizeof Mark + sizeof Version};  // the clock follows the header
    BoardClockReading clock{};
    reader.number(clock.boardNs);
    reader.number(clock.calendarNs);
    boardClockResume(clock);
}

void boardImageResume(const std::string& image, uint8_t* config, uint8_t* memory) {
    Reader reader{image};
    // This fills board.clock too, but nothing here applies it: the clock is set on separately, by
    // boardImageResumeClock.
    fields(reader, board, config, memory);
    rxLoggerResume(board.logger);
    serialGeneratorResume(board.generated);
}

std::string boardImageMake(const uint8_t* config, const uint8_t* memory) {
    std::memcpy(board.header.mark, Mark, sizeof Mark);
    board.header.version = Version;
    board.clock = boardClockRead();
    // The logger is saved at the very board time stored in the image, so both agree when the board
    // is resumed.
    rxLoggerSave(board.logger, board.clock.boardNs);
    board.generated = serialGeneratorPosition();
    Writer writer;
    fields(writer, board, config, memory);
    return writer.image;
}
