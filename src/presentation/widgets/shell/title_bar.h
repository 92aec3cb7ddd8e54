#pragma once

#include "presentation/widgets/shell/title_bar_status_icons.h"

#include <QPointer>
#include <QWidget>

namespace kestrevan {

class NavigationHistory;
class TitleBarButton;
class TitleBarNameMark;
class WindowManagerControls;

// What the bar works with; absent parts leave their buttons without an action.
struct TitleBarServices {
    NavigationHistory *history = nullptr;
    TitleBarCoachSources coach{};
    TitleBarUpdateSources updates{};
    WindowManagerControls *window = nullptr; // outlives the bar
};

// The bar across the top of the frameless window. From the left: the window's close, minimise
// and maximise buttons in the first 76 px, back and forward, the drag area (a drag moves the
// window, a double click maximises or restores it), the coach and update status icons, 8 px.
// The product name sits centred over it all and lets the pointer through.
class TitleBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kHeight = 32;
    static constexpr double kWindowButtonsWidth = 76;
    static constexpr double kWindowButtonWidth = 24;
    static constexpr double kEndSpace = 8;

    // Height in design pixels for a ratio of physical to design pixels: a whole number of
    // physical pixels; 32 for a ratio that is not a finite number above 0.
    static double heightFor(double ratio);

    explicit TitleBar(TitleBarServices services = {}, QWidget *parent = nullptr);
    ~TitleBar() override;

    TitleBarButton *backButton() const { return m_back; }
    TitleBarButton *forwardButton() const { return m_forward; }
    TitleBarButton *closeButton() const { return m_close; }
    TitleBarButton *minimizeButton() const { return m_minimize; }
    TitleBarButton *maximizeButton() const { return m_maximize; }
    QWidget *dragRegion() const { return m_drag; }
    QWidget *nameMark() const;
    TitleBarCoachIcon *coachIcon() const { return m_coach; }
    TitleBarUpdateIcon *updateIcon() const { return m_update; }
    bool isListening() const { return m_listening; }
    int rebuildCount() const { return m_rebuilds; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onHistoryChanged();
    void rebuildNavigation();
    void syncMaximizeButton();
    void watchWindow();
    void arrange();

    QPointer<NavigationHistory> m_history;
    TitleBarButton *m_close;
    TitleBarButton *m_minimize;
    TitleBarButton *m_maximize;
    TitleBarButton *m_back;
    TitleBarButton *m_forward;
    QWidget *m_drag;
    TitleBarCoachIcon *m_coach;
    TitleBarUpdateIcon *m_update;
    TitleBarNameMark *m_name;
    QPointer<QWidget> m_watchedWindow;
    bool m_listening = false;
    bool m_rebuildScheduled = false;
    int m_rebuilds = 0;
};

// The title bar above the application's content. The bar takes `TitleBar::heightFor` of the
// screen's ratio (UI zoom included), a strip of the bar's colour runs one physical pixel further
// to hide the seam, and the content takes the rest of the height, never less than 0. It is also
// the layer that floats the update card above both.
class WindowChrome final : public QWidget {
    Q_OBJECT

public:
    WindowChrome(QWidget *child, TitleBar *titleBar, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    TitleBar *titleBar() const { return m_titleBar; }
    // The bar's height in logical pixels, at this widget's ratio and zoom.
    double barHeight() const;

    // The chrome that holds `widget`, if any.
    static WindowChrome *of(const QWidget *widget);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void arrange();

    QPointer<QWidget> m_child;
    TitleBar *m_titleBar;
};

} // namespace kestrevan
