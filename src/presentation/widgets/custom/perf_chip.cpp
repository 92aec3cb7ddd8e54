/*
 * Draws a selectable chip and keeps its painted row, child views and surface in step with one set
 * of options. The options feed a sweep fill, whose changes ask for a repaint, and a cue builder,
 * whose changes also refresh the surface parameters. Colours are worked out while painting from
 * the options, the cue and the interaction states. Painting, the size hint and child placement
 * share the same row measurements, so a change of options or zoom has to refresh the surface, the
 * geometry and the placed children together.
 */
#include "presentation/widgets/custom/perf_chip.h"

#include "core/theme/app_theme.h"
#include "core/theme/color_tokens.h"
#include "core/theme/perf_type.h"
#include "core/theme/text_painter.h"
#include "core/theme/theme_extensions.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/motion/select_sweep.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

constexpr WidgetStates kPerfChipActive = WidgetStates(WidgetState::Hovered) | WidgetState::Pressed;

// The key paints nothing and lets the mouse through, so presses over it still reach the chip.
QWidget *perfChipKey(const QString &name, QWidget *parent)
{
    auto *key = new QWidget(parent);
    key->setObjectName(name);
    key->setAttribute(Qt::WA_TransparentForMouseEvents);
    return key;
}

} // namespace

// The fill and the cue builder read m_options, not the parameter, which has already been moved
// from. This relies on m_options being declared before them in the class.
PerfChip::PerfChip(PerfChipOptions options, QWidget *parent)
    : PressableWidget({}, parent), m_style(AppTheme::darkTheme()->chip), m_options(std::move(options)),
      m_fill(new SelectSweepFill(m_options.selected, m_options.direction, m_options.sweepSlot, this)),
      // Rebuilt only when the cue changes: the label, the bar and the glow follow it.
      m_cue(new SweepCueBuilder(
          m_options.sweepSlot,
          [this](const SweepCue &) {
              refreshSurface();
              update();
          },
          this)),
      m_bodyKey(perfChipKey(QStringLiteral("perf-chip-body"), this)),
      m_verdictKey(perfChipKey(QStringLiteral("perf-chip-verdict-bar"), this))
{
    SettingsButtonNode::installAccessibility();
    connect(m_fill, &SelectSweepFill::changed, this, qOverload<>(&QWidget::update));
    setAccessibleName(nodeLabel());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    adoptTrailing();
    UiScale::follow(this, [this] {
        refreshSurface();
        updateGeometry();
        placeParts();
    });
}

PerfChip::~PerfChip() = default;

void PerfChip::setOptions(PerfChipOptions options)
{
    // A replaced trailing view is released only while it is still this chip's child; one that
    // moved to another parent is left alone, and passing the same view again keeps it.
    if (m_options.trailing && m_options.trailing != options.trailing && m_options.trailing->parent() == this)
        m_options.trailing->deleteLater();
    const bool selected = options.selected;
    m_options = std::move(options);
    // Direction and slot go in before the selection, so a run started by a changed selection uses
    // the new edge and slot.
    m_fill->setDirection(m_options.direction);
    m_fill->setSlot(m_options.sweepSlot);
    m_fill->setSelected(selected);
    m_cue->setSlot(m_options.sweepSlot);
    setAccessibleName(nodeLabel());
    adoptTrailing();
    refreshSurface();
    updateGeometry();
    // Placed by hand because a new label or trailing view may leave the chip's size unchanged, and
    // then no resize event arrives to do it.
    placeParts();
    update();
}

void PerfChip::adoptTrailing()
{
    if (QWidget *trailing = m_options.trailing) {
        trailing->setParent(this);
        // Qt hides a widget when its parent is set, so it has to be shown again.
        trailing->show();
    }
}

QSizeF PerfChip::cut() const
{
    // Decided on the unzoomed height, so zooming never switches the cut: 36 takes the default one
    // and 35 the small one at any zoom.
    return m_options.height >= 36 ? CutShapeBorder::kCutDefault : CutShapeBorder::kCutSmall;
}

SweepCue PerfChip::cue() const
{
    return m_cue->cue();
}

bool PerfChip::isLit() const
{
    return m_options.selected || cue().covered;
}

bool PerfChip::isGlowing() const
{
    return m_options.selected && !cue().landing;
}

// Goes by the selection alone, not by isLit: a chip that a travelling fill merely covers keeps its
// resting or hover border.
QRgb PerfChip::borderColor(WidgetStates interaction) const
{
    if (m_options.selected)
        return m_style.side(WidgetState::Selected).color;
    return interaction.testAnyFlags(kPerfChipActive) ? tokens::textBody : m_style.side({}).color;
}

// The first match wins: lit, then muted, then hovered or pressed. A muted chip therefore does not
// brighten its label under the pointer.
QRgb PerfChip::labelColor(WidgetStates interaction) const
{
    if (isLit())
        return m_style.labelColor(WidgetState::Selected);
    if (m_options.muted)
        return tokens::textMuted;
    return interaction.testAnyFlags(kPerfChipActive) ? tokens::textStrong : m_style.labelColor({});
}

std::optional<QRgb> PerfChip::verdictBarColor() const
{
    if (!m_options.verdictColor)
        return std::nullopt;
    // While lit, the bar drops its own colour for the selected label's, since it then stands on
    // the accent fill.
    return isLit() ? m_style.labelColor(WidgetState::Selected) : *m_options.verdictColor;
}

