#pragma once

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>

#include <functional>

namespace kestrevan {

// The main layout's content area: the routed page inset by the page gutter on both sides, at
// least as tall as the area, scrolled vertically. It keeps one scroll position per screen name:
// every change of the offset is written under the current screen's name, and coming back to a
// screen puts its last offset back.
class MainLayoutScrollArea final : public QScrollArea {
    Q_OBJECT

public:
    // The distance a touchpad has to pull down at the top before the page refreshes.
    static constexpr double kPullDistance = 80;

    // The horizontal inset of the page: 120 width units less 16, never below 0.
    static double pageGutter();

    explicit MainLayoutScrollArea(QWidget *page, QWidget *parent = nullptr);
    ~MainLayoutScrollArea() override;

    QWidget *page() const { return m_page; }

    // Makes `name` the current screen (its position is made on first use) and puts its last
    // offset back when the page is long enough for it; otherwise the offset is clamped, or, with
    // `clampShortfall` false, left at 0 for the caller to restore later.
    void setCurrentScreen(const QString &name, bool clampShortfall = true);
    QString currentScreen() const { return m_current; }
    // Every screen name that has had a position, in order of first use.
    QStringList knownScreens() const { return m_known; }
    // The last offset seen for each screen name.
    QHash<QString, double> offsets() const { return m_offsets; }

    double offset() const;
    // The furthest the page can scroll now (the page is measured first).
    double maxScrollExtent();
    void jumpTo(double offset);

    // What a touchpad pull at the top runs; empty: no pull-to-refresh.
    void setOnPull(std::function<void()> onPull) { m_onPull = std::move(onPull); }
    bool pullEnabled() const { return bool(m_onPull); }

    // Sizes the page to the area now.
    void relayout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void onOffsetChanged(int value);
    bool onWheel(QWheelEvent *event);

    QPointer<QWidget> m_page;
    QWidget *m_column;
    QString m_current;
    QStringList m_known;
    QHash<QString, double> m_offsets;
    bool m_switching = false;
    std::function<void()> m_onPull;
    double m_pulled = 0;
    bool m_pullFired = false;
};

} // namespace kestrevan
