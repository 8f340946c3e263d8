// Runs the benchmarks and, when the many-fruit rigs ran, prints their table: our frame beside
// bare Bullet at each N, the ratios of this run (medians over --benchmark_repetitions), and the
// growth exponent from 100 to 1000. With the blade on, our frame is set beside both the bare
// world without the blade and the bare world doing the blade's own rays and cuts.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Keeps the per-iteration real times (µs) of every run by name, then reports as usual.
class TableReporter : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, std::vector<double>> micros;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0)
                micros[r.run_name.function_name + "/" + r.run_name.args].push_back(
                    r.GetAdjustedRealTime() *
                    benchmark::GetTimeUnitMultiplier(benchmark::kMicrosecond) /
                    benchmark::GetTimeUnitMultiplier(r.time_unit));
        ConsoleReporter::ReportRuns(runs);
    }
    // The median of the repetitions.
    double get(const std::string& name) const {
        auto it = micros.find(name);
        if (it == micros.end() || it->second.empty()) return NAN;
        std::vector<double> v = it->second;
        std::sort(v.begin(), v.end());
        const size_t m = v.size() / 2;
        return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2.0;
    }
};

void printTable(const TableReporter& r) {
    const int sizes[] = {30, 100, 300, 1000};
    bool any = false;
    for (int n : sizes)
        any = any || !std::isnan(r.get("BM_BareBullet/n:" + std::to_string(n) + "/blade:0"));
    if (!any) return;
    std::printf("\n| fruit in flight | bare Bullet | our frame, no blade | ratio | our frame, "
                "blade sweeping | ratio to bare | bare Bullet, same rays and cuts | ratio to it "
                "|\n|---|---|---|---|---|---|---|---|\n");
    for (int n : sizes) {
        const std::string s = std::to_string(n);
        const double bare = r.get("BM_BareBullet/n:" + s + "/blade:0");
        const double bareBlade = r.get("BM_BareBullet/n:" + s + "/blade:1");
        const double off = r.get("BM_ManyFruit/n:" + s + "/blade:0");
        const double on = r.get("BM_ManyFruit/n:" + s + "/blade:1");
        std::printf("| %d | %.1f µs | %.1f µs | %.2f× | %.1f µs | %.2f× | %.1f µs | %.2f× |\n", n,
                    bare, off, off / bare, on, on / bare, bareBlade, on / bareBlade);
    }
    auto exponent = [&](const std::string& a, const std::string& b) {
        return std::log(r.get(b) / r.get(a)) / std::log(10.0);
    };
    std::printf("exponent 100 -> 1000: bare Bullet %.2f (with the blade %.2f), our frame without "
                "the blade %.2f, with it %.2f\n",
                exponent("BM_BareBullet/n:100/blade:0", "BM_BareBullet/n:1000/blade:0"),
                exponent("BM_BareBullet/n:100/blade:1", "BM_BareBullet/n:1000/blade:1"),
                exponent("BM_ManyFruit/n:100/blade:0", "BM_ManyFruit/n:1000/blade:0"),
                exponent("BM_ManyFruit/n:100/blade:1", "BM_ManyFruit/n:1000/blade:1"));
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    printTable(reporter);
    return 0;
}
