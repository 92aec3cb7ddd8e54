#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>

namespace kestrevan {

// A lookup the tour copy cannot answer: a missing entry (or a lookup before load) or a field of
// the wrong kind. A programming or editing error, never a user's.
class TourCopyError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Every title, body and button label of the guided tour, from the bundled copy document
// ":/assets/tour/tour_copy_data.json", looked up by a stop's copy key.
class TourCopy {
public:
    using Done = std::function<void(const std::exception_ptr &error)>;

    static constexpr char kResourcePath[] = ":/assets/tour/tour_copy_data.json";
    static constexpr char kDefaultPrimaryButton[] = "Next";

    // Parses the document the first time it succeeds; later calls do nothing. An unreadable
    // document or one that is not a JSON object reaches `done`, and the copy stays empty. Answers
    // on a later turn of the event loop of `context`.
    static void load(QObject *context, Done done);
    static bool isLoaded();
    static QJsonObject data();

    // Each throws TourCopyError; no lookup substitutes a text but the default primary label.
    static QString title(const QString &key);
    static QString body(const QString &key);
    // The entry's "primary_button_label"; "Next" when it is absent or null.
    static QString primaryButton(const QString &key);

    static void setSourceForTesting(const QByteArray &json); // empty: the bundled document
    static void resetForTesting();

private:
    static QJsonObject entry(const QString &key);
    static QString stringField(const QString &key, const QString &field);
    static std::optional<QString> optionalStringField(const QString &key);
};

} // namespace kestrevan
