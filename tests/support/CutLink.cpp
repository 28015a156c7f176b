/*
 * Gives the process a private network and drops chosen TCP traffic in it by running the ip and nft
 * tools. The constructor makes the table and chain that cut and mend then change. A tool that
 * fails ends in an Exception carrying its output.
 */
#include "support/CutLink.h"

#include "core/Exception.h"

#include <QProcess>
#include <QStringList>

#include <sched.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int kToolMilliseconds = 30'000;

void runTool(const QString& program, const QStringList& arguments, const QByteArray& input = {})
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.write(input);
    // Without end of input, nft -f - would go on waiting for commands.
    process.closeWriteChannel();
    if (!process.waitForFinished(kToolMilliseconds) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        throw Exception(program.toStdString() + " " + arguments.join(' ').toStdString() + " failed: "
                        + process.readAll().toStdString());
    }
}

} // namespace

CutLink::CutLink()
{
    if (unshare(CLONE_NEWNET) != 0)
        throw Exception(std::string("cannot make a network namespace (root is needed): ") + std::strerror(errno));
    // The loopback device of a new namespace starts out down.
    runTool(QStringLiteral("ip"), {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
    // Dropped on arrival: the sender's packets leave as usual and its kernel
    // learns nothing, as with a dead cable.
    nft(QStringLiteral("add table inet cut\n"
                       "add chain inet cut arrivals { type filter hook input priority 0; policy accept; }\n"));
}

void CutLink::cut(const QList<int>& ports)
{
    QStringList names;
    for (int port : ports)
        names << QString::number(port);
    const QString set = names.join(QStringLiteral(", "));
    // Matching dport stops what goes to the port, sport its answers. Rules add up over several
    // calls.
    nft(QStringLiteral("add rule inet cut arrivals tcp dport { %1 } drop\n"
                       "add rule inet cut arrivals tcp sport { %1 } drop\n")
            .arg(set));
}

void CutLink::mend()
{
    // Removes the rules but keeps the chain, so cut can be called again.
    nft(QStringLiteral("flush chain inet cut arrivals\n"));
}

void CutLink::nft(const QString& commands)
{
    runTool(QStringLiteral("nft"), {QStringLiteral("-f"), QStringLiteral("-")}, commands.toUtf8());
}
