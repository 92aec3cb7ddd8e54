#include "presentation/screens/settings/widget/settings_chip.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "core/theme/text_painter.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

const CutShapeBorder kShape{CutShapeBorder::kCutDefault};

// Lines of `text` wrapped at `width`, laid out by the same rules as they are painted. A label
// that fits by its measured advance stays on one line: the layout's own width differs from the
// measured one by a fraction of a pixel, which must not wrap the last letter of a chip at its
// natural size.
QList<QPair<QString, double>> wrapLines(const QString &text, const TextStyle &style, double width)
{
    const double natural = TextPainter::width(style, text);
    if (natural <= width + 1.0)
        return {{text, natural}};
    const QFont font = style.font();
    QList<QPair<QString, double>> lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(1.0, width));
        lines.append({text.mid(line.textStart(), line.textLength()).trimmed(), line.naturalTextWidth()});
    }
    layout.endLayout();
    return lines;
}

} // namespace

SettingsChip::SettingsChip(SettingsChipOptions options, QWidget *parent)
    : PressableWidget({}, parent), m_style(AppTheme::darkTheme()->chip), m_options(std::move(options)),
      m_fill(new SelectSweepFill(m_options.selected, m_options.direction, m_options.slot, this)),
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
    setAccessibleName(nodeLabel());
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(!m_options.fit);
    setSizePolicy(policy);
    UiScale::follow(this, [this] { refreshSurface(); });
}

SettingsChip::~SettingsChip() = default;

void SettingsChip::setOptions(SettingsChipOptions options)
{
    const bool selected = options.selected;
    const bool resized = options.label != m_options.label || options.fit != m_options.fit ||
                         options.iconSize != m_options.iconSize ||
                         static_cast<bool>(options.iconBuilder) != static_cast<bool>(m_options.iconBuilder);
    m_options = std::move(options);
    m_fill->setDirection(m_options.direction);
    m_fill->setSlot(m_options.slot);
    m_fill->setSelected(selected);
    m_cue->setSlot(m_options.slot);
    setAccessibleName(nodeLabel());
    refreshSurface();
    if (resized)
        updateGeometry();
    update();
}

void SettingsChip::setSelected(bool selected)
{
    SettingsChipOptions next = m_options;
    next.selected = selected;
    setOptions(std::move(next));
}

TextStyle SettingsChip::labelStyle()
{
    return AppTextStyles::chip();
}

SweepCue SettingsChip::cue() const
{
    return m_cue->cue();
}

QRgb SettingsChip::labelColor() const
{
    return m_style.labelColor((m_options.selected || cue().covered) ? WidgetState::Selected : WidgetStates());
}

bool SettingsChip::isGlowing() const
{
    return m_options.glow && m_options.selected && !cue().landing;
}

void SettingsChip::refreshSurface()
{
    PressableSurfaceParams params;
    // The hover glow takes the selected fill, or the plain label colour.
    params.glowColor = m_options.selected ? m_style.fill(WidgetState::Selected) : m_style.labelColor({});
    const double zoom = UiScale::instance().zoom();
    params.shape = kShape.scaled(zoom);
    if (isGlowing()) {
        const GlowTheme glow = GlowTheme::of(AppTheme::darkTheme().get());
        params.restGlows = glow.scale({m_style.selectedGlow.scaled(zoom)});
    }
    if (params != surface().params())
        surface().setParams(params);
}

double SettingsChip::iconExtent() const
{
    return m_options.iconBuilder ? zoomed(m_options.iconSize.width() + kIconGap) : 0.0;
}

QSizeF SettingsChip::labelNaturalSize() const
{
    return TextPainter::size(labelStyle(), displayLabel());
}

QSize SettingsChip::sizeHint() const
{
    const QSizeF label = labelNaturalSize();
    const double content = std::max(label.height(), m_options.iconBuilder ? zoomed(m_options.iconSize.height()) : 0.0);
    const double w = label.width() + iconExtent() + 2 * zoomed(kPaddingHorizontal + kBorderWidth);
    const double h = content + 2 * zoomed(kPaddingVertical + kBorderWidth);
    return {static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h))};
}

