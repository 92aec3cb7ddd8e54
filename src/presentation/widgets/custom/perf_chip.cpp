#include "presentation/widgets/custom/perf_chip.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_tokens.h"
#include "core/theme/text_painter.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/motion/select_sweep.h"

#include <QAccessible>
#include <QPainter>

#include <cmath>

namespace kestrevan {

PerfChip::PerfChip(PerfChipOptions options, QWidget *parent)
    : PressableWidget({}, parent), m_style(AppTheme::darkTheme()->chip), m_options(std::move(options)),
      m_fill(new SelectSweepFill(m_options.selected, m_options.direction, std::nullopt, this))
{
    connect(m_fill, &SelectSweepFill::changed, this, qOverload<>(&QWidget::update));
    setAccessibleName(m_options.label);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    UiScale::follow(this, [this] {
        refreshSurface();
        updateGeometry();
    });
}

PerfChip::~PerfChip() = default;

void PerfChip::setOptions(PerfChipOptions options)
{
    const bool resized = options.label != m_options.label || options.height != m_options.height;
    m_options = std::move(options);
    m_fill->setDirection(m_options.direction);
    m_fill->setSelected(m_options.selected);
    setAccessibleName(m_options.label);
    refreshSurface();
    if (resized)
        updateGeometry();
    update();
}

QSizeF PerfChip::cut() const
{
    return m_options.height >= 36 ? CutShapeBorder::kCutDefault : CutShapeBorder::kCutSmall;
}

QRgb PerfChip::labelColor() const
{
    if (m_options.selected)
        return m_style.labelColor(WidgetState::Selected);
    return m_options.muted ? tokens::textMuted : m_style.labelColor({});
}

void PerfChip::refreshSurface()
{
    PressableSurfaceParams params;
    params.glowColor = m_options.selected ? m_style.fill(WidgetState::Selected) : m_style.labelColor({});
    const double zoom = UiScale::instance().zoom();
    params.shape = CutShapeBorder(cut()).scaled(zoom);
    if (m_options.selected) {
        const GlowTheme glow = GlowTheme::of(AppTheme::darkTheme().get());
        params.restGlows = glow.scale({m_style.selectedGlow.scaled(zoom)});
    }
    if (params != surface().params())
        surface().setParams(params);
}

QSize PerfChip::sizeHint() const
{
    const double w = TextPainter::width(AppTextStyles::chip(), displayLabel()) + 2 * zoomed(kPaddingHorizontal + kBorderWidth);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(zoomed(m_options.height)))};
}

void PerfChip::onActivated()
{
    if (m_options.onTap)
        m_options.onTap();
}

void PerfChip::paintContent(QPainter &painter, const QRectF &rect)
{
    const WidgetStates selected = m_options.selected ? WidgetState::Selected : WidgetStates();
    const CutShapeBorder shape = CutShapeBorder(cut()).scaled(UiScale::instance().zoom());
    const double border = zoomed(kBorderWidth);
    painter.fillPath(m_paths.path(rect, shape.cut()), QColor::fromRgba(m_style.fill({})));
    m_fill->paint(painter, rect.adjusted(border, border, -border, -border), shape, m_style.fill(WidgetState::Selected));
    CutShapeBorder(shape.cut(), m_style.side(selected).scaled(UiScale::instance().zoom())).paint(painter, rect, &m_paths);
    TextPainter::draw(painter, rect, Qt::AlignCenter, displayLabel(), AppTextStyles::chip().withColor(labelColor()));
}

} // namespace kestrevan
