#pragma once

#include "core/theme/kit_styles.h"
#include "core/theme/text_style.h"
#include "presentation/widgets/custom/edge_bar_border.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

namespace kestrevan {

class CustomButton;
class StyledText;

// The action of a snack bar: its label, colour and callback are the caller's.
struct SnackBarAction {
    QString label{};
    // None: the snack bar style's action colour.
    std::optional<QRgb> textColor{};
    std::function<void()> onPressed{};
};

// The application's snack bar, in the theme's `SnackBarStyle`, floating above the window's bottom
// edge. The session notice ("Your session summary is ready." with an action) is persistent: it
// stays until its action is taken or it is dismissed, whatever its display time. A message bar
// (`appMessageSnackBar`) has no icon and no action and goes when its display time is up. Its
// lengths are at zoom 1 and drawn at the UI zoom.
class AppSnackBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double kBarWidth = 2;
    static constexpr int kIconSize = 24;
    static constexpr int kIconGap = 12;
    static constexpr std::chrono::milliseconds kDisplayDuration{8000};
    // Floating: kept this far from the window's sides and bottom.
    static constexpr int kMarginSide = 15;
    static constexpr int kMarginBottom = 10;
    static inline const QString kMessage = QStringLiteral("Your session summary is ready.");

    explicit AppSnackBar(SnackBarAction action, QWidget *parent = nullptr);
    // A message bar, dismissed `duration` after it is shown (on the project clock).
    AppSnackBar(const QString &message, std::chrono::milliseconds duration, QWidget *parent = nullptr);
    ~AppSnackBar() override;

    std::chrono::milliseconds displayDuration() const { return m_duration; }
    bool isPersistent() const { return m_persistent; }
    bool isFloating() const { return true; }
    const EdgeBarBorder &shape() const { return m_shape; }
    const SnackBarStyle &style() const { return m_style; }
    // None on a message bar.
    CustomButton *actionButton() const { return m_action; }
    StyledText *messageText() const { return m_message; }

    // Shows the bar floating over the window of `context`, replacing one already shown there.
    void showIn(QWidget *context);
    // Hides and deletes it.
    void dismiss();
    // The bar shown over `window`, if any.
    static AppSnackBar *shownIn(const QWidget *window);

    QSize sizeHint() const override;

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUp();
    void place();
    void layoutContent();
    // Where the message starts.
    int textLeft() const;

    SnackBarAction m_actionInfo;
    SnackBarStyle m_style;
    EdgeBarBorder m_shape;
    StyledText *m_message;
    CustomButton *m_action = nullptr;
    std::chrono::milliseconds m_duration = kDisplayDuration;
    bool m_persistent = true;
    bool m_dismissed = false;
};

// The snack bar's text: Geist, 13 px at the UI zoom (not the text unit), weight 400, line height
// 19 px, in the style's text colour.
TextStyle appSnackBarTextStyle();

// Builds the snack bar with `action`; show it with `showIn`.
AppSnackBar *appSnackBar(SnackBarAction action);

// Builds a message bar shown for `duration`; show it with `showIn`.
AppSnackBar *appMessageSnackBar(const QString &message, std::chrono::milliseconds duration);

} // namespace kestrevan
