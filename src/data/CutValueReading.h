#pragma once

#include "odbc/Dialect.h"

// How the whole of a value longer than its fetch buffer is read again. A
// forward-only cursor cannot fetch a block twice, and where SQLGetData may be
// called on a row of a fetched block differs from driver to driver.
enum class CutValueReading {
    // SQLSetPos to the row inside the block, then SQLGetData.
    InBlock,
    // Blocks of one row, so that SQLGetData reads the row just fetched.
    RowByRow,
    // A second execution of the statement, on a connection of its own,
    // reads the cut cells of the first block that has any; from the next
    // block on, rows are read one by one.
    SecondCursor,
};

// Measured: psqlODBC re-reads a row inside a block correctly. SQLite's driver
// refuses SQLSetPos and answers SQLGetData from the block's last row; reading
// row by row from the start costs it a fifth more, and a second statement on
// the same connection makes it read the whole rest of the first into memory,
// so the second execution runs on a connection of its own (which sees the
// same rows while the first cursor holds the file's read lock). MariaDB's
// driver accepts SQLSetPos but answers from another row; as it holds the
// whole result, reading row by row costs it nothing. Drivers not measured
// read row by row.
CutValueReading cutValueReading(odbc::Dialect dialect);
