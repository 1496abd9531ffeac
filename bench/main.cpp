// The benchmarks' entry. "--boot-child ..." is one boot in a fresh process,
// started by BM_BootWarmCacheFreshProcess (see BootBench.cpp).
#include <benchmark/benchmark.h>

#include <cstring>

int RunBootChild(int argc, char** argv);

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--boot-child") == 0) {
        return RunBootChild(argc - 2, argv + 2);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
