/*
 * Builds the panel's header from the role insights data: a heading, a player line and a row of
 * role tabs. The widgets are made once, with blank tabs, and build() fills them in from the stored
 * data and role, in the constructor and again on setInputs(). In build() the relay learns the
 * selected index before the tabs ask it for their edge and slot. A tap goes out through the role
 * callback, and the selection moves when setInputs() brings the new role back.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_panel_header.h"

#include "core/theme/role_insights_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_atoms.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_section_heading.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/chrome/ri_text.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/motion/sweep_relay.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// The tracking is a fraction of the text size: at zoom 1 the spacing is 11 × 0.16 = 1.76 px.
constexpr double kRiPlayerLineSize = 11;
constexpr double kRiPlayerLineTracking = 0.16;

} // namespace

// The base class is initialised first, so chipOptions() reads the options before they are moved
// into m_tab.
RiRoleTab::RiRoleTab(RiRoleTabOptions options, QWidget *parent)
    : PerfChip(chipOptions(options), parent), m_tab(std::move(options))
{
}

// Translates a tab into chip options. A locked tab keeps its onTap, as the lock affects the looks
// alone, and its padlock colour depends on whether the tab is selected.
PerfChipOptions RiRoleTab::chipOptions(const RiRoleTabOptions &tab)
{
    PerfChipOptions options;
    options.label = tab.label;
    options.selected = tab.selected;
    options.onTap = tab.onTap;
    options.muted = tab.locked;
    options.height = kHeight;
    options.direction = tab.direction;
    options.sweepSlot = tab.slot;
    if (tab.locked) {
        const RiChromeStyle &style = riChromeStyle();
        // A locked tab gets a new glyph on each call, so fetch it through lockGlyph() after
        // setTab() instead of keeping an old pointer.
        options.trailing = new RiLockGlyph(tab.selected ? style.lockOnSelected : style.lockMuted);
    }
    return options;
}

void RiRoleTab::setTab(RiRoleTabOptions options)
{
    m_tab = std::move(options);
    setOptions(chipOptions(m_tab));
}

RiLockGlyph *RiRoleTab::lockGlyph() const
{
    // An unlocked tab has no trailing widget, and qobject_cast turns that null into a null result.
    return qobject_cast<RiLockGlyph *>(options().trailing.data());
}

// The heading reads m_data.window and not data.window, because data has been moved from by then;
// m_data must therefore stay declared before m_heading.
RiPanelHeader::RiPanelHeader(RoleInsightsData data, RiRole role, std::function<void(RiRole)> onRole, QWidget *parent)
    : QWidget(parent), m_data(std::move(data)), m_role(role), m_onRole(std::move(onRole)),
      m_heading(new RiSectionHeading(eyebrowText(m_data.window), QStringLiteral("Performance "), QStringLiteral("Web"))),
      m_playerLine(new DisplayText(
          {}, [] { return RiText::label(riChromeStyle().playerLine, zoomed(kRiPlayerLineSize), kRiPlayerLineTracking); },
          Qt::AlignRight, 1)),
      m_tabsBox(new QWidget)
{
    setObjectName(QStringLiteral("ri-panel-header"));
    m_playerLine->setObjectName(QStringLiteral("ri-player-line"));
    // The Ignored width keeps a long player name from widening the header; the line takes the
    // width the column has.
    m_playerLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *tabs = new WrapLayout(kTabSpacing, kTabSpacing, m_tabsBox);
    tabs->setRunAlignment(Qt::AlignRight);
    for (int i = 0; i < 5; ++i) {
        auto *tab = new RiRoleTab({});
        tab->setObjectName(QStringLiteral("ri-role-tab-%1").arg(i));
        tabs->addWidget(tab);
        m_tabs.append(tab);
    }

    auto *right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    right->addWidget(m_playerLine);
    addZoomedSpacing(right, static_cast<int>(kLineGap));
    right->addWidget(m_tabsBox);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // The heading has no stretch and the right column takes the remaining width. Both are aligned
    // to the bottom, so they share a lower edge when the tabs wrap and the column grows taller.
    row->addWidget(m_heading, 0, Qt::AlignBottom);
    row->addLayout(right, 1);
    right->setAlignment(Qt::AlignBottom);
    UiScale::follow(this, [row] { row->setSpacing(zoomedPx(kColumnGap)); });
    build();
}

// Created on first use, which is the constructor's call to build(), and owned by the header as its
// QObject parent.
SweepRelay *RiPanelHeader::relay()
{
    if (!m_relay)
        m_relay = new SweepRelay(this);
    return m_relay;
}

QString RiPanelHeader::tabLabel(const RoleInsightsData &data, RiRole role)
{
    return RiRoleX::label(role) + QStringLiteral(" · ") + QString::number(data.gamesByRole.value(role, 0));
}

bool RiPanelHeader::tabLocked(const RoleInsightsData &data, RiRole role)
{
    return data.isLocked(role);
}

QString RiPanelHeader::eyebrowText(int window)
{
    return QStringLiteral("Profile · %1-game window").arg(window);
}

QString RiPanelHeader::playerText(const RoleInsightsData &data)
{
    return (data.playerName + QStringLiteral(" · ") + data.rankName).toUpper();
}

// The order of the roles can change with the data, so a tab widget stands for a position and not
// for a fixed role; use tabRoles() to find which role a tab shows.
void RiPanelHeader::setInputs(RoleInsightsData data, RiRole role)
{
    m_data = std::move(data);
    m_role = role;
    build();
}

void RiPanelHeader::build()
{
    m_roles = m_data.rolesByGames();
    SweepRelay *sweep = relay();
    // Selects by position in m_roles, so the list is refreshed first. A role that is not in the
    // list gives -1.
    sweep->select(static_cast<int>(m_roles.indexOf(m_role)), this);
    m_heading->setTexts(eyebrowText(m_data.window), QStringLiteral("Performance "), QStringLiteral("Web"));
    m_playerLine->setText(playerText(m_data));
    for (int i = 0; i < m_tabs.size(); ++i) {
        // With fewer roles than tabs, value(i) returns a default role instead of reading past the
        // end.
        const RiRole role = m_roles.value(i);
        const bool selected = role == m_role;
        RiRoleTabOptions tab;
        tab.label = tabLabel(m_data, role);
        tab.selected = selected;
        tab.locked = tabLocked(m_data, role);
        tab.direction = sweep->edgeFor(selected);
        tab.slot = sweep->slot(i);
        // The role is captured by value, and each build replaces the callback, so a tap reports
        // the role the tab shows now.
        tab.onTap = [this, role] {
            if (m_onRole)
                m_onRole(role);
        };
        m_tabs[i]->setTab(std::move(tab));
    }
    // New labels can change how the tabs wrap, so the box's height has to be asked for again.
    m_tabsBox->updateGeometry();
}

} // namespace kestrevan
