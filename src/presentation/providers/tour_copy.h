#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace kestrevan {

// The guided tour's built-in copy, parsed once. The account subsystem replaces the built-in text
// with the full tour copy; the loading rule stays.
class TourCopy {
public:
    using Done = std::function<void(const std::exception_ptr &error)>;

    // Parses the built-in copy once; a parse error reaches `done`. Answers on a later turn of
    // the event loop of `context`.
    static void load(QObject *context, Done done);
    static bool isLoaded();
    static QJsonObject data();

    static void setSourceForTesting(const QByteArray &json); // empty: the built-in copy
    static void resetForTesting();
};

} // namespace kestrevan
