#pragma once

#include <QWidget>

namespace kestrevan {

// The application-update chip. The updater that has landed offers no updates yet, and without an
// offer the chip shows nothing; a later change brings its states.
class BinaryUpdateIndicator final : public QWidget {
    Q_OBJECT

public:
    explicit BinaryUpdateIndicator(bool restartToUpdateEnabled, QWidget *parent = nullptr);

    bool restartToUpdateEnabled() const { return m_restartToUpdateEnabled; }

    QSize sizeHint() const override { return {0, 0}; }
    QSize minimumSizeHint() const override { return {0, 0}; }

private:
    bool m_restartToUpdateEnabled;
};

} // namespace kestrevan
