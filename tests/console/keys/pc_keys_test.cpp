#include "toolkit/console/keys/pc_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "toolkit/console/keys/key_decoder.h"

namespace {

int decodeOne(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<int> keys;
    keyDecoderFeed(decoder, bytes, 0);
    keyDecoderTake(decoder, 1000, keys);
    return keys.size() == 1 ? keys[0] : PcNoKey;
}

// A key code names one key: two rows sharing a code (a slip of the hand in the table)
// would make a screen take one key for another.
TEST(PcKeys, EachNameAndKeyCodeBelongsToOneKey) {
    std::map<std::string, int> names;
    std::map<int, std::string> owners;
    for (const PcKey& key : PcKeys) {
        EXPECT_EQ(names[std::string(key.name)]++, 0) << key.name;
        for (int code : {key.plain, key.shift, key.ctrl, key.alt}) {
            auto [owner, added] = owners.emplace(code, std::string(key.name));
            EXPECT_TRUE(added || owner->second == key.name)
                << key.name << " and " << owner->second << " share " << code;
        }
    }
}

// The decoder finds every row's key in each way terminals send it, with each modifier:
// no row's terminal form is shadowed by another row's.
TEST(PcKeys, TheDecoderGivesEachRowsCodesForItsSequences) {
    const std::pair<std::string, int PcKey::*> modifiers[] = {
        {"2", &PcKey::shift}, {"5", &PcKey::ctrl}, {"3", &PcKey::alt}};
    for (const PcKey& key : PcKeys) {
        if (key.final != 0) {
            EXPECT_EQ(decodeOne(std::string("\x1b[") + key.final), key.plain) << key.name;
            EXPECT_EQ(decodeOne(std::string("\x1bO") + key.final), key.plain) << key.name;
            for (const auto& [parameter, code] : modifiers)
                EXPECT_EQ(decodeOne("\x1b[1;" + parameter + key.final), key.*code) << key.name;
        }
        for (int number : {key.tilde, key.otherTilde}) {
            if (number == 0) continue;
            const std::string start = "\x1b[" + std::to_string(number);
            EXPECT_EQ(decodeOne(start + "~"), key.plain) << key.name;
            for (const auto& [parameter, code] : modifiers)
                EXPECT_EQ(decodeOne(start + ";" + parameter + "~"), key.*code) << key.name;
        }
        if (key.linuxFinal != 0) {
            EXPECT_EQ(decodeOne(std::string("\x1b[[") + key.linuxFinal), key.plain) << key.name;
        }
    }
}

}  // namespace
