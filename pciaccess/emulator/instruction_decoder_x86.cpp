// x86, 64-bit and 32-bit code: movzx / movsx r16-64 <- m8 (0F B6, 0F BE), mov r8 <- m8 (8A),
// mov m8 <- r8 (88) and mov m8 <- imm8 (C6 /0), with an operand-size prefix, null segment
// prefixes and (64-bit code) REX, any ModRM memory form: base, SIB with index and scale, 8- and
// 32-bit displacements, RIP-relative in 64-bit code and an absolute address in 32-bit code.
// 32-bit code has the same encodings without REX (40h-4Fh are inc and dec there), so one
// decoder serves both modes.
#include "pciaccess/emulator/instruction_decoder.h"

#include <cstring>

namespace {

enum Form : uint8_t { Load8, ZeroExtend16, ZeroExtend32, SignExtend16, SignExtend32, SignExtend64 };

constexpr int MaxInstructionLength = 15;

struct Prefixes {
    int length = 0;
    bool operandSize = false;
    bool unusual = false;  // a segment base, 32-bit addressing, lock or a repeat
    uint8_t rex = 0;
};

const uint8_t* codeAt(const RegisterFile& registers) {
    return reinterpret_cast<const uint8_t*>(registers.instructionPointer);
}

Prefixes readPrefixes(const uint8_t* code, CodeMode mode) {
    Prefixes prefixes;
    for (; prefixes.length < MaxInstructionLength - 1; ++prefixes.length) {
        uint8_t byte = code[prefixes.length];
        if (byte == 0x66) {
            prefixes.operandSize = true;
        } else if (byte == 0x2E || byte == 0x36 || byte == 0x3E || byte == 0x26) {
            continue;  // segments without a base (64-bit code; flat in 32-bit Windows)
        } else if (byte == 0x64 || byte == 0x65 || byte == 0x67 || byte == 0xF0 || byte == 0xF2 ||
                   byte == 0xF3) {
            prefixes.unusual = true;
        } else {
            break;
        }
    }
    if (mode == CodeMode::Bits64 && (code[prefixes.length] & 0xF0) == 0x40)
        prefixes.rex = code[prefixes.length++];
    return prefixes;
}

bool rexBit(const Prefixes& prefixes, int bit) {
    return (prefixes.rex >> bit) & 1;
}

// Decodes the ModRM memory operand at code[at]; returns the position after it and its
// displacement, with the address so far (a RIP-relative one still lacks the instruction's end).
// Without base and index, 64-bit code addresses relative to RIP, 32-bit code absolutely.
int decodeMemoryOperand(const RegisterFile& registers, const uint8_t* code, int at,
                        const Prefixes& prefixes, uint64_t& address, bool& ripRelative) {
    uint8_t modrm = code[at++];
    int mod = modrm >> 6;
    int rm = modrm & 7;
    address = 0;
    ripRelative = false;
    int displacementBytes = mod == 1 ? 1 : mod == 2 ? 4 : 0;
    if (rm == 4) {
        uint8_t sib = code[at++];
        int index = ((sib >> 3) & 7) | rexBit(prefixes, 1) << 3;
        int base = (sib & 7) | rexBit(prefixes, 0) << 3;
        if (index != 4) address += registers.general[index] << (sib >> 6);
        if ((sib & 7) == 5 && mod == 0)
            displacementBytes = 4;
        else
            address += registers.general[base];
    } else if (rm == 5 && mod == 0) {
        ripRelative = registers.mode == CodeMode::Bits64;
        displacementBytes = 4;
    } else {
        address += registers.general[rm | rexBit(prefixes, 0) << 3];
    }
    if (displacementBytes == 1) address += static_cast<uint64_t>(static_cast<int8_t>(code[at]));
    if (displacementBytes == 4) {
        int32_t displacement;
        std::memcpy(&displacement, code + at, 4);
        address += static_cast<uint64_t>(static_cast<int64_t>(displacement));
    }
    return at + displacementBytes;
}

// Where a byte register lives: its 64-bit register and the bit of its lowest bit.
struct ByteRegister {
    int number;
    int shift;
};

// The byte register of a decoded access: without REX, numbers 4-7 are AH, CH, DH and BH.
ByteRegister byteRegister(const ByteAccess& access) {
    bool highByte = access.reg >= 16;
    return {highByte ? access.reg - 16 - 4 : access.reg, highByte ? 8 : 0};
}

void advance(RegisterFile& registers, const ByteAccess& access) {
    registers.instructionPointer += access.length;
}

bool decodeOpcode(const uint8_t* code, int& at, const Prefixes& prefixes, ByteAccess& access) {
    uint8_t opcode = code[at++];
    bool rexW = rexBit(prefixes, 3);
    if (opcode == 0x0F) {
        uint8_t second = code[at++];
        if (second != 0xB6 && second != 0xBE) return false;
        bool sign = second == 0xBE;
        access.form = rexW                   ? (sign ? SignExtend64 : ZeroExtend32)
                      : prefixes.operandSize ? (sign ? SignExtend16 : ZeroExtend16)
                                             : (sign ? SignExtend32 : ZeroExtend32);
        access.store = false;
        return true;
    }
    if (opcode == 0x8A || opcode == 0x88) {
        access.form = Load8;
        access.store = opcode == 0x88;
        return true;
    }
    if (opcode == 0xC6 && ((code[at] >> 3) & 7) == 0) {
        access.store = true;
        access.reg = 0xFF;
        return true;
    }
    return false;
}

}  // namespace

