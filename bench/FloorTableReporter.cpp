/*
 * Prints the usual console report and, after it, a tab-separated line for each comparison.
 * ReportRuns hands every batch to the console reporter and copies the comparison counters into
 * rows, which Finalize prints once the library has reported its last batch.
 */
#include "FloorTableReporter.h"

#include "FloorComparison.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

double counter(const benchmark::BenchmarkReporter::Run& run, const char* name)
{
    // A counter that the run lacks reads as 0, which for the goal prints as "-".
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0 : found->second.value;
}

} // namespace

FloorTableReporter::FloorTableReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void FloorTableReporter::ReportRuns(const std::vector<Run>& reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // Aggregates such as mean and median are left out, and so are benchmarks that never went
        // through FloorComparison::compare, since only that sets the ratio counter.
        if (run.error_occurred || run.run_type != Run::RT_Iteration ||
            !run.counters.contains(FloorComparison::ratioCounter))
            continue;
        Row row{run.benchmark_name(), counter(run, FloorComparison::figureCounter),
                counter(run, FloorComparison::floorCounter), counter(run, FloorComparison::ratioCounter),
                counter(run, FloorComparison::goalCounter)};
        const auto same = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.name == row.name; });
        if (same != m_rows.end())
            *same = row;
        else
            m_rows.push_back(row);
    }
}

void FloorTableReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::FILE* out = stdout;
    std::fflush(out);
    for (const Row& row : m_rows) {
        std::fprintf(out, "%s\t%s\t%.1f\t%.1f\t%.2f\t", linePrefix, row.name.c_str(), row.figure, row.floor, row.ratio);
        if (row.goal > 0)
            std::fprintf(out, "%.1f\n", row.goal);
        else
            std::fprintf(out, "-\n");
    }
    std::fflush(out);
}
