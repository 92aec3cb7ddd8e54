/*
 * Reads processor count, memory figures and graphics model from Qt, /proc and lspci. The two parse
 * functions work on plain bytes, apart from the reading, and the class methods feed them. A fact
 * that cannot be read or parsed comes back empty, except the graphics model, which arrives later
 * through a callback and falls back to "unknown".
 */
#include "core/services/analytics/system_facts.h"

#include "core/utils/process_runner.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>

#include <unistd.h>

namespace kestrevan {

namespace {

// /proc files are small; the cap keeps an odd one from being read without end.
constexpr qint64 kMaxProcRead = 64 * 1024;

// Empty only when the file cannot be opened; a failed read gives empty bytes, which the callers'
// parsing then turns into no value.
std::optional<QByteArray> readProcFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.read(kMaxProcRead);
}

} // namespace

std::optional<qint64> parseMemTotalBytes(const QByteArray &meminfo)
{
    // The multiline option lets ^ and $ match at each line, so the entry is found wherever it
    // stands in the file.
    static const QRegularExpression line(QStringLiteral(R"(^MemTotal:\s*(\d+)\s*kB\s*$)"),
                                         QRegularExpression::MultilineOption);
    const auto match = line.match(QString::fromLatin1(meminfo));
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 kib = match.captured(1).toLongLong(&ok);
    // A number too large for 64 bits clears ok and counts as absent.
    if (!ok || kib <= 0)
        return std::nullopt;
    // The kernel's "kB" here means 1024 bytes: 2048 kB gives 2097152.
    return kib * 1024;
}

std::optional<QString> parseGpuModel(const QByteArray &lspciOutput)
{
    static const QRegularExpression controller(
        QStringLiteral(R"((?:VGA compatible controller|3D controller|Display controller):\s*(.+))"));
    // The dot does not match a line break, so the capture ends with the controller's own line.
    const auto match = controller.match(QString::fromUtf8(lspciOutput));
    if (!match.hasMatch())
        return std::nullopt;
    const QString model = match.captured(1).trimmed();
    return model.isEmpty() ? std::nullopt : std::optional<QString>(model);
}

std::optional<int> LinuxSystemFacts::cpuCores() const
{
    const int count = QThread::idealThreadCount();
    return count > 0 ? std::optional<int>(count) : std::nullopt;
}

std::optional<qint64> LinuxSystemFacts::totalRamBytes() const
{
    const auto text = readProcFile(QStringLiteral("/proc/meminfo"));
    return text ? parseMemTotalBytes(*text) : std::nullopt;
}

std::optional<qint64> LinuxSystemFacts::residentMemoryBytes() const
{
    // "size resident shared ..." in pages.
    const auto text = readProcFile(QStringLiteral("/proc/self/statm"));
    if (!text)
        return std::nullopt;
    const QList<QByteArray> fields = text->simplified().split(' ');
    bool ok = false;
    // With fewer than two fields ok stays false, so the check below returns nothing.
    const qint64 pages = fields.size() > 1 ? fields.at(1).toLongLong(&ok) : 0;
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!ok || pages <= 0 || pageSize <= 0)
        return std::nullopt;
    // For example, 500 resident pages of 4096 bytes give 2048000.
    return pages * pageSize;
}

void LinuxSystemFacts::gpuModel(QObject *context, GpuDone done) const
{
    ProcessSpec spec;
    spec.program = QStringLiteral("lspci");
    spec.timeout = kLspciTimeout;
    m_runner->run(spec, context, [done = std::move(done)](const ProcessOutcome &outcome) {
        // A run that did not succeed and a listing without a controller both end as "unknown".
        const auto model = outcome.succeeded() ? parseGpuModel(outcome.standardOutput) : std::nullopt;
        done(model.value_or(QStringLiteral("unknown")));
    });
}

} // namespace kestrevan
