#pragma once

#include "data/models/role_insights/role_insights_data.h"
#include "presentation/widgets/custom/perf_chip.h"

#include <QList>
#include <QWidget>

#include <functional>

namespace kestrevan {

class DisplayText;
class RiLockGlyph;
class RiSectionHeading;
class SweepRelay;

struct RiRoleTabOptions {
    QString label{};
    bool selected = false;
    bool locked = false;
    EdgeDirection direction = EdgeDirection::Left;
    std::optional<SweepSlot> slot{};
    std::function<void()> onTap{};
};

// One role tab: a 40-px skin chip, muted while the role is locked, with a small padlock after the
// label then. A locked tab still selects.
class RiRoleTab : public PerfChip {
    Q_OBJECT

public:
    static constexpr double kHeight = 40;

    explicit RiRoleTab(RiRoleTabOptions options, QWidget *parent = nullptr);

    void setTab(RiRoleTabOptions options);
    const RiRoleTabOptions &tab() const { return m_tab; }
    bool isLocked() const { return m_tab.locked; }
    // The padlock while locked, else none.
    RiLockGlyph *lockGlyph() const;

private:
    static PerfChipOptions chipOptions(const RiRoleTabOptions &tab);

    RiRoleTabOptions m_tab;
};

// The panel's header: the section heading on the left; on the right the player line and the five
// role tabs, most games first, wrapping to the right. A change of role sweeps the selection from
// the old tab to the new one through the header's relay.
class RiPanelHeader : public QWidget {
    Q_OBJECT

public:
    static constexpr double kColumnGap = 24;
    static constexpr double kLineGap = 10;
    static constexpr double kTabSpacing = 8;

    RiPanelHeader(RoleInsightsData data, RiRole role, std::function<void(RiRole)> onRole, QWidget *parent = nullptr);

    // A rebuild with new inputs.
    void setInputs(RoleInsightsData data, RiRole role);

    const RoleInsightsData &data() const { return m_data; }
    RiRole role() const { return m_role; }
    RiSectionHeading *heading() const { return m_heading; }
    DisplayText *playerLine() const { return m_playerLine; }
    const QList<RiRoleTab *> &tabs() const { return m_tabs; }
    // The roles of the tabs, in tab order.
    const QList<RiRole> &tabRoles() const { return m_roles; }
    SweepRelay *relay();

    // "Mid · 12": the role's label and its games (0 when the games map has none).
    static QString tabLabel(const RoleInsightsData &data, RiRole role);
    // No sheet, or fewer games than unlock the role.
    static bool tabLocked(const RoleInsightsData &data, RiRole role);
    static QString eyebrowText(int window);
    static QString playerText(const RoleInsightsData &data);

private:
    void build();

    RoleInsightsData m_data;
    RiRole m_role;
    std::function<void(RiRole)> m_onRole;
    SweepRelay *m_relay = nullptr;
    RiSectionHeading *m_heading;
    DisplayText *m_playerLine;
    QWidget *m_tabsBox;
    QList<RiRoleTab *> m_tabs;
    QList<RiRole> m_roles;
};

} // namespace kestrevan
