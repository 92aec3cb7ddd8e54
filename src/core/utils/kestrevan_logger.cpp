/*
 * Writes time-stamped, redacted lines to the console and, once a path is set, to a session log
 * file. initialize() creates the folder, sets the path and sends its header through log(), so the
 * header is formatted and redacted like any other line.
 */
#include "core/utils/kestrevan_logger.h"

#include "core/di/process_instance.h"
#include "core/utils/clock.h"
#include "core/utils/owner_only_file.h"
#include "core/utils/secret_redactor.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <stdexcept>

namespace kestrevan {

namespace {

// Local time with milliseconds and no zone: 2026-03-01T14:05:09.123. The project clock has
// millisecond precision, so the microsecond digits are always zero and left out.
QString localIsoTime()
{
    return Clock::instance().wallNow().toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

} // namespace

KestrevanLogger &KestrevanLogger::instance()
{
    return ProcessInstance<KestrevanLogger>::get();
}

void KestrevanLogger::initialize()
{
    try {
        const QString &documents = m_documents;
        if (documents.isEmpty())
            throw std::runtime_error("no documents directory");
        const QString folder = documents + QLatin1Char('/') + QLatin1String(kFolderName);
        // mkpath() also succeeds when the folder already exists.
        if (!QDir().mkpath(folder))
            throw std::runtime_error(("cannot create " + folder).toStdString());

        QString stamp = localIsoTime();
        // Windows does not allow colons in file names, so 14:05:09.123 becomes 14-05-09.123.
        stamp.replace(QLatin1Char(':'), QLatin1Char('-'));
        // Set after the checks that can throw, so a failure keeps the earlier path, and before the
        // header, whose lines would otherwise miss the file.
        m_path = folder + QStringLiteral("/kestrevan_") + stamp + QStringLiteral(".log");

        const QString rule(35, QChar(0x2550));
        log(rule);
        log(QStringLiteral("Kestrevan Session Started"));
        log(QStringLiteral("Time: ") +
            Clock::instance().wallNow().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        log(rule);
    } catch (const std::exception &e) {
        qDebug().noquote() << "[Logger] Failed to initialize:" << QString::fromStdString(e.what());
    } catch (...) {
        qDebug().noquote() << "[Logger] Failed to initialize: unknown error";
    }
}

void KestrevanLogger::log(const QString &message, const std::optional<QString> &tag)
{
    try {
        QString line = localIsoTime() + QLatin1Char(' ');
        if (tag)
            line += QLatin1Char('[') + *tag + QStringLiteral("] ");
        line += message;
        // Runs on the assembled line, so the tag is covered too, and ahead of both outputs, so
        // file and console get the same text.
        line = SecretRedactor::redact(line);

        if (m_path) {
            // Open, append, close: no handle is kept between lines.
            QFile file(*m_path);
            // The write is tried only if the open succeeded. A failure is reported through
            // qDebug(), not log(), which would call itself again, and the line still reaches the
            // console below.
            if (!openOwnerOnly(file, QIODevice::WriteOnly | QIODevice::Append) ||
                file.write((line + QLatin1Char('\n')).toUtf8()) < 0)
                qDebug().noquote() << "[Logger] Failed to write:" << file.errorString();
        }
        qDebug().noquote() << line;
    } catch (...) {
    }
}

} // namespace kestrevan
