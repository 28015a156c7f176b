#pragma once

#include "data/sets/TCustomADODataSet.h"
#include "sql/ParameterMarking.h"
#include "sql/QueryParameters.h"

#include <QStringList>

#include <vector>

// The query data set: the first row set of the user's statement, whose
// ":name" parameters are all NULL.
class TADOQuery : public TCustomADODataSet {
    Q_OBJECT
public:
    explicit TADOQuery(TADOConnection& connection, QObject* parent = nullptr);

    const QStringList& SQL() const { return sql_; }
    // Replaces the statement's lines as one change; closes the data set. A
    // changed text has its parameters marked and described at once.
    void setSQL(const QStringList& lines);

    // The text the lines make, before marking.
    const QString& CommandText() const { return commandText_; }
    const std::vector<QueryParameter>& Parameters() const { return parameters_; }

protected:
    odbc::Statement execute(odbc::Connection& connection) override;
    std::string executedText() const override { return marked_.text.toStdString(); }

private:
    void describe();
    // Whether the text holds a "?" anywhere, a parameter marker perhaps.
    bool mayHaveParameters() const;

    QStringList sql_;
    QString commandText_;
    MarkedStatement marked_;
    std::vector<QueryParameter> parameters_;
};
