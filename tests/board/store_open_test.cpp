#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "board/store/store.h"

namespace k5::board {
namespace {

// Boards started together on a file no board has opened yet: each switches it
// to write-ahead logging while the others do the same, and each must open it.
TEST(StoreOpen, BoardsStartedTogetherOnANewFileAllOpenIt) {
  constexpr int kRounds = 30, kBoards = 6;
  for (int round = 0; round < kRounds; ++round) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = dir.filePath("board.sqlite").toStdString();
    std::vector<std::string> errors(kBoards);
    std::vector<int64_t> counts(kBoards, -1);
    std::vector<std::thread> boards;
    for (int i = 0; i < kBoards; ++i)
      boards.emplace_back([&, i] {
        try {
          Store store(file);
          counts[i] = store.Count();
        } catch (const std::exception& e) {
          errors[i] = e.what();
        }
      });
    for (std::thread& t : boards) t.join();
    for (int i = 0; i < kBoards; ++i) {
      EXPECT_EQ(errors[i], "") << "round " << round << ", board " << i;
      EXPECT_EQ(counts[i], 0) << "round " << round << ", board " << i;
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace k5::board
