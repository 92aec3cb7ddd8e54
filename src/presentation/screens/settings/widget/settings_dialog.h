#pragma once

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

class StyledText;

struct SettingsDialogOptions {
    QString title{};
    std::optional<QString> eyebrow{};
    std::optional<QString> body{};
    QWidget *content = nullptr;
    // Right-aligned in a wrapping row; callers put their own gap between buttons.
    QList<QWidget *> actions{};
    double width = 440;
};

// The settings dialog panel: 0xFF070D16 with corners of radius 2, at most `width` wide, padded 24,
// holding eyebrow, title, body, content and the actions.
class SettingsDialog : public QWidget {
    Q_OBJECT

public:
    static constexpr QRgb kBackground = 0xFF070D16;
    static constexpr double kRadius = 2;
    static constexpr int kPadding = 24;
    static constexpr int kEyebrowGap = 4;
    static constexpr int kBodyGap = 8;
    static constexpr int kContentGap = 16;
    static constexpr int kActionsGap = 24;
    static constexpr int kRunSpacing = 8;
    static constexpr int kButtonGap = 8;

    explicit SettingsDialog(SettingsDialogOptions options, QWidget *parent = nullptr);

    StyledText *eyebrowText() const { return m_eyebrow; }
    StyledText *titleText() const { return m_title; }
    StyledText *bodyText() const { return m_body; }
    QWidget *content() const { return m_content; }
    QList<QWidget *> actions() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    int arrange(int width, bool apply) const;

    double m_width;
    StyledText *m_eyebrow = nullptr;
    StyledText *m_title;
    StyledText *m_body = nullptr;
    QPointer<QWidget> m_content;
    QList<QPointer<QWidget>> m_actions;
};

// A fixed gap between two actions of a dialog.
QWidget *settingsDialogGap(int width = SettingsDialog::kButtonGap);

// Asks for a confirmation over the window of `context`: "Cancel" and a confirm button labelled
// `confirmLabel` (red and filled when `destructive`). Completes with true only when the user
// confirms; cancelling, tapping outside, Escape or a teardown give false.
QFuture<bool> showSettingsConfirm(QWidget *context, const QString &message, const QString &title,
                                  const QString &confirmLabel = QStringLiteral("Confirm"), bool destructive = false);

} // namespace kestrevan
