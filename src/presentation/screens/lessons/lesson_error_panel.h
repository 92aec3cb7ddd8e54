#pragma once

#include <QWidget>

#include <functional>

namespace kestrevan {

class CustomButton;
class DisplayText;
class SvgIconView;

// The lesson viewer's error: a Wi-Fi-off icon, the message, the expired-link hint when a page URL
// was in use, and "Retry".
class LessonErrorPanel : public QWidget {
    Q_OBJECT

public:
    static inline const QString kIcon = QStringLiteral(":/assets/icons/wifi-off.svg");
    static inline const QString kExpiredHint = QStringLiteral("The link may have expired. Retry to fetch a fresh one.");
    static inline const QString kRetry = QStringLiteral("Retry");

    LessonErrorPanel(std::function<void()> onRetry, QWidget *parent = nullptr);

    void show(const QString &message, bool withExpiredHint);

    DisplayText *message() const { return m_message; }
    // Hidden without a page URL.
    DisplayText *hint() const { return m_hint; }
    CustomButton *retryButton() const { return m_retry; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SvgIconView *m_icon;
    DisplayText *m_message;
    QWidget *m_hintGap;
    DisplayText *m_hint;
    CustomButton *m_retry;
};

} // namespace kestrevan