bool decodeByteAccess(const RegisterFile& registers, ByteAccess& access) {
    const uint8_t* code = codeAt(registers);
    Prefixes prefixes = readPrefixes(code, registers.mode);
    if (prefixes.unusual) return false;
    int at = prefixes.length;
    access = {};
    if (!decodeOpcode(code, at, prefixes, access)) return false;
    uint8_t modrm = code[at];
    if ((modrm >> 6) == 3) return false;
    if (access.reg != 0xFF) {
        int number = ((modrm >> 3) & 7) | rexBit(prefixes, 2) << 3;
        bool legacyHigh = access.form == Load8 && prefixes.rex == 0 && number >= 4;
        access.reg = static_cast<uint8_t>(legacyHigh ? number + 16 : number);
    }
    uint64_t address = 0;
    bool ripRelative = false;
    at = decodeMemoryOperand(registers, code, at, prefixes, address, ripRelative);
    if (access.reg == 0xFF) access.immediate = code[at++];
    access.length = static_cast<uint8_t>(at);
    if (ripRelative) address += registers.instructionPointer + static_cast<uint64_t>(at);
    // 32-bit code computes its addresses modulo 2^32: a negative displacement wraps.
    if (registers.mode == CodeMode::Bits32) address &= 0xFFFFFFFFu;
    // A place in this process: a 32-bit program's addresses are 32 bits wide.
    access.address = static_cast<uintptr_t>(address);
    return true;
}

void completeLoad(RegisterFile& registers, const ByteAccess& access, uint8_t value) {
    uint64_t* target = access.form == Load8 ? nullptr : &registers.general[access.reg];
    switch (access.form) {
        case Load8: {
            ByteRegister byte = byteRegister(access);
            uint64_t& slot = registers.general[byte.number];
            slot = (slot & ~(0xFFull << byte.shift)) | static_cast<uint64_t>(value) << byte.shift;
            break;
        }
        case ZeroExtend16:
            *target = (*target & ~0xFFFFull) | value;
            break;
        case ZeroExtend32:
            *target = value;
            break;
        case SignExtend16:
            *target = (*target & ~0xFFFFull) | static_cast<uint16_t>(static_cast<int8_t>(value));
            break;
        case SignExtend32:
            *target = static_cast<uint32_t>(static_cast<int8_t>(value));
            break;
        case SignExtend64:
            *target = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(value)));
            break;
    }
    advance(registers, access);
}

uint8_t storedValue(const RegisterFile& registers, const ByteAccess& access) {
    if (access.reg == 0xFF) return access.immediate;
    ByteRegister source = byteRegister(access);
    return static_cast<uint8_t>(registers.general[source.number] >> source.shift);
}

void completeStore(RegisterFile& registers, const ByteAccess& access) {
    advance(registers, access);
}

bool instructionReadsFirst(const RegisterFile& registers) {
    const uint8_t* code = codeAt(registers);
    Prefixes prefixes = readPrefixes(code, registers.mode);
    int at = prefixes.length;
    uint8_t opcode = code[at++];
    int group = (code[at] >> 3) & 7;  // the ModRM reg field, for the opcode groups
    if (opcode == 0x0F) {
        uint8_t second = code[at];  // cmpxchg, xadd, bts, btr, btc
        return second == 0xB0 || second == 0xB1 || second == 0xC0 || second == 0xC1 ||
               second == 0xAB || second == 0xB3 || second == 0xBB || second == 0xBA;
    }
    if (opcode < 0x40) return (opcode & 7) <= 1;  // add, or, adc, sbb, and, sub, xor to memory
    switch (opcode) {
        case 0x80:
        case 0x81:
        case 0x83:  // the same operations with an immediate
        case 0x86:
        case 0x87:  // xchg
        case 0xC0:
        case 0xC1:
        case 0xD0:
        case 0xD1:
        case 0xD2:
        case 0xD3:  // shifts and rotates
            return true;
        case 0xF6:
        case 0xF7:
            return group == 2 || group == 3;  // not, neg
        case 0xFE:
        case 0xFF:
            return group == 0 || group == 1;  // inc, dec
        default:
            return false;
    }
}
