/*
 * Lays out the empty view as mark, title and message in one column, with an optional action button
 * below. The widgets are children of this view, so Qt deletes them with it. Stretches at both ends
 * keep the group vertically centred.
 */
#include "presentation/widgets/status/empty_state.h"

#include "core/theme/ds_type.h"
#include "core/theme/status_styles.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/kestrevan_mark.h"
#include "presentation/widgets/display/zoomed_spacing.h"

#include <QVBoxLayout>

namespace kestrevan {

EmptyState::EmptyState(const QString &title, const QString &message, std::optional<QString> actionLabel,
                       std::function<void()> onAction, QWidget *parent)
    : QWidget(parent), m_mark(new KestrevanMark(kMarkSize, emptyStateStyle().mark, false, this)),
      m_title(new DisplayText(title, [] { return DsType::title(); }, Qt::AlignHCenter, 0, this)),
      m_message(new DisplayText(message, [] { return DsType::body(); }, Qt::AlignHCenter, 0, this))
{
    auto *gaps = new ZoomedSpacing(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(m_mark, 0, Qt::AlignHCenter);
    gaps->add(column, 16);
    m_title->setObjectName(QStringLiteral("empty-state-title"));
    column->addWidget(m_title);
    gaps->add(column, 8);
    m_message->setObjectName(QStringLiteral("empty-state-message"));
    m_message->setMaxWidth(kMessageMaxWidth);
    column->addWidget(m_message);
    // An empty std::function tests false, so a label without an action adds neither button nor gap
    // and actionButton() stays null. A label that is present but blank still counts as given.
    if (actionLabel && onAction) {
        gaps->add(column, 24);
        m_action = CustomButton::primary(std::move(onAction), PrimaryButtonOptions{.text = *actionLabel, .size = ButtonSize::Large},
                                         this);
        column->addWidget(m_action, 0, Qt::AlignHCenter);
    }
    column->addStretch();
}

} // namespace kestrevan
