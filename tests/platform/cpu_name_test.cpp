/*
 * Checks how a processor's name is found, from CPUID registers by BrandString and from cpuinfo
 * text by CpuinfoModelName. No real processor is asked: Recorded turns a table of leaves into the
 * reader that BrandString calls, so each case fixes what the hardware would answer. In both
 * functions an empty string means that no usable name was found.
 */
#include "platform/cpu_name.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>

namespace k5 {
namespace {

struct Leaf {
  uint32_t eax, ebx, ecx, edx;
};
using CpuidTable = std::map<uint32_t, Leaf>;

// Registers as a processor returns them; leaves not in the table are missing.
CpuidReader Recorded(const CpuidTable& table) {
  // The table is captured by copy, so the reader stays valid after the caller's table is gone. A
  // missing leaf returns false and leaves regs untouched, which is how a processor without that
  // leaf is played.
  return [table](uint32_t leaf, uint32_t regs[4]) {
    auto it = table.find(leaf);
    if (it == table.end()) return false;
    regs[0] = it->second.eax;
    regs[1] = it->second.ebx;
    regs[2] = it->second.ecx;
    regs[3] = it->second.edx;
    return true;
  };
}

struct BrandCase {
  const char* what;
  CpuidTable table;
  const char* expected;
};

class BrandStringTest : public testing::TestWithParam<BrandCase> {};

TEST_P(BrandStringTest, ReadsTheRecordedLeaves) {
  EXPECT_EQ(BrandString(Recorded(GetParam().table)), GetParam().expected);
}

// EAX of leaf 0x80000000 gives the highest extended leaf, and the name needs all of 0x80000002 to
// 0x80000004. Answers of 0x80000001 and 0x0000000D are both too low, so the name is empty.
// Reaching 0x80000004 is not enough by itself: leaves that hold only zeros, or bytes that are not
// text, give an empty name too.
INSTANTIATE_TEST_SUITE_P(
    Tables, BrandStringTest,
    testing::Values(
        // Intel pads the front with blanks and ends early with NULs.
        BrandCase{"intel",
                  {{0x80000000, {0x80000008, 0, 0, 0}},
                   {0x80000002, {0x20202020, 0x49202020, 0x6C65746E, 0x20295228}},
                   {0x80000003, {0x65726F43, 0x294D5428, 0x2D376920, 0x30303738}},
                   {0x80000004, {0x55504320, 0x33204020, 0x4730322E, 0x00007A48}}},
                  "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz"},
        // AMD pads the end with blanks.
        BrandCase{"amd",
                  {{0x80000000, {0x80000020, 0x68747541, 0x444D4163, 0x69746E65}},
                   {0x80000002, {0x20444D41, 0x657A7952, 0x2037206E, 0x30303835}},
                   {0x80000003, {0x2D382058, 0x65726F43, 0x6F725020, 0x73736563}},
                   {0x80000004, {0x2020726F, 0x20202020, 0x20202020, 0x00202020}}},
                  "AMD Ryzen 7 5800X 8-Core Processor"},
        // An old processor whose extended range stops short of the brand leaves.
        BrandCase{"no brand leaves", {{0x80000000, {0x80000001, 0, 0, 0}}}, ""},
        // One without the extended range answers leaf 0x80000000 with a basic leaf's data.
        BrandCase{"no extended range", {{0x80000000, {0x0000000D, 0x756E6547, 0x6C65746E, 0x49656E69}}}, ""},
        BrandCase{"no instruction", {}, ""},
        BrandCase{"leaves left empty",
                  {{0x80000000, {0x80000004, 0, 0, 0}},
                   {0x80000002, {0, 0, 0, 0}},
                   {0x80000003, {0, 0, 0, 0}},
                   {0x80000004, {0, 0, 0, 0}}},
                  ""},
        BrandCase{"not text",
                  {{0x80000000, {0x80000004, 0, 0, 0}},
                   {0x80000002, {0x0A0D4141, 0, 0, 0}},
                   {0x80000003, {0, 0, 0, 0}},
                   {0x80000004, {0, 0, 0, 0}}},
                  ""}),
    [](const testing::TestParamInfo<BrandCase>& info) {
      // GoogleTest does not accept blanks in a test name, so "no brand leaves" becomes
      // no_brand_leaves. The names must also stay different from each other after this change.
      std::string name;
      for (char c : std::string(info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// Key case matters: "Processor" can supply a name, while "processor" holds only a number and is
// passed over. Since "model name" wins even when it comes after "Processor", the search can't stop
// at the first "Processor" line. A "model name" with only blanks is skipped in favour of the next
// one.
TEST(CpuinfoModelName, TakesTheFirstProcessorsName) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz\n"
       "\nprocessor\t: 1\nmodel name\t: Other\n",
       "Intel(R) Xeon(R) CPU E5-2680 v4 @ 2.40GHz"},
      {"Processor\t: ARMv7 Processor rev 4 (v7l)\nprocessor\t: 0\nBogoMIPS\t: 38.40\n", "ARMv7 Processor rev 4 (v7l)"},
      // A kernel that gives both: the model name wins.
      {"Processor\t: AArch64 Processor rev 4 (aarch64)\nmodel name\t: ARMv8 Processor\n", "ARMv8 Processor"},
      {"processor\t: 0\nBogoMIPS\t: 108.00\nCPU implementer\t: 0x41\n", ""},
      {"model name\t:   \nmodel name\t: Second\n", "Second"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CpuinfoModelName(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace k5
