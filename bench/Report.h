#pragma once

#include "Measure.h"

#include <map>
#include <string>
#include <vector>

// The medians of one contender's runs on one table.
struct Result {
    std::string contender;
    size_t rows = 0;
    Sample median;
};

// Medians of each figure over several runs.
Sample medianOf(const std::vector<Sample>& samples);

// Prints one data source's figures as a Markdown table with the ratios to
// the bare loop and to QSqlQueryModel, then how the data layer meets its
// targets there.
void printReadTable(const std::string& source, int runs, const std::vector<Result>& results, bool longValues);

// The key and the note as text, a long text type to the driver: the data
// layer beside the bare loop, which reads every value.
void printLongTextTable(const std::string& source, int runs, const std::vector<Result>& results);

struct CatalogueResult {
    std::string source;
    size_t names = 0;
    double korvaloMs = 0;
    double bareMs = 0;
};
void printCatalogueTable(size_t tables, int runs, const std::vector<CatalogueResult>& results);

// Every run of saving one table as CSV, by Korvalo and by the data source's
// own client, and of the bare ODBC loop reading it.
struct ExportResult {
    std::string source;
    size_t rows = 0;
    // The six columns, or with a seventh of long remarks.
    bool remarks = false;
    std::vector<Sample> korvalo;
    std::vector<Sample> tool;
    std::vector<Sample> bare;
};
struct IdleResult {
    std::string source;
    size_t rows = 0;
    std::vector<Sample> runs;
};
// How long the idle reading held the event loop: medians of the runs.
void printIdleTable(const std::vector<IdleResult>& results);

// Medians with the spread of the runs, the ratio and Korvalo's peak growth.
void printExportTable(const std::vector<ExportResult>& results);
