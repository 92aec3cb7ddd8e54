#pragma once

#include "core/theme/settings_styles.h"
#include "presentation/widgets/common/arranged.h"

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

// The settings dialog panel, filled and rounded as the theme's `SettingsDialogStyle` says, at most
// `width` wide, padded 24, holding eyebrow, title (none when empty), body, content and the actions.
class SettingsDialog : public Arranged<QWidget> {
    Q_OBJECT

public:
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
    const SettingsDialogStyle &style() const { return m_style; }

    // As narrow as the padding allows.
    QSize minimumSizeHint() const override;

protected:
    // The options' width.
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    SettingsDialogStyle m_style;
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
// `confirmLabel` (filled in the style's destructive colours when `destructive`). Completes with true only
// when the user confirms; cancelling, tapping outside, Escape or a teardown give false.
QFuture<bool> showSettingsConfirm(QWidget *context, const QString &message, const QString &title,
                                  const QString &confirmLabel = QStringLiteral("Confirm"), bool destructive = false);

} // namespace kestrevan
