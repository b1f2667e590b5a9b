/*
 * Passes each batch of results on to the normal console report, picks out the runs that carry a
 * ratio counter, and repeats them as tab-separated lines at the end. ReportRuns gathers the rows
 * in m_rows as results arrive, and Finalize prints them through printRow, so the lines follow the
 * report in one block.
 */
#include "FloorTableReporter.h"

#include "FloorComparison.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

double counter(const benchmark::BenchmarkReporter::Run& run, const char* name)
{
    // A counter the run does not have reads as 0, which printRow writes as "-" for a floor or a
    // goal.
    const auto found = run.counters.find(name);
    return found == run.counters.end() ? 0 : found->second.value;
}

} // namespace

FloorTableReporter::FloorTableReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

void FloorTableReporter::ReportRuns(const std::vector<Run>& reports)
{
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
        // Failed runs and aggregates such as mean and median are left out; compare sets the ratio
        // counter only once its timing loop is over.
        if (run.error_occurred || run.run_type != Run::RT_Iteration ||
            !run.counters.contains(FloorComparison::ratioCounter))
            continue;
        Row row{run.benchmark_name(), counter(run, FloorComparison::figureCounter),
                counter(run, FloorComparison::floorCounter), counter(run, FloorComparison::goalCounter),
                run.report_label};
        const auto same = std::find_if(m_rows.begin(), m_rows.end(), [&](const Row& r) { return r.name == row.name; });
        if (same != m_rows.end())
            *same = row;
        else
            m_rows.push_back(row);
    }
}

void FloorTableReporter::printRow(const std::string& name, double figureNs, double floorNs, double goal,
                                  const std::string& floorDoes)
{
    std::printf("%s\t%s\t%.1f\t", linePrefix, name.c_str(), figureNs);
    if (floorNs > 0)
        std::printf("%.1f\t%.3f\t", floorNs, figureNs / floorNs);
    else
        std::printf("-\t-\t");
    if (goal > 0)
        std::printf("%.3f\t", goal);
    else
        std::printf("-\t");
    std::printf("%s\n", floorDoes.empty() ? "-" : floorDoes.c_str());
}

void FloorTableReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::fflush(stdout);
    for (const Row& row : m_rows)
        printRow(row.name, row.figure, row.floor, row.goal, row.floorDoes);
    std::fflush(stdout);
}
