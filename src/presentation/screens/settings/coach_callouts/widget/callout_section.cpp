/*
 * Builds the shared pieces of a callout settings tab: the loading body, the header, the add button
 * and the empty panel. The widgets create their children and layout once, in their constructors,
 * and afterwards only hand them out through getters. On a rebuild the old views are detached and
 * the caller's pointers cleared, so new views can go into the same pointers at once.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_section.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/callout_styles.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/mark_loader.h"
#include "presentation/widgets/status/empty_state.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestrevan {

// The body is returned without a parent, so the caller has to place it in one. Centre alignment
// keeps the loader at its own size instead of stretching it over the body.
QWidget *calloutTabLoadingBody(const QString &text, double size)
{
    auto *centre = new QWidget;
    auto *column = new QVBoxLayout(centre);
    column->addWidget(new MarkLoader(text, size), 0, Qt::AlignCenter);
    return centre;
}

// Works on the addresses of the caller's pointers, so each is null on return although the widget
// itself lives until the event loop runs the deletion. A pointer that is already null is passed
// over, so a second call does nothing.
void retireCalloutTabViews(std::initializer_list<QPointer<QWidget> *> views)
{
    for (QPointer<QWidget> *old : views) {
        if (*old) {
            (*old)->hide();
            (*old)->setParent(nullptr);
            (*old)->deleteLater();
            *old = nullptr;
        }
    }
}

namespace {

CustomButtonOptions calloutAddOptions(const QString &label, std::function<void()> onPress)
{
    const ButtonStyle &st = AppTheme::darkTheme()->filledButton;
    CustomButtonOptions options;
    options.text = label;
    options.onPressed = std::move(onPress);
    options.variant = ButtonVariant::Filled;
    options.backgroundColor = st.background;
    options.textColor = st.foreground;
    return options;
}

} // namespace

CalloutTitleBlock::CalloutTitleBlock(const QString &title, TextStyle (*titleStyle)(), const QString &subtitle,
                                     QWidget *parent)
    : QWidget(parent)
{
    m_title = new StyledText(title, {}, this);
    m_title->followStyle(titleStyle);
    m_subtitle = new StyledText(subtitle, {}, this);
    m_subtitle->followStyle(&AppTextStyles::small);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSubtitleGap);
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
}

CalloutSectionHeader::CalloutSectionHeader(const QString &title, const QString &subtitle, QWidget *trailing,
                                           QWidget *parent)
    : QWidget(parent), m_trailing(trailing)
{
    m_texts = new CalloutTitleBlock(title, &AppTextStyles::title, subtitle, this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_texts, 1);
    // The gap comes only with a trailing widget; without one the texts get the whole width.
    if (trailing) {
        row->addSpacing(kTrailingGap);
        row->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

// `onPress` is copied into the options, not moved: the body still tests it after the base is
// built, and a moved-from function could look empty and put the disabled reason on a working
// button.
CalloutAddButton::CalloutAddButton(const QString &label, std::function<void()> onPress,
                                   std::optional<QString> disabledReason, QWidget *parent)
    : CustomButton(calloutAddOptions(label, onPress), parent)
{
    setObjectName(QStringLiteral("callout-add-button"));
    // A disabled button says why.
    if (!onPress && disabledReason)
        setToolTip(*disabledReason);
}

CalloutEmptyState::CalloutEmptyState(const QString &title, const QString &body, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("callout-empty-state"));
    m_empty = new EmptyState(title, body, std::nullopt, {}, this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->addWidget(m_empty);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void CalloutEmptyState::paintEvent(QPaintEvent *)
{
    // The panel is painted beneath the child widgets. The corners outside the rounded path stay
    // unpainted, so whatever lies behind shows there.
    const CalloutStyle &st = calloutStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), st.emptyRadius, st.emptyRadius);
    painter.fillPath(panel, QColor::fromRgba(st.emptyPanel));
}

} // namespace kestrevan
