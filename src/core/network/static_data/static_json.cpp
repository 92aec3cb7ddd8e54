#include "core/network/static_data/static_json.h"

#include "core/utils/future_result.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>

namespace kestrevan {

namespace {

std::mutex g_probeMutex;
StaticJsonProbe g_probe;

void probe(StaticJsonWork work, qsizetype size)
{
    StaticJsonProbe copy;
    {
        std::lock_guard lock(g_probeMutex);
        copy = g_probe;
    }
    if (copy)
        copy(work, size);
}

StaticJsonDecoded decode(const QString &text)
{
    probe(StaticJsonWork::Decode, text.size());
    // Wrapped in a list so that a bare text, number or literal decodes as well.
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson("[" + text.toUtf8() + "]", &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("FormatException: %1 at offset %2")
                                  .arg(error.errorString())
                                  .arg(qMax(0, error.offset - 1))};
    const QJsonArray array = document.array();
    if (array.size() != 1)
        return {std::nullopt, array.isEmpty() ? QStringLiteral("FormatException: empty text")
                                              : QStringLiteral("FormatException: more than one value")};
    return {array.at(0), {}};
}

QString encodeJson(const QJsonValue &value, qsizetype sizeHint)
{
    probe(StaticJsonWork::Encode, sizeHint);
    QJsonArray wrapper{value};
    QByteArray text = QJsonDocument(wrapper).toJson(QJsonDocument::Compact);
    // Strip the wrapping "[" and "]".
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}


} // namespace

void decodeStaticJson(const QString &text, QObject *context,
                      std::function<void(const StaticJsonDecoded &)> done)
{
    if (text.size() < kStaticJsonWorkerChars) {
        done(decode(text));
        return;
    }
    onFutureResult(QtConcurrent::run(decode, text), context, std::move(done));
}

void encodeStaticJson(const QJsonValue &value, qsizetype sizeHint, QObject *context,
                      std::function<void(const QString &text)> done)
{
    if (sizeHint < kStaticJsonWorkerChars) {
        done(encodeJson(value, sizeHint));
        return;
    }
    onFutureResult(QtConcurrent::run(encodeJson, value, sizeHint), context, std::move(done));
}

void setStaticJsonProbeForTesting(StaticJsonProbe probe)
{
    std::lock_guard lock(g_probeMutex);
    g_probe = std::move(probe);
}

} // namespace kestrevan
