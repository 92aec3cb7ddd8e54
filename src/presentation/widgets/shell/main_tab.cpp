/*
 * Draws one tab of the main bar and derives its look from its options, the sweep cue and the
 * hover, press and focus states. The fill and the cue share the slot from the options, so a fill
 * passing through can recolour a tab that is not selected. New options or a changed cue refresh
 * the surface parameters and then repaint; a change of pointer or focus state only repaints. A
 * label too wide for the tab is scaled down rather than cut.
 */
#include "presentation/widgets/shell/main_tab.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/shell_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/ui_scale.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

MainTab::MainTab(MainTabOptions options, QWidget *parent)
    : PressableWidget({}, parent), m_options(std::move(options)),
      m_fill(new SelectSweepFill(m_options.isSelected, m_options.fillEdge, m_options.slot, this)),
      // Rebuilt only when the cue changes: the label's colour and the glow follow it.
      m_cue(new SweepCueBuilder(
          m_options.slot,
          [this](const SweepCue &) {
              refreshSurface();
              update();
          },
          this))
{
    SettingsButtonNode::installAccessibility();
    connect(m_fill, &SelectSweepFill::changed, this, qOverload<>(&QWidget::update));
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        refreshSurface();
        updateGeometry();
        update();
    });
    setAccessibleName(nodeLabel());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    refreshSurface();
}

MainTab::~MainTab() = default;

void MainTab::setOptions(MainTabOptions options)
{
    // Compared before the move below, which replaces the old label and empties `options`.
    const bool relabelled = options.label != m_options.label;
    const bool selected = options.isSelected;
    m_options = std::move(options);
    m_fill->setDirection(m_options.fillEdge);
    m_fill->setSlot(m_options.slot);
    // Set after the edge and the slot, so that a change of selection already meets the new ones.
    m_fill->setSelected(selected);
    m_cue->setSlot(m_options.slot);
    setAccessibleName(nodeLabel());
    refreshSurface();
    if (relabelled)
        updateGeometry();
    update();
}

TextStyle MainTab::labelStyle()
{
    return AppTextStyles::chipAt(UiScale::instance().zoom());
}

SweepCue MainTab::cue() const
{
    return m_cue->cue();
}

QRgb MainTab::labelColor() const
{
    const MainTabStyle &st = mainTabStyle();
    // A tab covered by the fill takes the ink colour even when it is not selected, as its label
    // then lies on the accent.
    return (m_options.isSelected || cue().covered) ? st.ink : st.muted;
}

QRgb MainTab::outlineColor() const
{
    const MainTabStyle &st = mainTabStyle();
    // Selection wins over hover, press and focus, so a selected tab keeps its accent outline under
    // the pointer.
    if (m_options.isSelected)
        return st.accent;
    const WidgetStates active = WidgetState::Hovered | WidgetState::Pressed | WidgetState::Focused;
    return (states().value() & active) ? st.muted : st.idleOutline;
}

bool MainTab::isGlowing() const
{
    // While the cue reports landing, the selected tab holds its glow back; the cue's next change
    // refreshes the surface.
    return m_options.isSelected && !cue().landing;
}

void MainTab::refreshSurface()
{
    const MainTabStyle &st = mainTabStyle();
    PressableSurfaceParams params;
    params.glowColor = m_options.isSelected ? st.accent : st.muted;
    params.shape = CutShapeBorder(kCut);
    if (isGlowing()) {
        const GlowTheme glow = GlowTheme::of(AppTheme::darkTheme().get());
        params.restGlows = glow.scale({BoxShadow{st.glow, {0, 0}, zoomed(kGlowBlur), 0}});
    }
    // Refreshes come with every set of options and every cue change, so unchanged parameters are
    // not applied again.
    if (params != surface().params())
        surface().setParams(params);
}

void MainTab::statesChanged(WidgetStates)
{
    update(); // the outline follows hover, press and focus
}

QSize MainTab::sizeHint() const
{
    const double w = TextPainter::width(labelStyle(), displayLabel()) + 2 * zoomed(kPaddingHorizontal);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::lround(zoomed(kHeight)))};
}

QSize MainTab::minimumSizeHint() const
{
    // Leaves room for the padding alone, so the tab may become narrower than its label.
    return {static_cast<int>(std::ceil(2 * zoomed(kPaddingHorizontal))), sizeHint().height()};
}

double MainTab::labelScale() const
{
    const double available = width() - 2 * zoomed(kPaddingHorizontal);
    const double natural = TextPainter::width(labelStyle(), displayLabel());
    // Never enlarges, and avoids dividing by zero for an empty label. A label 100 wide with 80
    // available gives 0.8; a tab narrower than its padding gives 0.
    if (natural <= 0 || available >= natural)
        return 1.0;
    return std::max(0.0, available / natural);
}

void MainTab::onActivated()
{
    if (m_options.onTap)
        m_options.onTap();
}

void MainTab::paintContent(QPainter &painter, const QRectF &rect)
{
    // The order matters: the outline goes over the fill, and the label over both.
    m_fill->paint(painter, rect, CutShapeBorder(kCut), mainTabStyle().accent);
    CutShapeBorder(kCut, BorderSide::inside(outlineColor(), 1.0)).paint(painter, rect, &m_paths);

    const TextStyle style = labelStyle().withColor(labelColor());
    const QString label = displayLabel();
    const QSizeF natural = TextPainter::size(style, label);
    const double scale = labelScale();
    painter.save();
    // Moves the origin to the scaled label's left edge on the middle line. With the centre at 100,
    // a width of 100 and a scale of 0.8 it lies at 60, and the label spans 60 to 140.
    painter.translate(rect.center().x() - natural.width() * scale / 2, rect.center().y());
    painter.scale(scale, scale);
    TextPainter::draw(painter, QRectF(0, -natural.height() / 2, natural.width(), natural.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, label, style);
    painter.restore();
}

} // namespace kestrevan
