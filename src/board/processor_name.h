// The processor a post groups under: the name the program read from the
// processor, made one spelling per model, or for a post without one (the
// pasted form, an older program) its CPU text without the measured clock.
#pragma once

#include <string>
#include <string_view>

namespace k5::board {

// "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz" gives "Intel Core i7-8700": marks
// of trade, "CPU"/"Processor" words, core counts before "Processor" and the
// rated clock dropped, blanks collapsed. UTF-8 in, UTF-8 out.
std::string NormalizedProcessorName(std::string_view name);

// "GenuineIntel(A/0/6:2.5999GHz)" gives "GenuineIntel(A/0/6)": the clock of
// one run is no part of the processor.
std::string CpuTextWithoutClock(std::string_view cpu);

// The group key: the normalised name, or when that is empty the CPU text
// without its clock.
std::string ProcessorGroup(std::string_view name, std::string_view cpu);

inline constexpr size_t kMaxProcessorName = 200;  // characters of the name a post may send

}  // namespace k5::board
