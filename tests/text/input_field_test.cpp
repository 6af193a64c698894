/*
 * Checks how FirstInputField cuts one field off an input line: where it starts, what ends it and
 * how long it may get.
 */
#include "toolkit/text/input_field.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FieldCase {
    const char* line;
    const char* field;
};

class FirstFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FirstFieldTest, CutsTheFirstField) {
    EXPECT_EQ(FirstInputField(GetParam().line), GetParam().field);
}

// A quote counts only at the start of the field: ab "c" d keeps its quotes and its trailing blank,
// while an opening quote that is never closed takes the rest, comma included.
INSTANTIATE_TEST_SUITE_P(Lines, FirstFieldTest,
                         ::testing::Values(FieldCase{"", ""}, FieldCase{"   ", ""},
                                           FieldCase{"123,456", "123"},
                                           FieldCase{"  \t\"a, b\" rest", "a, b"},
                                           FieldCase{" \"open, end", "open, end"},
                                           FieldCase{"ab \"c\" d ", "ab \"c\" d "},
                                           FieldCase{",x", ""},
                                           FieldCase{"9600 baud", "9600 baud"}));

TEST(FirstFieldLimit, TakesAtMost4096Bytes) {
    EXPECT_EQ(FirstInputField(std::string(5000, 'a')).size(), 4096u);
}

}  // namespace
