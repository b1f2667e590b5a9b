#pragma once

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// The console report, followed by one line per figure that FloorComparison measured:
//   floor-table<TAB>name<TAB>ns<TAB>floor ns<TAB>ratio<TAB>goal<TAB>what the floor does
// ("-" for a floor, ratio or goal that there is none of). scripts/bench gathers these lines from every
// benchmark program, and from the scripts that measure the program itself, into its closing table.
class FloorTableReporter : public benchmark::ConsoleReporter {
public:
    static constexpr const char* linePrefix = "floor-table";

    // One such line on stdout; a floor or goal of 0 or less is written "-", and so is the ratio then.
    static void printRow(const std::string& name, double figureNs, double floorNs, double goal,
                         const std::string& floorDoes);

    // Colour only on a terminal, so that the lines scripts/bench reads stay plain.
    FloorTableReporter();

    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

private:
    struct Row {
        std::string name;
        double figure = 0;
        double floor = 0;
        double goal = 0;
        std::string floorDoes;
    };
    std::vector<Row> m_rows; // in run order; a repeated benchmark keeps its last run
};
