#pragma once

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

namespace kestrevan {

class MainTab;
class SweepRelay;

struct TabBarOptions {
    QStringList tabs{};
    // −1: no tab is selected.
    int selectedIndex = -1;
    std::function<void(int index)> onTabSelected{};
    // Anchor keys of the guided tour by tab index; a tab with a key carries it as its object name.
    QMap<int, QString> tourKeys{};
};

// The main tab bar: one row, 40 px high, of equal tabs 8 px apart. It reports the activated
// index and never changes its own selection: the owner rebuilds it (`setOptions`) with the new
// index, and the relay turns a jump over several tabs into one travelling fill.
class CustomTabBar : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGap = 8;

    explicit CustomTabBar(TabBarOptions options, QWidget *parent = nullptr);
    ~CustomTabBar() override;

    // A rebuild: records the selection with the relay and reconfigures the tabs.
    void setOptions(TabBarOptions options);
    const TabBarOptions &options() const { return m_options; }
    void setSelectedIndex(int index);

    MainTab *tab(int index) const { return m_tabs.value(index); }
    int count() const { return m_tabs.size(); }
    // Created on first use.
    SweepRelay &relay();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void build();
    void layoutTabs();

    TabBarOptions m_options;
    QPointer<SweepRelay> m_relay;
    QList<MainTab *> m_tabs;
};

// The bar as the main layout places it: inset by 120 width units left and right, the gutter of
// the app bar and the pages.
class TabBarContainer : public QWidget {
    Q_OBJECT

public:
    static constexpr double kGutter = 120;

    explicit TabBarContainer(TabBarOptions options, QWidget *parent = nullptr);

    CustomTabBar &bar() const { return *m_bar; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    CustomTabBar *m_bar;
};

} // namespace kestrevan
