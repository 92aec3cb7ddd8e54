#pragma once

#include <QWidget>

#include <functional>

namespace kestrevan {

class CustomButton;
class DisplayText;

// The shared failure view: a large red error icon, the title (semi-bold), the message (dimmed)
// and a "Try Again" button with a refresh icon that calls `onRetry`, in one centred column.
class AppErrorWidget : public QWidget {
    Q_OBJECT

public:
    static inline const QString kIconPath = QStringLiteral(":/assets/icons/error-outline.svg");
    static inline const QString kRefreshPath = QStringLiteral(":/assets/icons/refresh.svg");
    static inline const QString kRetryLabel = QStringLiteral("Try Again");
    static constexpr double kIconSize = 64;

    AppErrorWidget(const QString &title, const QString &message, std::function<void()> onRetry,
                   QWidget *parent = nullptr);

    DisplayText *title() const { return m_title; }
    DisplayText *message() const { return m_message; }
    CustomButton *retryButton() const { return m_retry; }

private:
    DisplayText *m_title;
    DisplayText *m_message;
    CustomButton *m_retry;
};

} // namespace kestrevan
