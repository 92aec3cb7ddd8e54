#include "core/tour/tour_copy.h"

#include "core/utils/json_readers.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QPointer>
#include <QTimer>

#include <stdexcept>

namespace kestrevan {

namespace {

constexpr char kPrimaryButtonField[] = "primary_button_label";

struct State {
    bool loaded = false;
    QJsonObject data;
    QByteArray testSource;
};

State &state()
{
    static State s;
    return s;
}

QString quoted(const QString &text)
{
    return u'"' + text + u'"';
}

QByteArray readSource()
{
    if (!state().testSource.isEmpty())
        return state().testSource;
    QFile file(QString::fromLatin1(TourCopy::kResourcePath));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("tour copy cannot be read: " + file.errorString()).toStdString());
    return file.readAll();
}

void parse()
{
    const QByteArray source = readSource();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(source, &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(("tour copy is not valid JSON: " + error.errorString()).toStdString());
    if (!document.isObject())
        throw std::runtime_error("tour copy is not a JSON object");
    state().data = document.object();
    state().loaded = true;
}

} // namespace

void TourCopy::load(QObject *context, Done done)
{
    std::exception_ptr error;
    if (!state().loaded) {
        try {
            parse();
        } catch (...) {
            error = std::current_exception();
        }
    }
    QPointer<QObject> guard(context);
    const bool hadContext = context != nullptr;
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(), [guard, hadContext, done, error] {
        if ((hadContext && !guard) || !done)
            return;
        done(error);
    });
}

bool TourCopy::isLoaded()
{
    return state().loaded;
}

QJsonObject TourCopy::data()
{
    return state().data;
}

QString TourCopy::title(const QString &key)
{
    return stringField(key, QStringLiteral("title"));
}

QString TourCopy::body(const QString &key)
{
    return stringField(key, QStringLiteral("body"));
}

QString TourCopy::primaryButton(const QString &key)
{
    return optionalStringField(key).value_or(QString::fromLatin1(kDefaultPrimaryButton));
}

QJsonObject TourCopy::entry(const QString &key)
{
    const QJsonValue value = state().data.value(key);
    if (!value.isObject())
        throw TourCopyError(("TourCopy: missing entry " + quoted(key) +
                             " in tour_copy_data. Did you forget to call TourCopy.load() during app startup, "
                             "or did you rename a stop without updating the JSON?")
                                .toStdString());
    return value.toObject();
}

QString TourCopy::stringField(const QString &key, const QString &field)
{
    const QJsonValue value = entry(key).value(field);
    if (!value.isString())
        throw TourCopyError(("TourCopy: entry " + quoted(key) + " is missing required string field " +
                             quoted(field) + " in tour_copy_data.")
                                .toStdString());
    return value.toString();
}

std::optional<QString> TourCopy::optionalStringField(const QString &key)
{
    const QJsonValue value = entry(key).value(QLatin1String(kPrimaryButtonField));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw TourCopyError(("TourCopy: entry " + quoted(key) + " field " +
                             quoted(QString::fromLatin1(kPrimaryButtonField)) + " must be a string (got " +
                             jsonTypeName(value) + ") in tour_copy_data.")
                                .toStdString());
    return value.toString();
}

void TourCopy::setSourceForTesting(const QByteArray &json)
{
    state().testSource = json;
}

void TourCopy::resetForTesting()
{
    state() = State{};
}

} // namespace kestrevan
