/*
 * Lets the user choose roles with chips and keeps the choice as a list of role keys. A tap runs
 * through nextRoles(), which works out the new list, then setRoles(), which stores it and updates
 * the chips, and last the callback. The chips hold no choice of their own: refresh() derives their
 * selection from m_roles each time.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_role_selector.h"

#include "core/theme/app_text_styles.h"
#include "data/models/callout_text.h"
#include "presentation/screens/settings/coach_callouts/widget/info_hint.h"
#include "presentation/screens/settings/widget/settings_chip.h"
#include "presentation/widgets/common/wrap_layout.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan {

namespace {
const QString kAllRoles = QStringLiteral("all");
} // namespace

CalloutRoleSelector::CalloutRoleSelector(QStringList roles, std::function<void(const QStringList &)> onChanged,
                                         QWidget *parent)
    : QWidget(parent), m_roles(std::move(roles)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("callout-role-selector"));
    auto *eyebrow = new StyledText(kEyebrow, {}, this);
    eyebrow->followStyle(&AppTextStyles::eyebrow);
    m_hint = new InfoHint(kHint, this);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(0, 0, 0, 0);
    heading->setSpacing(kHintGap);
    heading->addWidget(eyebrow);
    heading->addWidget(m_hint, 0, Qt::AlignVCenter);
    heading->addStretch(1);

    auto *wrap = new WrapLayout(kChipSpacing, kChipSpacing);
    for (const QString &key : calloutRoleKeys()) {
        // The key is captured by value, since the loop's reference is gone by the time a chip is
        // tapped.
        auto *chip = new SettingsChip({.label = roleLabel(key), .onTap = [this, key] { tapped(key); }}, this);
        chip->setObjectName(QStringLiteral("callout-role-") + key);
        wrap->addWidget(chip);
        m_chips.append({key, chip});
    }

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kEyebrowGap);
    column->addLayout(heading);
    column->addLayout(wrap);
    // The chips are created without a selection, so this first call applies the initial roles.
    refresh();
}

bool CalloutRoleSelector::allSelected(const QStringList &roles)
{
    return roles.isEmpty() || roles.contains(kAllRoles);
}

QStringList CalloutRoleSelector::nextRoles(const QStringList &current, const QString &key)
{
    if (key == kAllRoles)
        return {kAllRoles};
    // "All" is dropped as soon as a specific role is tapped: ["all"] plus a tap on one role gives
    // just that role. Tapping the same role again empties the list, which turns back into ["all"],
    // so the result is never empty.
    QStringList next = allSelected(current) ? QStringList() : current;
    if (next.contains(key))
        next.removeAll(key);
    else
        next.append(key);
    return next.isEmpty() ? QStringList{kAllRoles} : next;
}

// Updates the chips without reporting; only tapped() calls m_onChanged.
void CalloutRoleSelector::setRoles(QStringList roles)
{
    m_roles = std::move(roles);
    refresh();
}

// Gives null for a key that has no chip.
SettingsChip *CalloutRoleSelector::chip(const QString &key) const
{
    for (const auto &[chipKey, chip] : m_chips)
        if (chipKey == key)
            return chip;
    return nullptr;
}

void CalloutRoleSelector::tapped(const QString &key)
{
    setRoles(nextRoles(m_roles, key));
    if (m_onChanged)
        m_onChanged(m_roles);
}

void CalloutRoleSelector::refresh()
{
    const bool all = allSelected(m_roles);
    // An empty list selects the "all" chip too, which a plain contains() would miss.
    for (const auto &[key, chip] : m_chips)
        chip->setSelected(key == kAllRoles ? all : m_roles.contains(key));
}

} // namespace kestrevan
