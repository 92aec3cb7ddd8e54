#include "core/services/performance/perf_session_log.h"

#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent>

#include <unistd.h>

namespace kestrevan {

PerfSessionLog::PerfSessionLog(QString path) : m_path(std::move(path)), m_chain(QtFuture::makeReadyFuture())
{
}

PerfSessionLog::~PerfSessionLog()
{
    m_chain.waitForFinished();
}

QByteArray PerfSessionLog::lineFor(const QString &ts, const OrderedJsonObject &summary)
{
    const QByteArray tsJson = QJsonDocument(QJsonArray{ts}).toJson(QJsonDocument::Compact);
    const QByteArray tsValue = tsJson.mid(1, tsJson.size() - 2);
    // A summary carrying its own "ts" keeps it; ours never does.
    if (summary.contains(QStringLiteral("ts")))
        return summary.toJson(QJsonDocument::Compact);
    const QByteArray body = summary.toJson(QJsonDocument::Compact);
    QByteArray line = "{\"ts\":" + tsValue;
    if (body.size() > 2)
        line += ',' + body.mid(1);
    else
        line += '}';
    return line;
}

QFuture<void> PerfSessionLog::append(const OrderedJsonObject &summary)
{
    QByteArray line = lineFor(isoDateTimeText(Clock::instance().wallNow()), summary) + '\n';
    const QString path = m_path;
    m_chain = m_chain.then(QtFuture::Launch::Async, [path, line = std::move(line)] {
        try {
            appendLine(path, line);
        } catch (...) {
            // Dropped: the next append starts again from the directory.
        }
    });
    return m_chain;
}

void PerfSessionLog::appendLine(const QString &path, const QByteArray &line)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QFileInfo info(path);
    if (info.exists() && info.size() >= kMaxBytes)
        rotate(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (file.write(line) != line.size())
        return;
    if (!file.flush())
        return;
    ::fsync(file.handle());
}

void PerfSessionLog::rotate(const QString &path)
{
    const QString prev = path + QStringLiteral(".prev");
    bool ok = true;
    if (QFileInfo::exists(prev) || QFileInfo(prev).isSymLink())
        ok = QFile::remove(prev);
    if (ok)
        ok = QFile::rename(path, prev);
    if (!ok) {
        // Never let the file grow without bound: start it over instead.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.close();
    }
}

} // namespace kestrevan
