#pragma once

#include "Measure.h"
#include "Sources.h"

#include <string>

// Each contender reads the target's whole row set once, timing from execute
// to the first 50 rows in hand and to every row in hand: held by the data set
// (Korvalo: open, then fetchAll), copied into a row store (native SQLite),
// read through data() cell by cell (QSqlQueryModel: only its cells give the
// values), or seen in the fetch buffers (the bare loop, which keeps nothing).
// Run each in a process of its own so that peaks do not mix.

// Korvalo's data layer: a query data set opened, then read to the end.
Sample readWithKorvalo(const Target& target);
Sample readTableWithKorvalo(const Target& target);
Sample idleWithKorvalo(const Target& target);
// A bare ODBC loop fetching blocks of bound column buffers: the driver's limit.
Sample readWithBareOdbc(const Target& target);
// SQLite's own API into the same compact row store: the limit below ODBC.
Sample readWithNativeSqlite(const Target& target);
// QSqlQueryModel over Qt's ODBC driver, fetched to the end, every cell read.
Sample readWithQtModel(const Target& target);

// Saving the target's rows to a file as the Save Rows as CSV command does,
// the table opened first as the grid opens it; and the data source's own
// client doing the same. Only allMs, rows, textBytes (the file's size) and,
// for Korvalo, peakBytes (growth over the save) are set.
Sample exportWithKorvalo(const Target& target);
Sample exportWithTool(const Target& target);

// The names of the tables and views: the catalogue listing, and a bare
// SQLTables loop. Only allMs and rows are set.
Sample listWithKorvalo(const Target& target);
Sample listWithBareOdbc(const Target& target);

// The contender of a name, or null.
using Contender = Sample (*)(const Target&);
Contender contenderNamed(const std::string& name);
