#include "platform/folder_lock.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace k5 {
namespace {

// The lock belongs to one holder at a time and goes with it; another folder
// is not affected. (Two real programs: tests/scripts/two_programs.sh.)
TEST(FolderLock, OneHolderAtATime) {
  test::TempDir folder;
  test::TempDir other;
  {
    FolderLock first;
    ASSERT_EQ(first.Take(folder.path().string()), FolderLock::Result::taken);
    FolderLock second;
    EXPECT_EQ(second.Take(folder.path().string()), FolderLock::Result::held_elsewhere);
    FolderLock elsewhere;
    EXPECT_EQ(elsewhere.Take(other.path().string()), FolderLock::Result::taken);
  }
  FolderLock later;  // nothing stale is left behind
  EXPECT_EQ(later.Take(folder.path().string()), FolderLock::Result::taken);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            0);
  FolderLock missing;
  EXPECT_EQ(missing.Take((folder.path() / "gone").string()), FolderLock::Result::unsupported);
}

}  // namespace
}  // namespace k5