QSize SettingsChip::minimumSizeHint() const
{
    if (m_options.fit)
        return {static_cast<int>(std::ceil(2 * zoomed(kPaddingHorizontal + kBorderWidth) + iconExtent())), sizeHint().height()};
    return {static_cast<int>(std::ceil(2 * zoomed(kPaddingHorizontal + kBorderWidth) + iconExtent() + 1)), sizeHint().height()};
}

int SettingsChip::heightForWidth(int width) const
{
    if (m_options.fit)
        return sizeHint().height();
    const double textWidth = width - 2 * zoomed(kPaddingHorizontal + kBorderWidth) - iconExtent();
    const int lines = std::max<int>(1, wrapLines(displayLabel(), labelStyle(), textWidth).size());
    const double content =
        std::max(lines * labelStyle().lineHeight(), m_options.iconBuilder ? zoomed(m_options.iconSize.height()) : 0.0);
    return static_cast<int>(std::ceil(content + 2 * zoomed(kPaddingVertical + kBorderWidth)));
}

double SettingsChip::labelScale() const
{
    if (!m_options.fit)
        return 1.0;
    const double available = width() - 2 * zoomed(kPaddingHorizontal + kBorderWidth) - iconExtent();
    const double natural = labelNaturalSize().width();
    if (natural <= 0 || available >= natural)
        return 1.0;
    return std::max(0.0, available / natural);
}

void SettingsChip::onActivated()
{
    // A copy: the tap may give the chip new options, which would free the running callback.
    if (const std::function<void()> tap = m_options.onTap)
        tap();
}

void SettingsChip::paintContent(QPainter &painter, const QRectF &rect)
{
    const WidgetStates selected = m_options.selected ? WidgetState::Selected : WidgetStates();
    const double zoom = UiScale::instance().zoom();
    const CutShapeBorder shape = kShape.scaled(zoom);
    const double border = zoomed(kBorderWidth);
    painter.fillPath(m_paths.path(rect, shape.cut()), QColor::fromRgba(m_style.fill({})));
    m_fill->paint(painter, rect.adjusted(border, border, -border, -border), shape, m_style.fill(WidgetState::Selected));
    CutShapeBorder(shape.cut(), m_style.side(selected).scaled(zoom)).paint(painter, rect, &m_paths);

    const QRgb color = labelColor();
    const TextStyle style = labelStyle().withColor(color);
    const double padH = zoomed(kPaddingHorizontal + kBorderWidth);
    const double padV = zoomed(kPaddingVertical + kBorderWidth);
    const QRectF content = rect.adjusted(padH, padV, -padH, -padV);
    const QString label = displayLabel();

    if (m_options.fit) {
        const double scale = labelScale();
        const QSizeF natural = labelNaturalSize();
        const double rowWidth = iconExtent() + natural.width() * scale;
        double x = content.center().x() - rowWidth / 2;
        if (m_options.iconBuilder) {
            const QSizeF icon = zoomed(m_options.iconSize);
            m_options.iconBuilder(painter, QRectF(QPointF(x, content.center().y() - icon.height() / 2), icon), color);
            x += iconExtent();
        }
        painter.save();
        painter.translate(x, content.center().y());
        painter.scale(scale, scale);
        TextPainter::draw(painter, QRectF(0, -natural.height() / 2, natural.width(), natural.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, label, style);
        painter.restore();
        return;
    }

    const double textWidth = std::max(1.0, content.width() - iconExtent());
    const auto lines = wrapLines(label, style, textWidth);
    const double lineHeight = style.lineHeight();
    double widest = 0;
    for (const auto &line : lines)
        widest = std::max(widest, line.second);
    const double rowWidth = iconExtent() + std::min(widest, textWidth);
    double x = content.center().x() - rowWidth / 2;
    if (m_options.iconBuilder) {
        const QSizeF icon = zoomed(m_options.iconSize);
        m_options.iconBuilder(painter, QRectF(QPointF(x, content.center().y() - icon.height() / 2), icon), color);
        x += iconExtent();
    }
    double y = content.center().y() - lines.size() * lineHeight / 2;
    for (const auto &line : lines) {
        TextPainter::draw(painter, QRectF(x, y, std::min(widest, textWidth), lineHeight), Qt::AlignHCenter | Qt::AlignVCenter,
                          line.first, style);
        y += lineHeight;
    }
}

} // namespace kestrevan
