/*
 * Checks the order in which Pass V reads its images, the captions on the way and the
 * images-per-second figure at the end. The order test hands a Recorder to ReadOrder and FpsOrder
 * and compares its lists with ones built by Range and Pairs. The other tests run the pass or its
 * timing step on a FakeProgram, where PASS_START and the queued clock readings set the elapsed
 * time, and PassVRead goes before PassVFps.
 */
#include "passes/pass5_images.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "../support/fakes.h"
#include "passes/image_store.h"
#include "passes/passes.h"
#include "platform/cp932.h"

namespace k5 {
namespace {

using test::FakeProgram;
using test::TempDir;

struct CaptionAt {
  std::string caption;  // UTF-8
  size_t reads_before;
  bool operator==(const CaptionAt&) const = default;
};

// Both lists grow in call order, so reads.size() at the moment of a caption fixes its place: 98
// means after the 98th read and before the 99th.
struct Recorder {
  uint16_t c;
  std::vector<int> reads;
  std::vector<CaptionAt> captions;
  void Caption(ReadPhase phase, uint16_t counter) {
    captions.push_back({ToUtf8(ReadCaption(phase, counter, c)), reads.size()});
  }
  void Read(uint16_t image) { reads.push_back(image); }
};

std::vector<int> Range(int from, int down_to) {
  std::vector<int> v;
  for (int i = from; i >= down_to; --i) v.push_back(i);
  return v;
}

// Alternates from the top and the bottom: Pairs(8, 4) gives 8 1 7 2 6 3 5 4. Once count passes
// half of c the sides cross and images come up twice, as in Pairs(4, 3): 4 1 3 2 2 3.
std::vector<int> Pairs(int c, int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) {
    v.push_back(c - i);
    v.push_back(1 + i);
  }
  return v;
}

std::string Caption(const char* tag, int counter, int c) {
  return std::string("KAVRO5 - Pass Ⅴ : 図形読み込み") + tag + " (" + std::to_string(counter) + "/" +
         std::to_string(c) + ")";
}

// In each case [SEQ] runs from 3c/4 down to c/4, both rounded down, after c - 3c/4 + 2 pairs. For
// 358 that is 268 down to 89 after 92 pairs, which reach 267 and 92, so 267, 268 and 89 to 92 are
// read twice. A [RND] caption precedes a whole pair, so the one for 100 follows 98 reads, while
// the [SEQ] one for 200 follows 199.
TEST(PassVOrders, ReadAndFpsOrders) {
  struct Case {
    uint16_t c;
    std::vector<int> rnd, seq;
    std::vector<CaptionAt> captions;
    std::map<int, int> read_again;  // image: times read, for those read more than once
  } cases[] = {
      {4, {4, 1, 3, 2, 2, 3}, {3, 2, 1}, {}, {{1, 2}, {2, 3}, {3, 3}}},
      {5, {5, 1, 4, 2, 3, 3, 2, 4}, {3, 2, 1}, {}, {{1, 2}, {2, 3}, {3, 3}, {4, 2}}},
      {358,
       Pairs(358, 92),
       Range(268, 89),
       {{Caption("[RND]", 100, 358), 98}, {Caption("[SEQ]", 200, 358), 199}, {Caption("[SEQ]", 300, 358), 299}},
       {{89, 2}, {90, 2}, {91, 2}, {92, 2}, {267, 2}, {268, 2}}},
      {400,
       Pairs(400, 102),
       Range(300, 100),
       {{Caption("[RND]", 100, 400), 98},
        {Caption("[RND]", 200, 400), 198},
        {Caption("[SEQ]", 300, 400), 299},
        {Caption("[SEQ]", 400, 400), 399}},
       {{100, 2}, {101, 2}, {102, 2}, {299, 2}, {300, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.c);
    Recorder order{c.c, {}, {}};
    ReadOrder(c.c, order);
    std::vector<int> expected = c.rnd;
    expected.insert(expected.end(), c.seq.begin(), c.seq.end());
    EXPECT_EQ(order.reads, expected);
    EXPECT_EQ(order.captions, c.captions);

    // Every image from 1 to c is read; the ones where the ranges meet more than once.
    std::map<int, int> times;
    for (int image : order.reads) ++times[image];
    // With c different images, 1 the smallest and c the largest, there is no room for a gap, so
    // these three checks together prove that none is skipped.
    ASSERT_EQ(times.size(), c.c);
    EXPECT_EQ(times.begin()->first, 1);
    EXPECT_EQ(times.rbegin()->first, c.c);
    std::map<int, int> again;
    for (auto [image, n] : times)
      if (n > 1) again[image] = n;
    EXPECT_EQ(again, c.read_again);

    Recorder fps{c.c, {}, {}};
    FpsOrder(c.c, fps);
    EXPECT_EQ(fps.reads, Range(c.c, 1));
    ASSERT_EQ(fps.captions.size(), c.c / 100u);
    for (size_t i = 0; i < fps.captions.size(); ++i)
      EXPECT_EQ(fps.captions[i], (CaptionAt{Caption("[FPS]", 100 * (i + 1), c.c), 100 * (i + 1) - 1}));
  }
}

TEST(PassV, ImagesPerSecondFromTheShownSeconds) {
  struct Case {
    long double start, end;
    uint16_t shown;
    const char* fps;
  } cases[] = {
      {DayFraction(12, 0, 0, 0), DayFraction(12, 0, 12, 345), 400, "32.41"},  // 400 / 12.34
      {DayFraction(12, 0, 0, 0), DayFraction(12, 0, 0, 5), 400, "0.00"},      // shown as 0 seconds
      {DayFraction(23, 59, 59, 0), DayFraction(0, 0, 9, 0), 358, "35.80"},    // past midnight: 10.00 shown
      {DayFraction(12, 0, 0, 0), DayFraction(12, 0, 3, 0), 0, "0.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fps);
    FakeProgram f;
    f.main.texts = {{Control::TIME1, "1.00"}, {Control::TIME2, "2.00"}, {Control::TIME3, "3.00"},
                    {Control::TIME4, "4.00"}, {Control::TIME5, "5.25"},  {Control::TIMEALL, "old"}};
    f.program.state.PASS_START = c.start;
    // The step takes two clock readings, first PASS_END and then the new PASS_START; the 1 ms
    // between them lets the checks below tell which went where.
    const long double restart = c.end + DayFraction(0, 0, 0, 1);
    f.time.queued = {c.end, restart};
    ImagesPerSecondStep(f.program, c.shown);
    EXPECT_EQ(f.main.Text(Control::FPS), c.fps);
    // Added up from the five read-outs, 1 + 2 + 3 + 4 + 5.25, without the [FPS] seconds.
    EXPECT_EQ(f.main.Text(Control::TIMEALL), "15.25");
    EXPECT_EQ(f.main.repaints, 1);
    EXPECT_EQ(f.program.state.PASS_END, c.end);
    EXPECT_EQ(f.program.state.PASS_START, restart);
  }
}

// On real work images: [RND] and [SEQ] load without drawing, [FPS] shows every
// image, the picture ends on image 1, and every read counts its bytes.
TEST(PassV, ReadsRealWorkImages) {
  TempDir folder;
  FakeProgram f;
  const uint16_t c = 8;
  auto colour = [](int image) { return static_cast<uint32_t>(0x010203 * image); };
  for (int i = 1; i <= c; ++i) {
    f.canvas().Fill(0, 0, kClientWidth, kClientHeight, colour(i));
    CAPTURE_IMAGE(f.program);
  }
  ASSERT_EQ(f.program.state.IMAGE_COUNT, c);
  f.canvas().Fill(0, 0, kClientWidth, kClientHeight, 0);
  f.program.stats.bytes_read = 0;
  const int copies_before = f.canvas().copies_from;

  PassVRead(f.program);
  // [RND] 8 1 7 2 6 3 5 4, [SEQ] 6 5 4 3 2: thirteen loads, nothing drawn.
  EXPECT_EQ(f.program.stats.bytes_read, 13u * 874854);
  EXPECT_EQ(f.canvas().copies_from, copies_before);
  EXPECT_EQ(f.canvas().pixels[0], 0u);

  f.program.state.PASS_START = DayFraction(12, 0, 0, 0);  // the driver's timing step
  f.time.queued = {DayFraction(12, 0, 2, 0)};
  PassVFps(f.program);
  EXPECT_EQ(f.program.stats.bytes_read, 21u * 874854);
  EXPECT_EQ(f.canvas().copies_from, copies_before + c);
  for (size_t at : {size_t{0}, f.canvas().pixels.size() - 1}) EXPECT_EQ(f.canvas().pixels[at], colour(1));
  EXPECT_EQ(f.main.Text(Control::FPS), "4.00");  // 8 images in 2.00 seconds
}

TEST(PassV, FpsPhaseSecondsEndBeforeTheReadoutsAreRepainted) {
  using Clock = std::chrono::steady_clock;
  struct NotingRepaint : test::FakeMainView {
    Clock::time_point at{};
    void RepaintNow() override {
      if (at == Clock::time_point{}) at = Clock::now();
    }
  };
  FakeProgram f;
  NotingRepaint main;
  f.program.main = &main;
  f.time.queued = {DayFraction(12, 0, 1, 0), DayFraction(12, 0, 1, 1)};
  f.program.state.PASS_START = DayFraction(12, 0, 0, 0);
  f.program.stats.mark = Clock::now() - std::chrono::seconds(1);  // the phase began a second ago
  ImagesPerSecondStep(f.program, 400);
  ASSERT_NE(main.at, Clock::time_point{});
  EXPECT_GE(f.program.stats.seconds[5], 1.0);
  // Seconds that ran on into the first repaint would break this upper bound. It is measured from
  // stats.mark after the step, so it holds only if the step leaves the mark where it was.
  EXPECT_LE(f.program.stats.seconds[5], std::chrono::duration<double>(main.at - f.program.stats.mark).count());
}

TEST(PassV, FewerThanFourImagesReadNothing) {
  for (uint16_t c : {0, 1, 3}) {
    SCOPED_TRACE(c);
    TempDir folder;  // empty: any read would fail
    FakeProgram f;
    f.program.state.IMAGE_COUNT = c;
    // A stale figure, so that the 0.00 expected below has to be written by the calls under test.
    f.main.texts[Control::FPS] = "99.00";
    f.time.queued = {DayFraction(12, 0, 0, 0), DayFraction(12, 0, 5, 0)};
    PassVRead(f.program);
    PassVFps(f.program);
    const std::string said = "KAVRO5 - Pass Ⅴ : 図形読み込みなし (画像 " + std::to_string(c) + " 枚、4 枚以上必要)";
    ASSERT_EQ(f.test.captions.size(), 2u);
    EXPECT_EQ(ToUtf8(f.test.captions[0]), said);
    EXPECT_EQ(ToUtf8(f.test.captions[1]), said);
    EXPECT_EQ(f.main.Text(Control::FPS), "0.00");
    EXPECT_EQ(f.canvas().copies_from, 0);
  }
}

}  // namespace
}  // namespace k5
