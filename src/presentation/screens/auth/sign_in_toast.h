#pragma once

#include <QWidget>

#include <chrono>

namespace kestrevan {

// A short message floating over the bottom of a window on a white ground for 3 s. Showing one
// removes the one already shown in that window. Lengths at zoom 1.
class SignInToast final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDuration{3000};
    static constexpr double kMaxWidth = 480;
    static constexpr double kPaddingH = 16;
    static constexpr double kPaddingV = 12;
    static constexpr double kBottomMargin = 32;

    // Shows `message` over the window of `context`; it deletes itself when its time is up.
    static SignInToast *present(QWidget *context, const QString &message);
    // The toast shown over the window of `context`, if any.
    static SignInToast *shownIn(const QWidget *context);

    QString message() const { return m_message; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SignInToast(const QString &message, QWidget *window);
    void place();

    QString m_message;
};

} // namespace kestrevan
