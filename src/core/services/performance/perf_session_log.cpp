/*
 * Keeps a log file with one JSON object per line. append() stamps and builds the line on the
 * calling thread, then queues it; the worker creates the directory, rotates a full file, and
 * opens, writes and syncs the log. Rotation and writing take no lock, so both must stay on the one
 * writer queue. A failed step drops that line silently and leaves the next append to start afresh.
 */
#include "core/services/performance/perf_session_log.h"

#include "core/utils/clock.h"
#include "core/utils/date_formatter.h"
#include "core/utils/owner_only_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <unistd.h>

namespace kestrevan {

PerfSessionLog::PerfSessionLog(QString path) : m_path(std::move(path)) {}

PerfSessionLog::~PerfSessionLog()
{
    m_writer.waitForDone();
}

namespace {

// The members of a compact JSON object text as written ("\"key\":value" each), in order.
QList<QByteArray> topLevelMembers(const QByteArray &object)
{
    QList<QByteArray> members;
    // Only a comma outside strings and at depth 0 separates members: {"a":[1,2],"b":"x,y"} splits
    // into "a":[1,2] and "b":"x,y".
    int depth = 0;
    bool inString = false;
    qsizetype start = 1;
    for (qsizetype i = 1; i + 1 < object.size(); ++i) {
        const char c = object.at(i);
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 0) {
            members.append(object.mid(start, i - start));
            start = i + 1;
        }
    }
    // "{}" has size 2 and gives no members; an empty one would leave a stray comma in the joined
    // line.
    if (object.size() > 2)
        members.append(object.mid(start, object.size() - 1 - start));
    return members;
}

} // namespace

QByteArray PerfSessionLog::lineFor(const QString &ts, const OrderedJsonObject &summary)
{
    // The array is there only to get the text quoted and escaped: ["x"] loses its brackets and
    // leaves "x".
    const QByteArray tsJson = QJsonDocument(QJsonArray{ts}).toJson(QJsonDocument::Compact);
    QByteArray first = "\"ts\":" + tsJson.mid(1, tsJson.size() - 2);
    QList<QByteArray> rest;
    // A summary member named "ts" replaces our value but the line still starts with it.
    for (QByteArray &member : topLevelMembers(summary.toJson(QJsonDocument::Compact))) {
        // The closing quote is part of the prefix, so a key such as "ts_ms" does not match.
        if (member.startsWith("\"ts\":"))
            first = std::move(member);
        else
            rest.append(std::move(member));
    }
    rest.prepend(first);
    return '{' + rest.join(',') + '}';
}

QFuture<void> PerfSessionLog::append(const OrderedJsonObject &summary)
{
    // The time is taken before queueing, so it marks the call and not the write.
    QByteArray line = lineFor(isoDateTimeText(Clock::instance().wallNow()), summary) + '\n';
    const QString path = m_path;
    return m_writer.run([path, line = std::move(line)] {
        try {
            appendLine(path, line);
        } catch (...) {
            // Dropped: the next append starts again from the directory.
        }
    });
}

void PerfSessionLog::appendLine(const QString &path, const QByteArray &line)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QFileInfo info(path);
    // The size is checked before writing, so a file may pass the limit by one line: at 1048570
    // bytes it still takes a 300-byte line and is rotated on the next append.
    if (info.exists() && info.size() >= kMaxBytes)
        rotate(path);
    QFile file(path);
    if (!openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Append))
        return;
    if (file.write(line) != line.size())
        return;
    // fsync() covers only what the system already has, so QFile's own buffer must be emptied
    // first.
    if (!file.flush())
        return;
    ::fsync(file.handle());
}

void PerfSessionLog::rotate(const QString &path)
{
    const QString prev = path + QStringLiteral(".prev");
    bool ok = true;
    // QFile::rename() does not overwrite, so the old file has to go first. exists() follows links
    // and is false for a dangling one, hence the second test.
    if (QFileInfo::exists(prev) || QFileInfo(prev).isSymLink())
        ok = QFile::remove(prev);
    if (ok)
        ok = QFile::rename(path, prev);
    if (ok) {
        // The previous file may date from before the log was owner-only.
        QFile::setPermissions(prev, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    } else {
        // Never let the file grow without bound: start it over instead.
        QFile file(path);
        if (openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Truncate))
            file.close();
    }
}

} // namespace kestrevan
