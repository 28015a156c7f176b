#include "Contenders.h"

#include "data/export/RowsExport.h"
#include "data/sets/TADOConnection.h"
#include "sql/TADOQuery.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <stdexcept>

namespace {

// Beside the data, one file per contender, removed after the run.
std::string exportPath(const Target& target, const char* contender)
{
    const std::string folder = target.sqliteFile.empty() ? std::string(std::getenv("KORVALO_BENCH_DATA") ?: ".")
                                                         : std::filesystem::path(target.sqliteFile).parent_path().string();
    return folder + "/export_" + contender + ".csv";
}

size_t takeFile(const std::string& path)
{
    const size_t bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    return bytes;
}

} // namespace

// As the Save Rows as CSV command does it: the table opened as the grid
// opens it (its first block read), then saved.
Sample exportWithKorvalo(const Target& target)
{
    TADOConnection connection;
    connection.setConnectionString(QString::fromStdString(target.connectionString));
    connection.open();
    TADOQuery query(connection);
    query.setSQL({QString::fromStdString(target.query())});
    query.open();
    const std::string path = exportPath(target, "korvalo");
    Sample sample;
    resetPeakResident();
    const size_t before = residentBytes();
    const Stopwatch clock;
    qsizetype rows = 0;
    const bool saved = saveRowsAsCsv(query, QString::fromStdString(path), [&](qsizetype written, qsizetype, bool) {
        rows = written;
        return true;
    });
    sample.allMs = clock.milliseconds();
    sample.peakBytes = peakResidentBytes() - before;
    if (!saved)
        throw std::runtime_error("the rows were not saved");
    sample.rows = size_t(rows);
    sample.textBytes = takeFile(path);
    return sample;
}

// The data source's own client writing the same query's rows to a file:
// CSV from PostgreSQL's and SQLite's, tab-separated from MariaDB's.
Sample exportWithTool(const Target& target)
{
    const std::string path = exportPath(target, "tool");
    const ClientLogin login = clientLogin(target);
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QString program;
    QStringList arguments;
    switch (target.source.kind) {
    case Source::Kind::SQLite:
        program = QStringLiteral("sqlite3");
        arguments = {"-csv", "-header", QString::fromStdString(target.sqliteFile), QString::fromStdString(target.query())};
        tool.setStandardOutputFile(QString::fromStdString(path));
        break;
    case Source::Kind::PostgreSQL:
        program = QStringLiteral("psql");
        environment.insert("PGPASSWORD", QString::fromStdString(login.password));
        arguments = {"-X", "-q", "-h", QString::fromStdString(login.host), "-p", QString::fromStdString(login.port),
                     "-U", QString::fromStdString(login.user), "-d", QString::fromStdString(login.database), "-c",
                     QString::fromStdString("\\copy (" + target.query() + ") TO '" + path + "' CSV HEADER")};
        break;
    case Source::Kind::MariaDB:
        program = QStringLiteral("mariadb");
        environment.insert("MYSQL_PWD", QString::fromStdString(login.password));
        arguments = {"--no-defaults", "--batch", "-h", QString::fromStdString(login.host), "-P",
                     QString::fromStdString(login.port), "-u", QString::fromStdString(login.user),
                     QString::fromStdString(login.database), "-e", QString::fromStdString(target.query())};
        tool.setStandardOutputFile(QString::fromStdString(path));
        break;
    }
    tool.setProcessEnvironment(environment);
    tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Sample sample;
    const Stopwatch clock;
    tool.start(program, arguments);
    if (!tool.waitForFinished(-1) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        throw std::runtime_error(program.toStdString() + " failed");
    sample.allMs = clock.milliseconds();
    // The tool tells no row count; the file is checked to be there and
    // about as large as the data set's.
    sample.rows = target.rows;
    sample.textBytes = takeFile(path);
    return sample;
}
