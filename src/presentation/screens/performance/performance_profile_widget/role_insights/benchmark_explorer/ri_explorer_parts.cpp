/*
 * Draws the explorer's outer box and its close button, and lays out the text shown for an
 * unrecognized rank. The frame and the button read their colours from the explorer style at each
 * paint, while the notice is assembled from text labels. The frame's outline and its clip mask
 * come from the same path helper, so drawn and cut corners follow one shape. The button hands its
 * callback and its painting function to PressableTap, and that function picks colours from the
 * widget states it receives.
 */
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_explorer_parts.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/ri_benchmark_explorer_style.h"
#include "core/theme/ui_scale.h"
#include "presentation/screens/performance/performance_profile_widget/role_insights/benchmark_explorer/ri_benchmark_tiles.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// Pressed counts on its own, so a press reported without hover still lights the button.
bool riIsLit(WidgetStates states)
{
    return states.testFlag(WidgetState::Hovered) || states.testFlag(WidgetState::Pressed);
}

// The radius is zoomed at each call, so rect has to be in actual widget pixels.
QPainterPath riFramePath(const QRectF &rect)
{
    QPainterPath path;
    const double radius = zoomed(riBenchmarkExplorerStyle().radius);
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

RiExplorerFrame::RiExplorerFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ri-explorer-frame"));
}

void RiExplorerFrame::paintEvent(QPaintEvent *)
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The fill covers the full box; the border below is inset by half a pixel so its 1 px pen
    // stays inside the widget.
    painter.fillPath(riFramePath(rect()), QColor::fromRgba(style.frameFill));
    painter.setPen(QPen(QColor::fromRgba(style.frameBorder), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(riFramePath(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

// The mask is in widget coordinates, so it is rebuilt for each new size. It cuts whole pixels and
// also takes the corners out of mouse hit testing.
void RiExplorerFrame::resizeEvent(QResizeEvent *)
{
    // Children are cut to the rounded box.
    setMask(riFramePath(rect()).toFillPolygon().toPolygon());
}

// The base starts with empty options and gets the full set through setOptions() once it is
// assembled. The builder captures nothing: the rectangle and states arrive as arguments.
RiCloseButton::RiCloseButton(std::function<void()> onClose, QWidget *parent) : PressableTap({}, parent)
{
    PressableTapOptions options;
    options.onTap = std::move(onClose);
    options.shape = CutShapeBorder(CutShapeBorder::kCutSmall);
    options.builder = [](QPainter &painter, const QRectF &rect, WidgetStates states) {
        const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
        const QPainterPath outline =
            CutShapeBorder::pathFor(rect.adjusted(0.5, 0.5, -0.5, -0.5), zoomed(CutShapeBorder::kCutSmall));
        painter.fillPath(outline, QColor::fromRgba(style.closeFill));
        painter.setPen(QPen(QColor::fromRgba(borderColor(states)), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(outline);
        // Centres the icon: at zoom 1, 16 px in the 28 px box leaves 6 px on each side.
        const double icon = zoomed(kIcon);
        SvgIcon::paint(painter, QRectF(rect.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), kIconPath,
                       iconColor(states));
    };
    options.contentSize = QSize(zoomedPx(kSize), zoomedPx(kSize));
    setOptions(options);
    setToolTip(QStringLiteral("Close"));
    setAccessibleName(QStringLiteral("Close"));
    setObjectName(QStringLiteral("ri-explorer-close"));
    UiScale::follow(this, [this] { setFixedSize(zoomedPx(kSize), zoomedPx(kSize)); });
}

QRgb RiCloseButton::borderColor(WidgetStates states)
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    return riIsLit(states) ? style.closeBorderHover : style.closeBorder;
}

QRgb RiCloseButton::iconColor(WidgetStates states)
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    return riIsLit(states) ? style.closeIconHover : style.closeIcon;
}

RiUnrankedNotice::RiUnrankedNotice(QWidget *parent) : QWidget(parent)
{
    const RiBenchmarkExplorerStyle &style = riBenchmarkExplorerStyle();
    setObjectName(QStringLiteral("ri-unranked-notice"));
    auto *outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    setZoomedMargins(outer, QMargins(24, 32, 24, 40));
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // With no line limit, the longer texts can run over several centred lines within the width
    // cap.
    const auto text = [](const QString &words, TextStyle (*font)(double), QRgb color) {
        DisplayText *label = riExplorerText(words, font, color, 0, Qt::AlignHCenter);
        label->setMaxWidth(kMaxWidth);
        return label;
    };
    column->addWidget(text(kTitle, &AppTextStyles::titleAt, style.strong));
    addZoomedSpacing(column, 8);
    column->addWidget(text(kBody, &AppTextStyles::bodyAt, style.body));
    addZoomedSpacing(column, 12);
    column->addWidget(text(kHint, &AppTextStyles::bodyAt, style.eyebrow));
    UiScale::follow(box, [box] { box->setMaximumWidth(zoomedPx(kMaxWidth)); });
    // The alignment lets the box keep its preferred width, up to the cap, and centres it in the
    // space left by the margins.
    outer->addWidget(box, 0, Qt::AlignHCenter);
}

} // namespace kestrevan
