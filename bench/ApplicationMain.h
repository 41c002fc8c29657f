#pragma once
// The main of a benchmark that needs an application object: the state's save timers and its
// history-write queue run on Qt's event machinery. Include it in place of BENCHMARK_MAIN().
#include <QCoreApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
