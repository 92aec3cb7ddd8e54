/*
 * Assembles a prompt's row from texts supplied by the caller and its own controls, then wraps them
 * in the rule row frame. The options are read only during construction, so a change of the enabled
 * or saving state needs a new row. User actions go straight to the callbacks, and the row does not
 * alter the prompt itself.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_user_row.h"

#include "presentation/screens/settings/coach_callouts/widget/callout_rule_row.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/common/zoomed_layout.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kestrevan {

CalloutUserRow::CalloutUserRow(QWidget *texts, const CalloutUserRowOptions &options,
                               CalloutPreviewCall preview, CalloutUserRowActions actions, QWidget *parent)
    : QWidget(parent), m_opacity(options.enabled ? 1.0 : options.disabledOpacity)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    const QString &prefix = options.namePrefix;
    auto *content = new QWidget;
    content->setObjectName(prefix + QStringLiteral("-content"));
    texts->setParent(content);
    // With its own width ignored, a long text takes just the space the controls leave instead of
    // pushing them out of the row.
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_preview = new CalloutPreviewButton(options.text, std::move(preview), true,
                                         CalloutPreviewButton::kDefaultIconSize);
    m_preview->setObjectName(prefix + QStringLiteral("-preview"));
    // While saving, "Edit" and "Delete" get an empty action. The preview's call above is passed on
    // regardless of `saving`.
    m_edit = calloutTextButton(QStringLiteral("Edit"), options.saving ? nullptr : actions.onEdit);
    m_edit->setObjectName(prefix + QStringLiteral("-edit"));
    m_delete = calloutTextButton(QStringLiteral("Delete"), options.saving ? nullptr : actions.onDelete);
    m_delete->setObjectName(prefix + QStringLiteral("-delete"));
    m_switch = new SettingsSwitch(options.enabled);
    m_switch->setObjectName(prefix + QStringLiteral("-switch"));
    m_switch->setAccessibleName(options.text);
    m_switch->setEnabled(!options.saving);
    // The callbacks are copied into the handler because `actions` ends with the constructor.
    // `saving` is checked again here, so a request arriving from a disabled switch is still
    // dropped.
    connect(m_switch, &SettingsSwitch::toggleRequested, this,
            [onToggle = actions.onToggle, saving = options.saving](bool on) {
                if (onToggle && !saving)
                    onToggle(on);
            });

    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(texts, 1);
    addZoomedSpacing(row, kControlsGap);
    row->addWidget(m_preview, 0, Qt::AlignVCenter);
    addZoomedSpacing(row, kControlSpacing);
    row->addWidget(m_edit, 0, Qt::AlignVCenter);
    addZoomedSpacing(row, kControlSpacing);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    addZoomedSpacing(row, kControlSpacing);
    row->addWidget(m_switch, 0, Qt::AlignVCenter);

    // The effect sits on the content, so texts and controls fade together while the frame's edge
    // bar, outside it, keeps its full strength. An enabled row gets no effect at all.
    if (!options.enabled) {
        auto *fade = new QGraphicsOpacityEffect(content);
        fade->setOpacity(m_opacity);
        content->setGraphicsEffect(fade);
    }
    m_frame = new CalloutRuleRowFrame(options.enabled, content, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_frame);
}

} // namespace kestrevan
