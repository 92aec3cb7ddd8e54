/*
 * Shows the role hotkeys as settings rows and keeps them in step with the goal provider. The
 * provider's change signal runs refresh(), which sets the status text and the Dota tag, then lets
 * rebuildSlots() decide whether the rows must be replaced. A press on Edit or Reset carries the
 * row's position to edit() or reset(), which ask again whether the backend is ready. The provider
 * is optional: without it the group shows the offline text and has no rows.
 */
#include "presentation/screens/settings/hotkeys/role_hotkeys_group.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/hotkey_chip_widget.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan {

RoleHotkeysGroup::RoleHotkeysGroup(Dependencies dependencies, QWidget *parent)
    : QWidget(parent), m_deps(std::move(dependencies))
{
    m_status = new RowStatus;
    m_detected = new SettingsTag(QStringLiteral("Dota 2 detected"));
    auto *header = new SettingsRow({.title = QStringLiteral("Role override hotkeys"),
                                    .subtitleView = m_status,
                                    .trailing = m_detected});
    m_slotsHost = new QWidget;
    m_slotsLayout = new QVBoxLayout(m_slotsHost);
    m_slotsLayout->setContentsMargins(0, 0, 0, 0);
    m_slotsLayout->setSpacing(0);
    m_group = new SettingsGroup(QStringLiteral("HOTKEYS"), {header, m_slotsHost}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_group);

    if (m_deps.goals) {
        connect(m_deps.goals, &GoalSettingProvider::changed, this, &RoleHotkeysGroup::refresh);
        // After the first frame: what the group shows is refreshed from the controller and the coach.
        QPointer<GoalSettingProvider> goals(m_deps.goals);
        // Queued, so the loads run from the event loop once the constructor has returned. With
        // `this` as context the call is dropped if the group is destroyed first; the QPointer
        // covers the provider going first.
        QMetaObject::invokeMethod(
            this,
            [goals] {
                if (!goals)
                    return;
                goals->loadHotkeyBindings();
                goals->loadDotaKeybinds();
                goals->refreshDotaDetected();
            },
            Qt::QueuedConnection);
    }
    // Gives the group its first content from what the provider holds now, as the queued loads have
    // not run yet.
    refresh();
}

// The order here is the order of the rows, and the position string is the key for looking up a
// binding. The table is built on the first call and lives until the program ends, so references
// into it stay valid.
const QList<std::pair<QString, QString>> &RoleHotkeysGroup::roleSlots()
{
    static const QList<std::pair<QString, QString>> table{{QStringLiteral("1"), QStringLiteral("Carry")},
                                                          {QStringLiteral("2"), QStringLiteral("Mid")},
                                                          {QStringLiteral("3"), QStringLiteral("Offlane")},
                                                          {QStringLiteral("4"), QStringLiteral("Soft Support")},
                                                          {QStringLiteral("5"), QStringLiteral("Hard Support")}};
    return table;
}

// Looks the label up in roleSlots(): "3" gives "Offlane". A position outside the table gives a
// null string, not an error.
QString RoleHotkeysGroup::roleOf(const QString &position)
{
    for (const auto &[at, label] : roleSlots())
        if (at == position)
            return label;
    return QString();
}

void RoleHotkeysGroup::refresh()
{
    const bool ready = m_deps.goals && m_deps.goals->isBackendReady();
    m_status->text()->setText(ready ? kOnline : kOffline);
    m_detected->setVisible(m_deps.goals && m_deps.goals->isDotaDetected());
    rebuildSlots();
}

