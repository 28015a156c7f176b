#pragma once

// Why a row set's rows cannot be changed; None where they can.
enum class ReadOnlyReason {
    None,
    // A view, or a view that may hold a table's rows again beside it.
    View,
    // Rows that may each stand for several rows or none: grouping,
    // DISTINCT, set operations, aggregates.
    GroupedRows,
    // Its table's key or row identifier is not among the columns, nor (for a
    // table without a key) every column.
    NoRowIdentity,
    // The driver cannot say where the columns come from, or its catalogue
    // cannot place them.
    DriverCannotUpdate,
    // No column comes from a table: expressions, a function's rows.
    NoBaseTable,
    // Its table is named more than once (joined to itself), so a row shown
    // may stand for one base row twice.
    TableNamedTwice,
    // Its table is there but no column of it can be written (expressions,
    // generated values, columns the driver marks read-only).
    NoWritableColumn,
};
