#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The console report, followed by one line per figure that FloorComparison measured:
//   floor-table<TAB>name<TAB>ns<TAB>floor ns<TAB>ratio<TAB>goal ("-" when there is none)
// scripts/bench gathers these lines from every benchmark program into its closing table.
class FloorTableReporter : public benchmark::ConsoleReporter {
public:
    static constexpr const char* linePrefix = "floor-table";

    // Colour only on a terminal, so that the lines scripts/bench reads stay plain.
    FloorTableReporter();

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    struct Row {
        std::string name;
        double figure = 0;
        double floor = 0;
        double ratio = 0;
        double goal = 0;
    };
    std::vector<Row> m_rows; // in run order; a repeated benchmark keeps its last run
};
