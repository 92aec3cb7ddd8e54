#pragma once

#include <QApplication>

namespace kestrevan::host {

// The application object. An exception that escapes an event handler would otherwise end the
// process inside Qt; here it goes to the framework error hook and the event counts as unhandled.
class KestrevanApplication : public QApplication {
    Q_OBJECT
public:
    KestrevanApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace kestrevan::host
