// Entry of a benchmark that draws: a QApplication on the offscreen platform
// with the program's font substitutions, then Google Benchmark.
#pragma once

#include <benchmark/benchmark.h>

#include <QApplication>

#include "qt/app_setup.h"

#define KAVRO5_QT_BENCHMARK_MAIN()                                                     \
  int main(int argc, char** argv) {                                                   \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication app(argc, argv);                                                     \
    k5::SetUpApplication(app);                                                        \
    benchmark::Initialize(&argc, argv);                                               \
    benchmark::RunSpecifiedBenchmarks();                                              \
    benchmark::Shutdown();                                                            \
    return 0;                                                                         \
  }