// Works in two passes: it first describes the wanted rows as a list of strings, then, if that list
// differs from the last one, drops the old rows and builds new ones.
void RoleHotkeysGroup::rebuildSlots()
{
    // The controller notifies for much else: rows are only rebuilt when what they show changed.
    QStringList shown;
    if (m_deps.goals && m_deps.goals->hotkeyBindings()) {
        // With tokens "Ctrl" and "F1" and no collision, slot 1 adds "1:Ctrl F1:". Whatever else a
        // row comes to display must be added to this list too, or a change in it will not reach
        // the screen.
        shown << (m_deps.goals->isBackendReady() ? QStringLiteral("ready") : QStringLiteral("offline"));
        for (const auto &[position, hotkey] : m_deps.goals->hotkeyBindings()->bindings())
            shown << position + u':' + hotkey.toDisplayTokens().join(u' ') + u':' +
                         m_deps.goals->checkDotaCollision(hotkey.key(), hotkey.modifiers()).value_or(QString());
    }
    // m_shown starts unset, which differs even from an empty list, so the first call gets past
    // this check.
    if (m_shown == shown)
        return;
    m_shown = shown;
    // takeAt() hands over the layout item but not its widget, so the two are disposed of
    // separately.
    while (QLayoutItem *item = m_slotsLayout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            old->hide();
            // Deferred, so that a button stays alive if the rebuild happens inside its own press
            // handler.
            old->deleteLater();
        }
        delete item;
    }
    // The entries point at widgets that are about to be deleted, so the list is emptied before the
    // early return below.
    m_slotRows.clear();
    if (!m_deps.goals || !m_deps.goals->hotkeyBindings())
        return;
    const HotkeyBindingModel &bindings = *m_deps.goals->hotkeyBindings();
    const bool ready = m_deps.goals->isBackendReady();
    const HotkeyRowsStyle style;
    // Walks the table, not the bindings, to keep the order fixed. A slot without a binding gets no
    // row.
    for (const auto &[position, role] : roleSlots()) {
        const std::optional<SingleHotkey> binding = bindings.binding(position);
        if (!binding)
            continue;
        SlotRow slot;
        slot.position = position;
        auto *trailing = new QWidget;
        auto *line = new QHBoxLayout(trailing);
        line->setContentsMargins(0, 0, 0, 0);
        UiScale::follow(trailing, [line] { line->setSpacing(zoomedPx(8)); });
        slot.caps = new HotkeyChipWidget(binding->toDisplayTokens(), trailing);
        line->addWidget(slot.caps);

        CustomButtonOptions edit;
        edit.text = QStringLiteral("Edit");
        edit.variant = ButtonVariant::Outlined;
        edit.size = ButtonSize::Small;
        CustomButtonOptions reset;
        reset.text = QStringLiteral("Reset");
        reset.variant = ButtonVariant::Text;
        reset.size = ButtonSize::Small;
        // While the backend is away the buttons get no handler. Readiness is part of the compared
        // list, so a reconnect rebuilds the rows with handlers.
        if (ready) {
            const QString at = position;
            edit.onPressed = [this, at] { this->edit(at); };
            reset.onPressed = [this, at] { this->reset(at); };
        }
        slot.edit = new CustomButton(edit, trailing);
        slot.edit->setObjectName(QStringLiteral("hotkey-edit-") + position);
        slot.reset = new CustomButton(reset, trailing);
        slot.reset->setObjectName(QStringLiteral("hotkey-reset-") + position);
        line->addWidget(slot.edit);
        line->addWidget(slot.reset);

        SettingsRowOptions options;
        options.title = HotkeyCaptureDialog::casedRole(role);
        options.trailing = trailing;
        if (const auto action = m_deps.goals->checkDotaCollision(binding->key(), binding->modifiers())) {
            slot.collision = new StyledText(HotkeyCaptureDialog::collisionText(*action),
                                            AppTextStyles::small().withColor(style.collision));
            options.subtitleView = slot.collision;
        }
        // Asks for rows already built, not for the loop's position: if slots 1 and 2 have no
        // binding, slot 3 comes first and gets no line above it.
        if (!m_slotRows.isEmpty())
            m_slotsLayout->addWidget(new SettingsHairline(m_slotsHost));
        slot.row = new SettingsRow(options, m_slotsHost);
        m_slotsLayout->addWidget(slot.row);
        m_slotRows.append(slot);
    }
}

// Checks readiness at the time of the press, since the backend may have gone after the row was
// built. The event is logged before the dialog opens, so it counts openings, not saved changes.
void RoleHotkeysGroup::edit(const QString &position)
{
    if (!m_deps.goals || !m_deps.goals->isBackendReady())
        return;
    const QString role = roleOf(position);
    if (m_deps.logEvent)
        m_deps.logEvent(QStringLiteral("b_hotkey_edit"),
                        {{QStringLiteral("position"), position}, {QStringLiteral("role"), role}});
    HotkeyCaptureDialog::open(this, m_deps, position, role);
}

void RoleHotkeysGroup::reset(const QString &position)
{
    if (!m_deps.goals || !m_deps.goals->isBackendReady())
        return;
    const QString role = roleOf(position);
    if (m_deps.logEvent)
        m_deps.logEvent(QStringLiteral("b_hotkey_reset"),
                        {{QStringLiteral("position"), position}, {QStringLiteral("role"), role}});
    // The answer may come after the group is gone, so the callback holds a guarded pointer in
    // place of `this`.
    QPointer<RoleHotkeysGroup> self(this);
    m_deps.goals->resetHotkeyBinding(position, [self, role](std::optional<QString> error) {
        if (!self)
            return;
        if (error)
            self->m_status->result()->show(*error, true);
        else
            self->m_status->result()->show(HotkeyCaptureDialog::casedRole(role) + QStringLiteral(" hotkey reset"));
    });
}

} // namespace kestrevan
