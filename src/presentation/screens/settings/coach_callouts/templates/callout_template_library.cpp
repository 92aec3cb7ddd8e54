/*
 * Shows the starter templates as tappable rows in a dialog and hands the picked one back through a
 * future. The rows are built before the dialog itself, because the base class takes its content in
 * the constructor. A tapped row closes the dialog around it with its template wrapped in a
 * QVariant, and showCalloutTemplateLibrary unwraps that, turning a result that holds no template
 * into none.
 */
#include "presentation/screens/settings/coach_callouts/templates/callout_template_library.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/callout_screen_styles.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// A hover highlight and no splash.
PressableSurfaceParams templateRowSurface()
{
    // The hover highlight does not come from this surface: paintContent fills it in.
    PressableSurfaceParams params;
    params.enabled = false;
    return params;
}

} // namespace

CalloutTemplateRow::CalloutTemplateRow(CalloutTemplate entry, QWidget *parent)
    : PressableWidget(templateRowSurface(), parent), m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("callout-template-row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *texts = new QWidget;
    // Ignored keeps a long description from widening the row through its size hint. With stretch 1
    // below, the texts get the width that the tag and the gap leave over.
    texts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_title = new StyledText(m_entry.title);
    m_title->followStyle(&AppTextStyles::control);
    column->addWidget(m_title);
    addZoomedSpacing(column, kLineGap);
    m_description = new StyledText(m_entry.description);
    m_description->followStyle(&AppTextStyles::small);
    column->addWidget(m_description);

    const CalloutScreenStyle &style = calloutScreenStyle();
    m_tag = m_entry.isTimed() ? new SettingsTag(kTimedTag, style.timedTag)
                              : new SettingsTag(kSmartTag, style.smartTag);
    auto *row = new QHBoxLayout(this);
    setZoomedMargins(row,
                     QMargins(kPaddingHorizontal, kPaddingVertical, kPaddingHorizontal, kPaddingVertical));
    row->setSpacing(0);
    row->addWidget(texts, 1);
    addZoomedSpacing(row, kTagGap);
    row->addWidget(m_tag, 0, Qt::AlignVCenter);
}

// Works only for a row inside a dialog, which is looked up from the row. The QVariant holds its
// own copy of the template, so the result outlives the row.
void CalloutTemplateRow::choose()
{
    closeDialogOf(this, QVariant::fromValue(m_entry));
}

void CalloutTemplateRow::paintContent(QPainter &painter, const QRectF &rect)
{
    // Child widgets paint after their parent, so the texts and the tag stay on top of the fill.
    // fromRgba keeps the colour's alpha, which the plain QColor constructor would drop.
    if (states().has(WidgetState::Hovered))
        painter.fillRect(rect, QColor::fromRgba(calloutScreenStyle().templateHover));
}

namespace {

SettingsDialogOptions templateLibraryOptions()
{
    auto *rows = new QWidget;
    rows->setObjectName(QStringLiteral("callout-template-rows"));
    // The rows take the dialog's full width.
    rows->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The line goes before each row but the first, so three templates would get two lines and none
    // at the edges.
    for (qsizetype i = 0; i < kCalloutTemplates.size(); ++i) {
        if (i > 0)
            column->addWidget(new SettingsHairline);
        column->addWidget(new CalloutTemplateRow(kCalloutTemplates[i]));
    }
    const CalloutDialogCloser closer;
    CustomButton *close =
        closer.bind(calloutTextButton(QStringLiteral("Close"), closer.action(), false, ButtonSize::Medium));
    close->setObjectName(QStringLiteral("callout-templates-close"));
    SettingsDialogOptions options;
    options.title = CalloutTemplateLibrary::kTitle;
    options.body = CalloutTemplateLibrary::kBody;
    options.content = rows;
    options.actions = {close};
    // The width covers the padding on both sides as well, so that the rows themselves keep
    // kRowsWidth.
    options.width = CalloutTemplateLibrary::kRowsWidth + 2 * SettingsDialog::kPadding;
    return options;
}

} // namespace

CalloutTemplateLibrary::CalloutTemplateLibrary(QWidget *parent)
    : SettingsDialog(templateLibraryOptions(), parent)
{
    setObjectName(QStringLiteral("callout-template-library"));
}

QList<CalloutTemplateRow *> CalloutTemplateLibrary::rows() const
{
    // The search goes down through all levels, which it must, since the rows sit inside the
    // content widget and not directly under the dialog.
    return findChildren<CalloutTemplateRow *>();
}

QFuture<std::optional<CalloutTemplate>> showCalloutTemplateLibrary(QWidget *context)
{
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    return DialogRoute::open(context, new CalloutTemplateLibrary, route).then([](const QVariant &result) {
        // An empty result cannot convert to a template, so a dismissal ends here as none.
        if (!result.canConvert<CalloutTemplate>())
            return std::optional<CalloutTemplate>();
        return std::optional<CalloutTemplate>(result.value<CalloutTemplate>());
    });
}

} // namespace kestrevan
