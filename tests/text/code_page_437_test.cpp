#include "toolkit/text/code_page_437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

char32_t decodeUtf8(const std::string& text) {
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    if (text.size() == 1) return byte(0);
    if (text.size() == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

// No glyph may carry a control byte to the terminal, and no two bytes share a glyph
// (byte 0 is drawn as the blank of byte 32).
TEST(Cp437, EveryByteHasItsOwnPrintableGlyph) {
    std::set<std::string> seen;
    for (int byte = 0; byte < 256; ++byte) {
        const std::string& glyph = cp437Glyph(static_cast<uint8_t>(byte));
        ASSERT_FALSE(glyph.empty());
        char32_t codePoint = decodeUtf8(glyph);
        EXPECT_TRUE(codePoint >= 0x20 && !(codePoint >= 0x7F && codePoint < 0xA0)) << byte;
        if (byte != 0) {
            EXPECT_TRUE(seen.insert(glyph).second) << byte;
        }
    }
    EXPECT_EQ(cp437Glyph(0), " ");
}

TEST(Cp437, KnownGlyphs) {
    struct {
        uint8_t byte;
        const char* glyph;
    } const cases[] = {{'A', "A"},      {1, "\u263A"},   {3, "\u2665"},   {24, "\u2191"},
                       {127, "\u2302"}, {130, "\u00E9"}, {176, "\u2591"}, {179, "\u2502"},
                       {201, "\u2554"}, {205, "\u2550"}, {219, "\u2588"}, {225, "\u00DF"},
                       {227, "\u03C0"}, {254, "\u25A0"}, {255, "\u00A0"}};
    for (const auto& c : cases)
        EXPECT_EQ(cp437Glyph(c.byte), c.glyph) << int{c.byte};
}

TEST(Cp437, ReverseMapFindsTheByteOfEveryGlyph) {
    for (int byte = 1; byte < 256; ++byte)
        EXPECT_EQ(cp437Byte(decodeUtf8(cp437Glyph(static_cast<uint8_t>(byte)))), byte);
    EXPECT_EQ(cp437Byte(U'\u20AC'), -1);  // the euro sign is not in the code page
    EXPECT_EQ(cp437Byte(0), -1);
}

}  // namespace
