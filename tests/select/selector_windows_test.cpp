// The selector's walks on Windows: "." goes to the drive's root, ".." to the parent, a letter
// on the path field to the root of that drive, a missing drive nowhere.
#include <gtest/gtest.h>

#include <string>

#include "tests/select/scratch_dir.h"
#include "toolkit/console/backends/headless_console.h"
#include "toolkit/console/key_names.h"
#include "toolkit/console/screen_helpers.h"
#include "toolkit/files/file_system.h"
#include "toolkit/select/selector.h"

namespace {

const std::string KeyF1{"\xFF\x3B"};  // a key the selector does not use: it returns at once

class WindowsSelectorTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        headlessOpen();
        ScreenHelperDefaults();
        selectorMemory = SelectorMemory{};
    }
    void press(std::initializer_list<std::string> keys) {
        for (const std::string& key : keys)
            headlessKey(key);
        std::string message, key;
        int clearFirst = 0;
        SelectDir("Choose a folder", "help", message, "TXT", 0, key, clearFirst);
    }
};

TEST_F(WindowsSelectorTest, EnterOnDotAndDotDotGoesToTheDrivesRootAndTheParent) {
    makeDir("work");
    makeDir("work\\logs");
    ASSERT_TRUE(ChangeDirectory("work\\logs"));
    press({KeyTab, KeyDown, KeyEnter, KeyF1});  // ".." is the second entry
    EXPECT_EQ(CurrentDirPath(), scratch + "\\work");
    press({KeyTab, KeyEnter, KeyF1});  // "."
    EXPECT_EQ(CurrentDirPath(), scratch.substr(0, 3));
    EXPECT_EQ(CurrentDirPath(), "C:\\");
}

TEST_F(WindowsSelectorTest, ALetterOnThePathFieldGoesToThatDrivesRoot) {
    press({"z", KeyF1});
    EXPECT_EQ(CurrentDirPath(), "Z:\\");
    EXPECT_EQ(headlessText(4, 8, 5), " Z:\\ ");
    press({"c", KeyF1});
    EXPECT_EQ(CurrentDirPath(), "C:\\");
}

TEST_F(WindowsSelectorTest, AMissingDriveLeavesTheDirectory) {
    press({"q", KeyF1});
    EXPECT_EQ(CurrentDirPath(), scratch);
}

}  // namespace
