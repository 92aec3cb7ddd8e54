#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace kestrevan {

// What the performance monitor needs of the application's router: the path of the current
// location and a notification when it changes. The shell adapts its router to this.
class PerfRouteSource : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Absent while the router has no location yet.
    virtual std::optional<QString> currentPath() const = 0;

signals:
    void locationChanged();
};

} // namespace kestrevan