void PerfChip::refreshSurface()
{
    PressableSurfaceParams params;
    params.glowColor = m_options.selected ? m_style.fill(WidgetState::Selected) : m_style.labelColor({});
    const double zoom = UiScale::instance().zoom();
    params.shape = CutShapeBorder(cut()).scaled(zoom);
    if (isGlowing()) {
        const GlowTheme glow = GlowTheme::of(AppTheme::darkTheme().get());
        params.restGlows = glow.scale({m_style.selectedGlow.scaled(zoom)});
    }
    params.hoverLift = m_options.selected ? 0 : 1;
    // Parameters are handed over only when they differ, so calls that change nothing leave the
    // surface as it is.
    if (params != surface().params())
        surface().setParams(params);
}

// For a 40 px label at zoom 1 with a verdict bar and a 16 px trailing view: 40 + (2 + 8) + (6 +
// 16) = 72. The trailing width is added unscaled, as it is already in widget pixels.
double PerfChip::rowWidth() const
{
    double width = TextPainter::width(PerfType::chip(), displayLabel());
    if (m_options.verdictColor)
        width += zoomed(kVerdictBarWidth + kVerdictGap);
    if (m_options.trailing)
        width += zoomed(kTrailingGap) + trailingSize().width();
    return width;
}

// The trailing view's hint within its own limits (a fixed-size view may give no hint).
QSize PerfChip::trailingSize() const
{
    const QWidget *trailing = m_options.trailing;
    if (!trailing)
        return {};
    return trailing->sizeHint().expandedTo(trailing->minimumSize()).boundedTo(trailing->maximumSize());
}

// The row is centred when the chip is given more than its natural width.
double PerfChip::rowStart() const
{
    // With a 72 px row, a 120 px chip starts it at 24 and a 96 px chip at 12. Anything narrower
    // still starts at the padding, so the row overruns on the right.
    return std::max(zoomed(kPaddingHorizontal), (width() - rowWidth()) / 2.0);
}

QRectF PerfChip::verdictBarRect() const
{
    if (!m_options.verdictColor)
        return {};
    const double inset = zoomed(kVerdictBarInset);
    // At height 36 and zoom 1 the bar is 36 - 2 * 6 = 24 px tall; a chip of 12 px or less gets a
    // zero height instead of a negative one.
    return {rowStart(), inset, zoomed(kVerdictBarWidth), std::max(0.0, zoomed(m_options.height) - 2 * inset)};
}

QSize PerfChip::sizeHint() const
{
    const double w = rowWidth() + 2 * zoomed(kPaddingHorizontal);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(zoomed(m_options.height)))};
}

void PerfChip::placeParts()
{
    m_bodyKey->setGeometry(rect());
    m_verdictKey->setVisible(m_options.verdictColor.has_value());
    m_verdictKey->setGeometry(verdictBarRect().toRect());
    if (QWidget *trailing = m_options.trailing) {
        const QSize size = trailingSize();
        // Aligned to the end of the row, which leaves the gap after the label: a row starting at
        // 24, 72 wide with a 16 px view, puts it at 80.
        const double x = rowStart() + rowWidth() - size.width();
        trailing->setGeometry(static_cast<int>(std::round(x)), (height() - size.height()) / 2, size.width(),
                              size.height());
        // The body key spans the whole chip, so the trailing view is lifted above it.
        trailing->raise();
    }
}

void PerfChip::resizeEvent(QResizeEvent *event)
{
    PressableWidget::resizeEvent(event);
    placeParts();
}

void PerfChip::onActivated()
{
    // A copy: the tap may give the chip new options, which would free the running callback.
    if (const std::function<void()> tap = m_options.onTap)
        tap();
}

void PerfChip::statesChanged(WidgetStates)
{
    // Border and label colours are read from the states during painting, so a repaint is enough.
    update();
}

void PerfChip::paintContent(QPainter &painter, const QRectF &rect)
{
    const WidgetStates interaction = states().value();
    const CutShapeBorder shape = CutShapeBorder(cut()).scaled(UiScale::instance().zoom());
    const double border = zoomed(kBorderWidth);
    painter.fillPath(m_paths.path(rect, shape.cut()), QColor::fromRgba(m_style.fill({})));
    // Inset by the border width so the accent fill stays inside the outline, which is painted
    // after it.
    m_fill->paint(painter, rect.adjusted(border, border, -border, -border), shape, m_style.fill(WidgetState::Selected));
    BorderSide side = m_style.side({});
    side.color = borderColor(interaction);
    CutShapeBorder(shape.cut(), side.scaled(UiScale::instance().zoom())).paint(painter, rect, &m_paths);

    // Advances along the row in the same order and with the same gaps as rowWidth adds them; the
    // two must change together.
    double x = rect.left() + rowStart();
    if (const std::optional<QRgb> bar = verdictBarColor()) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(*bar));
        const double radius = zoomed(2);
        painter.drawRoundedRect(verdictBarRect().translated(rect.topLeft()), radius, radius);
        painter.restore();
        x += zoomed(kVerdictBarWidth + kVerdictGap);
    }
    const TextStyle label = PerfType::chip().withColor(labelColor(interaction));
    const double labelWidth = TextPainter::width(label, displayLabel());
    TextPainter::draw(painter, QRectF(x, rect.top(), labelWidth + 1, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      displayLabel(), label);
}

} // namespace kestrevan
