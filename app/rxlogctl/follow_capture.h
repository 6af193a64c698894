#pragma once
// What a continuous capture makes of the logger's successive read-outs, free of the board and
// of the files: from each counter word and the 8192 bytes read out after it, the bytes that
// are new since the read-out before, the bytes the logger overwrote before they could be read,
// and which way the logger orders its read-out.
//
// The counter's bits 0-14 count received bytes modulo 32768; bit 15 says the 8192-byte ring
// has filled since the last reset. How a read-out orders the ring is the board's business;
// two orders are possible for a logger of this kind:
// - oldest first: the read-out starts at the oldest byte the ring holds (the emulated board);
// - ring order: the read-out is the ring from its first cell, the next byte being written at
//   the cell count modulo 8192.
// Until the ring has filled, both give the same bytes. Once it has, two read-outs with bytes
// between them tell the orders apart: the bytes both read-outs hold are equal under one
// order and not under the other. Until they have told, the bytes on which the orders differ
// are held back; when the data can never tell (a line of one repeated byte), oldest first
// stands. Data that fits neither order stops the capture: nothing past the last read-out that
// fitted is trusted.
#include <cstdint>
#include <string>

inline constexpr uint32_t FollowRingBytes = 8192;

enum class ReadOutOrder { Undecided, OldestFirst, RingOrder };

// What one read-out gave.
struct FollowStep {
    std::string bytes;     // to be written now, in the order received
    uint32_t lost = 0;     // bytes overwritten before they could be read, since the last read-out
    bool stopped = false;  // the read-out fits neither order: the capture ends here
};

// The names --readout gives the orders, and the order a name gives (Undecided for any other).
std::string ReadOutOrderName(ReadOutOrder order);
ReadOutOrder ReadOutOrderNamed(const std::string& name);

// Starts a capture; forced is Undecided to tell the order from the data, else the order the
// board is known to have.
void FollowStart(ReadOutOrder forced);
// Takes one read-out: the counter word read right after the copy, and the 8192 bytes.
FollowStep FollowReadOut(uint16_t countWord, const std::string& readOut);
// At the end of the capture, the bytes still held back, in the order that stands.
std::string FollowFinish();
// The order decided so far (Undecided while both still fit, and once neither does).
ReadOutOrder FollowOrder();
// Whether bytes are held back until the next read-out tells the orders apart: the sooner it
// comes, the fewer bytes arrive in between, and only a read-out with fewer than 8192 new
// bytes can tell.
bool FollowHoldsBack();
