// x86-64: movzx / movsx r16-64 <- m8 (0F B6, 0F BE), mov r8 <- m8 (8A), mov m8 <- r8 (88) and
// mov m8 <- imm8 (C6 /0), with an operand-size prefix, null segment prefixes and REX, any
// ModRM memory form: base, SIB with index and scale, 8- and 32-bit displacements, RIP-relative.
#include "pciaccess/instruction_decoder.h"

#include <cstring>

namespace {

enum Form : uint8_t { Load8, ZeroExtend16, ZeroExtend32, SignExtend16, SignExtend32, SignExtend64 };

constexpr uint64_t PageFaultTrap = 14;
constexpr uint64_t WriteFaultBit = 2;
constexpr uint64_t TrapFlag = 0x100;
constexpr int MaxInstructionLength = 15;

// Register numbers as the instruction encodes them, to their slots in the signal context.
constexpr int GregOf[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                            REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};

struct Prefixes {
    int length = 0;
    bool operandSize = false;
    bool unusual = false;  // a segment base, 32-bit addressing, lock or a repeat
    uint8_t rex = 0;
};

const uint8_t* codeAt(const ucontext_t& context) {
    return reinterpret_cast<const uint8_t*>(context.uc_mcontext.gregs[REG_RIP]);
}

uint64_t reg64(const ucontext_t& context, int number) {
    return static_cast<uint64_t>(context.uc_mcontext.gregs[GregOf[number]]);
}

void setReg64(ucontext_t& context, int number, uint64_t value) {
    context.uc_mcontext.gregs[GregOf[number]] = static_cast<greg_t>(value);
}

Prefixes readPrefixes(const uint8_t* code) {
    Prefixes prefixes;
    for (; prefixes.length < MaxInstructionLength - 1; ++prefixes.length) {
        uint8_t byte = code[prefixes.length];
        if (byte == 0x66) {
            prefixes.operandSize = true;
        } else if (byte == 0x2E || byte == 0x36 || byte == 0x3E || byte == 0x26) {
            continue;  // segments without a base in 64-bit mode
        } else if (byte == 0x64 || byte == 0x65 || byte == 0x67 || byte == 0xF0 || byte == 0xF2 ||
                   byte == 0xF3) {
            prefixes.unusual = true;
        } else {
            break;
        }
    }
    if ((code[prefixes.length] & 0xF0) == 0x40) prefixes.rex = code[prefixes.length++];
    return prefixes;
}

bool rexBit(const Prefixes& prefixes, int bit) {
    return (prefixes.rex >> bit) & 1;
}

// Decodes the ModRM memory operand at code[at]; returns the position after it and its
// displacement, with the address so far (a RIP-relative one still lacks the instruction's end).
int decodeMemoryOperand(const ucontext_t& context, const uint8_t* code, int at,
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
        if (index != 4) address += reg64(context, index) << (sib >> 6);
        if ((sib & 7) == 5 && mod == 0)
            displacementBytes = 4;
        else
            address += reg64(context, base);
    } else if (rm == 5 && mod == 0) {
        ripRelative = true;
        displacementBytes = 4;
    } else {
        address += reg64(context, rm | rexBit(prefixes, 0) << 3);
    }
    if (displacementBytes == 1) address += static_cast<uint64_t>(static_cast<int8_t>(code[at]));
    if (displacementBytes == 4) {
        int32_t displacement;
        std::memcpy(&displacement, code + at, 4);
        address += static_cast<uint64_t>(static_cast<int64_t>(displacement));
    }
    return at + displacementBytes;
}

// Where a byte register lives: its 64-bit slot in the context and the bit of its lowest bit.
struct ByteRegister {
    uint64_t* slot;
    int shift;
};

// The byte register of a decoded access: without REX, numbers 4-7 are AH, CH, DH and BH.
ByteRegister byteRegister(ucontext_t& context, const ByteAccess& access) {
    bool highByte = access.reg >= 16;
    int number = highByte ? access.reg - 16 - 4 : access.reg;
    return {reinterpret_cast<uint64_t*>(&context.uc_mcontext.gregs[GregOf[number]]),
            highByte ? 8 : 0};
}

void advance(ucontext_t& context, const ByteAccess& access) {
    context.uc_mcontext.gregs[REG_RIP] += access.length;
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

bool decodeByteAccess(const ucontext_t& context, ByteAccess& access) {
    const uint8_t* code = codeAt(context);
    Prefixes prefixes = readPrefixes(code);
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
    at = decodeMemoryOperand(context, code, at, prefixes, address, ripRelative);
    if (access.reg == 0xFF) access.immediate = code[at++];
    access.length = static_cast<uint8_t>(at);
    if (ripRelative) address += static_cast<uint64_t>(context.uc_mcontext.gregs[REG_RIP]) + at;
    access.address = address;
    return true;
}

void completeLoad(ucontext_t& context, const ByteAccess& access, uint8_t value) {
    int number = access.reg;
    uint64_t old = number < 16 ? reg64(context, number) : 0;
    switch (access.form) {
        case Load8: {
            ByteRegister target = byteRegister(context, access);
            *target.slot = (*target.slot & ~(0xFFull << target.shift)) |
                           static_cast<uint64_t>(value) << target.shift;
            break;
        }
        case ZeroExtend16:
            setReg64(context, number, (old & ~0xFFFFull) | value);
            break;
        case ZeroExtend32:
            setReg64(context, number, value);
            break;
        case SignExtend16:
            setReg64(context, number,
                     (old & ~0xFFFFull) | static_cast<uint16_t>(static_cast<int8_t>(value)));
            break;
        case SignExtend32:
            setReg64(context, number, static_cast<uint32_t>(static_cast<int8_t>(value)));
            break;
        case SignExtend64:
            setReg64(context, number,
                     static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(value))));
            break;
    }
    advance(context, access);
}

uint8_t storedValue(const ucontext_t& context, const ByteAccess& access) {
    if (access.reg == 0xFF) return access.immediate;
    auto& writable = const_cast<ucontext_t&>(context);  // only read through the slot
    ByteRegister source = byteRegister(writable, access);
    return static_cast<uint8_t>(*source.slot >> source.shift);
}

void completeStore(ucontext_t& context, const ByteAccess& access) {
    advance(context, access);
}

bool faultWasWrite(const ucontext_t& context) {
    const greg_t* gregs = context.uc_mcontext.gregs;
    return static_cast<uint64_t>(gregs[REG_TRAPNO]) == PageFaultTrap &&
           (static_cast<uint64_t>(gregs[REG_ERR]) & WriteFaultBit) != 0;
}

bool instructionReadsFirst(const ucontext_t& context) {
    const uint8_t* code = codeAt(context);
    Prefixes prefixes = readPrefixes(code);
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

void setSingleStep(ucontext_t& context, bool on) {
    greg_t& flags = context.uc_mcontext.gregs[REG_EFL];
    flags = on ? (flags | static_cast<greg_t>(TrapFlag)) : (flags & ~static_cast<greg_t>(TrapFlag));
}
