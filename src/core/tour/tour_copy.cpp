/*
 * Loads the tour's texts from one JSON document into process-wide state and serves them by key.
 * load has to succeed first: until then the data is empty and each text lookup throws. Lookups go
 * through entry, which insists on an object for the key, and then check the type of the field they
 * read.
 */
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

// loaded and data are set together by parse. While testSource is not empty, it is read in place of
// the bundled file.
struct TourCopyState {
    bool loaded = false;
    QJsonObject data;
    QByteArray testSource;
};

TourCopyState &copyState()
{
    static TourCopyState s;
    return s;
}

QString quotedField(const QString &text)
{
    return u'"' + text + u'"';
}

QByteArray readSource()
{
    if (!copyState().testSource.isEmpty())
        return copyState().testSource;
    QFile file(QString::fromLatin1(TourCopy::kResourcePath));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("tour copy cannot be read: " + file.errorString()).toStdString());
    return file.readAll();
}

// The state is written only after the checks have passed, so a failed parse leaves it as it was
// and a later load tries again.
void parse()
{
    const QByteArray source = readSource();
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(source, &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(("tour copy is not valid JSON: " + error.errorString()).toStdString());
    // An array such as [1, 2] is valid JSON and gets past the check above, but it has no keys to
    // look up.
    if (!document.isObject())
        throw std::runtime_error("tour copy is not a JSON object");
    copyState().data = document.object();
    copyState().loaded = true;
}

} // namespace

void TourCopy::load(QObject *context, Done done)
{
    // Parsing runs inside this call, so after a success the lookups work even before `done` does.
    // A failure is caught and carried to `done` instead of being thrown at the caller.
    std::exception_ptr error;
    if (!copyState().loaded) {
        try {
            parse();
        } catch (...) {
            error = std::current_exception();
        }
    }
    QPointer<QObject> guard(context);
    // A null guard alone cannot tell a context that has died from one that was never given. Only
    // the first case must drop the answer.
    const bool hadContext = context != nullptr;
    // The zero timer delays the answer until after load has returned, even when the copy was
    // loaded before. Without a context, the application object stands in as the receiver.
    QTimer::singleShot(0, context ? context : QCoreApplication::instance(), [guard, hadContext, done, error] {
        if ((hadContext && !guard) || !done)
            return;
        done(error);
    });
}

bool TourCopy::isLoaded()
{
    return copyState().loaded;
}

QJsonObject TourCopy::data()
{
    return copyState().data;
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
    // The key is matched whole, so "pp.avatar" is one top-level name and not a path. A missing key
    // yields an undefined value and fails the same check as an entry that is not an object.
    const QJsonValue value = copyState().data.value(key);
    if (!value.isObject())
        throw TourCopyError(("TourCopy: missing entry " + quotedField(key) +
                             " in tour_copy_data. Did you forget to call TourCopy.load() during app startup, "
                             "or did you rename a stop without updating the JSON?")
                                .toStdString());
    return value.toObject();
}

QString TourCopy::stringField(const QString &key, const QString &field)
{
    const QJsonValue value = entry(key).value(field);
    // An absent field, null or a number throws here, while an empty string is accepted.
    if (!value.isString())
        throw TourCopyError(("TourCopy: entry " + quotedField(key) + " is missing required string field " +
                             quotedField(field) + " in tour_copy_data.")
                                .toStdString());
    return value.toString();
}

std::optional<QString> TourCopy::optionalStringField(const QString &key)
{
    const QJsonValue value = entry(key).value(QLatin1String(kPrimaryButtonField));
    // Absent and null both let primaryButton fall back to "Next". An empty string is returned as
    // it is, and a number throws below.
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw TourCopyError(("TourCopy: entry " + quotedField(key) + " field " +
                             quotedField(QString::fromLatin1(kPrimaryButtonField)) + " must be a string (got " +
                             jsonTypeName(value) + ") in tour_copy_data.")
                                .toStdString());
    return value.toString();
}

void TourCopy::setSourceForTesting(const QByteArray &json)
{
    // The source is read at the next parse, so it has no effect on copy that is already loaded.
    copyState().testSource = json;
}

void TourCopy::resetForTesting()
{
    // This clears the test source too, so a test resets first, then sets its source, then loads.
    copyState() = TourCopyState{};
}

} // namespace kestrevan
