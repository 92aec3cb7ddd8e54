#pragma once

#include <QObject>

namespace kestrevan {

// A provider's state changed; the provider tree and the views listen to `changed()`.
class ChangeNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void changed();

protected:
    void notifyListeners() { emit changed(); }
};

} // namespace kestrevan
