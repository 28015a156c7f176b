#pragma once

#include "data/export/CellExport.h"
#include "data/export/DelimitedText.h"
#include "data/rows/RowSink.h"
#include "data/sets/TField.h"

#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

class QIODevice;

// Rows handed to it written to a device as delimited lines of the fields'
// values in a style. Lines gather in a buffer of about a megabyte, so the
// device sees few large writes. Throws Exception when the device refuses one.
class LineWriter final : public RowSink {
public:
    LineWriter(QIODevice& device, std::vector<TField> fields, Delimiter delimiter, ValueText style);

    size_t columnCount() const override { return fields_.size(); }
    void append(std::span<const CellView> row) override;
    // Text as it is, such as the title line.
    void appendText(std::string_view text);
    // Writes what is gathered.
    void flush();
    // Rows appended so far.
    qsizetype rows() const { return rows_; }

private:
    QIODevice& device_;
    std::vector<TField> fields_;
    // Whether a column's values change on the way out (binary to hexadecimal,
    // numbers and dates as shown); the others go as they came.
    std::vector<bool> converted_;
    Delimiter delimiter_;
    ValueText style_;
    std::string buffer_;
    qsizetype rows_ = 0;
};
