/*
 * Writes characters straight into the caller's buffer, which must have room for them; no
 * terminating zero is added.
 */
#include "pciaccess/platform/signal_safe_text.h"

char* appendText(char* out, const char* text) {
    while (*text)
        *out++ = *text++;
    return out;
}

char* appendHex(char* out, uint64_t value, int minDigits) {
    int digits = 1;
    // Stopping at 16 keeps the shift below 64 bits. 1A3h gives three digits; with minDigits 4 it
    // becomes "01A3".
    while (digits < 16 && (value >> (4 * digits)) != 0)
        ++digits;
    if (digits < minDigits) digits = minDigits < 16 ? minDigits : 16;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        *out++ = "0123456789ABCDEF"[(value >> shift) & 0xF];
    return out;
}

char* appendDecimal(char* out, uint64_t value, int digits) {
    for (int place = digits - 1; place >= 0; --place) {
        out[place] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    return out + digits;
}
