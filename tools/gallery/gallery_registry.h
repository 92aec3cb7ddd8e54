#pragma once

#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>

class QWidget;

namespace kestrevan::gallery {

// One thing the gallery can render: a widget built from fixtures, shown at each of `sizes`.
struct Entry {
    QString name;
    QString description;
    QList<QSize> sizes;
    std::function<std::unique_ptr<QWidget>()> create;
};

// Entries register themselves from their own files with a static `Registration`.
QList<Entry> &entries();

struct Registration {
    explicit Registration(Entry entry) { entries().append(std::move(entry)); }
};

// A still picture of a screen as on any visit after the first: every transition shows where it
// ends, and the entrances named by `onceKeys` stand at rest.
void settleEntrances(std::initializer_list<const char *> onceKeys);

// The design sizes most entries are rendered at.
inline const QList<QSize> kWindowSizes{QSize(1440, 900), QSize(1280, 800)};

} // namespace kestrevan::gallery
