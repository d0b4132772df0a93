// The benchmarks' own main: the usual console report, then the overlay's split. An outline's time
// on the null canvas is its own arithmetic; the rest of its time on the host's canvas is the host's
// share (ProjectF, DrawLine, SetColor). All figures are CPU-time medians of this run (its single
// runs without repetitions), so a ratio compares runs that met the same machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

class SplitReporter : public benchmark::ConsoleReporter {
public:
    SplitReporter() : ConsoleReporter(OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double microseconds = seconds * 1e6;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[run.run_name.str()] = microseconds;
            else if (run.run_type == Run::RT_Iteration)
                singles_[run.run_name.str()] = microseconds;
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::FILE* out = stdout;
        std::fflush(out);
        bool header = false;
        for (const char* side : {"fast", "literal"}) {
            const std::string name = std::string("OutlineFrame/") + side;
            double whole = 0, own = 0;
            if (!Find(name, whole) || !Find(name + "/nullcanvas", own)) continue;
            if (!header)
                std::fprintf(out, "\nOutline frame, CPU-time medians: the plugin's own arithmetic and the host's share\n");
            header = true;
            std::fprintf(out, "  %-8s own %9.2f us   host %9.2f us (%4.1f%%)   whole %9.2f us\n", side, own, whole - own,
                         100 * (whole - own) / whole, whole);
        }
        double fast = 0, literal = 0;
        if (Find("RenderOverlayFrame", fast) && Find("RenderOverlayFrame/literal", literal) && fast > 0)
            std::fprintf(out, "RenderOverlayFrame: fast %.2f us, literal %.2f us, literal / fast %.2fx\n", fast, literal,
                         literal / fast);
        std::fflush(out);
    }

private:
    bool Find(const std::string& name, double& microseconds) const {
        for (const auto* table : {&medians_, &singles_})
            if (auto found = table->find(name); found != table->end()) {
                microseconds = found->second;
                return true;
            }
        return false;
    }

    std::map<std::string, double> medians_, singles_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SplitReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
