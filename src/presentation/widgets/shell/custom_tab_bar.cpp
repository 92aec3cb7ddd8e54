/*
 * Lays out a row of equal tabs and a container that insets that row by a gutter. Each new set of
 * options passes through one build step: the relay learns the selection, the tabs are reused or
 * recreated, and each gets its label, tap callback, fill edge and slot. A tap travels back only as
 * an index, so the highlight moves once the owner sends options with a new selection. Geometry is
 * recomputed after a build, a resize or a change of UI units.
 */
#include "presentation/widgets/shell/custom_tab_bar.h"

#include "core/theme/ui_scale.h"
#include "presentation/widgets/motion/sweep_relay.h"
#include "presentation/widgets/shell/main_tab.h"

#include <QResizeEvent>

#include <cmath>

namespace kestrevan {

CustomTabBar::CustomTabBar(TabBarOptions options, QWidget *parent) : QWidget(parent), m_options(std::move(options))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        layoutTabs();
    });
    build();
}

CustomTabBar::~CustomTabBar()
{
    // The relay goes before the tabs' fills stop following it.
    delete m_relay.data();
}

SweepRelay &CustomTabBar::relay()
{
    // The pointer is guarded, so a relay destroyed elsewhere reads as null here and is replaced.
    if (!m_relay)
        m_relay = new SweepRelay(this);
    return *m_relay;
}

void CustomTabBar::setOptions(TabBarOptions options)
{
    m_options = std::move(options);
    build();
}

void CustomTabBar::setSelectedIndex(int index)
{
    TabBarOptions next = m_options;
    next.selectedIndex = index;
    setOptions(std::move(next));
}

void CustomTabBar::build()
{
    SweepRelay &sweep = relay();
    // Comes before the loop below, which asks the relay for edges and slots that must belong to
    // the new selection.
    sweep.select(m_options.selectedIndex, this);
    // Only a different number of tabs recreates the widgets; with the same number they stay and
    // take the new labels.
    if (m_tabs.size() != m_options.tabs.size()) {
        qDeleteAll(m_tabs);
        m_tabs.clear();
        for (int i = 0; i < m_options.tabs.size(); ++i) {
            auto *tab = new MainTab({}, this);
            tab->show();
            m_tabs.append(tab);
        }
        updateGeometry();
    }
    for (int i = 0; i < m_tabs.size(); ++i) {
        const bool selected = i == m_options.selectedIndex;
        m_tabs[i]->setOptions({.label = m_options.tabs[i],
                               .isSelected = selected,
                               .onTap =
                                   [this, i] {
                                       // Looks the callback up at tap time, so a tap reaches the
                                       // one from the latest options.
                                       if (m_options.onTabSelected)
                                           m_options.onTabSelected(i);
                                   },
                               .fillEdge = sweep.edgeFor(selected),
                               .slot = sweep.slot(i)});
        // A tab without a key gets an empty name, which also clears a key from earlier options.
        m_tabs[i]->setObjectName(m_options.tourKeys.value(i));
    }
    // Needed even at an unchanged size: new tabs have no geometry yet and no resize event will
    // come.
    layoutTabs();
}

void CustomTabBar::layoutTabs()
{
    const int n = m_tabs.size();
    if (n == 0)
        return;
    const double gap = zoomed(kGap);
    const double share = (width() - gap * (n - 1)) / n;
    const int h = static_cast<int>(std::lround(zoomed(MainTab::kHeight)));
    for (int i = 0; i < n; ++i) {
        // Both edges are rounded from exact positions, so rounding errors don't add up. With 3
        // tabs, a gap of 8 and a width of 401, the share is 128.33 and the tabs span 0–128,
        // 136–265 and 273–401.
        const int left = static_cast<int>(std::lround(i * (share + gap)));
        const int right = static_cast<int>(std::lround(i * (share + gap) + share));
        m_tabs[i]->setGeometry(left, 0, std::max(0, right - left), h);
    }
}

QSize CustomTabBar::sizeHint() const
{
    int widest = 0;
    for (const MainTab *tab : m_tabs)
        widest = std::max(widest, tab->sizeHint().width());
    // Counting at least one tab keeps the gap term from going negative when the bar is empty.
    const int n = std::max<int>(1, m_tabs.size());
    return {static_cast<int>(std::ceil(widest * n + zoomed(kGap) * (n - 1))), static_cast<int>(std::lround(zoomed(MainTab::kHeight)))};
}

QSize CustomTabBar::minimumSizeHint() const
{
    // Zero width lets the bar shrink below its labels, which the tabs then scale down.
    return {0, sizeHint().height()};
}

void CustomTabBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

TabBarContainer::TabBarContainer(TabBarOptions options, QWidget *parent)
    : QWidget(parent), m_bar(new CustomTabBar(std::move(options), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        place();
    });
}

QSize TabBarContainer::sizeHint() const
{
    const QSize bar = m_bar->sizeHint();
    const int gutter = static_cast<int>(std::lround(UiScale::instance().scaleWidth(kGutter)));
    return {bar.width() + 2 * gutter, bar.height()};
}

void TabBarContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void TabBarContainer::place()
{
    const int gutter = static_cast<int>(std::lround(UiScale::instance().scaleWidth(kGutter)));
    m_bar->setGeometry(gutter, 0, std::max(0, width() - 2 * gutter), m_bar->sizeHint().height());
}

} // namespace kestrevan
