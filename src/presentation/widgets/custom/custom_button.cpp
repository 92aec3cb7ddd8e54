/*
 * Turns the caller's options and the theme into a ButtonLook, and sizes and paints the button from
 * it. The static resolve makes the choices, surfaceParams passes the glow, shape and enabled flag
 * to the pressable base, and refreshLook repeats both when the UI units change. The size hint, the
 * content layout and the painting read the stored m_look, so it must be refreshed before they run.
 * A button without a callback is disabled. The named factories only fill in options and end in the
 * same constructor.
 */
#include "presentation/widgets/custom/custom_button.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/argb.h"
#include "core/theme/color_tokens.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace kestrevan {

namespace {

// Top and bottom padding at zoom 1 when the options give none. It bounds the content but does not
// set the button's height, which comes from heightFor or the options.
constexpr double kVerticalPadding = 10;

} // namespace

QString buttonVariantName(ButtonVariant variant)
{
    switch (variant) {
    case ButtonVariant::Filled:
        return QStringLiteral("filled");
    case ButtonVariant::Outlined:
        return QStringLiteral("outlined");
    case ButtonVariant::Text:
        return QStringLiteral("text");
    case ButtonVariant::Underlined:
        return QStringLiteral("underlined");
    }
    // Reached only by a value outside the enum.
    return {};
}

QString buttonSizeName(ButtonSize size)
{
    switch (size) {
    case ButtonSize::Small:
        return QStringLiteral("small");
    case ButtonSize::Medium:
        return QStringLiteral("medium");
    case ButtonSize::Large:
        return QStringLiteral("large");
    case ButtonSize::ExtraLarge:
        return QStringLiteral("extraLarge");
    }
    return {};
}

std::optional<QRgb> ButtonLook::overlay(WidgetStates states) const
{
    // Tested before hover, since a button pressed with the mouse is normally hovered as well and
    // the stronger tint should win.
    if (states.testFlag(WidgetState::Pressed))
        return argb::withOpacity(foreground, 0.1);
    if (states.testFlag(WidgetState::Hovered))
        return argb::withOpacity(foreground, 0.06);
    return std::nullopt;
}

// The result is already in zoomed units, so callers must not zoom it again.
double CustomButton::heightFor(ButtonSize size)
{
    switch (size) {
    case ButtonSize::Small:
        return zoomed(36);
    case ButtonSize::Medium:
        return zoomed(44);
    case ButtonSize::Large:
        return AppDimensions::buttonHeightLg();
    case ButtonSize::ExtraLarge:
        // This size borrows a dimension named for something else; changing that dimension changes
        // the button's height too.
        return AppDimensions::paddingProfileEditDialog();
    }
    return zoomed(44);
}

QSizeF CustomButton::cutFor(ButtonSize size)
{
    switch (size) {
    case ButtonSize::Small:
        return zoomed(CutShapeBorder::kCutSmall);
    case ButtonSize::Medium:
    case ButtonSize::Large:
        return zoomed(CutShapeBorder::kCutDefault);
    case ButtonSize::ExtraLarge:
        return zoomed(CutShapeBorder::kCutLarge);
    }
    return zoomed(CutShapeBorder::kCutDefault);
}

TextStyle CustomButton::labelStyleFor(ButtonSize size)
{
    if (size == ButtonSize::Small)
        return AppTextStyles::buttonSmall();
    // Built from the text unit of the moment, so a stored label style goes stale when the unit
    // changes; refreshLook replaces it.
    return AppTextStyles::controlAt(UiScale::instance().textUnit());
}

// Returns a reference into `theme`, which must outlive its use. An unknown variant falls back to
// the filled style.
const ButtonStyle &CustomButton::styleFor(ButtonVariant variant, const ThemeData &theme)
{
    switch (variant) {
    case ButtonVariant::Filled:
        return theme.filledButton;
    case ButtonVariant::Outlined:
        return theme.outlinedButton;
    case ButtonVariant::Text:
        return theme.textButton;
    case ButtonVariant::Underlined:
        return theme.underlinedButton;
    }
    return theme.filledButton;
}

ButtonLook CustomButton::resolve(const CustomButtonOptions &options)
{
    return resolve(options, *AppTheme::darkTheme());
}

// Picks most values from the options first, then from the theme's style for the variant, then from
// a constant. It runs before the button's own members exist, so it may depend only on its
// arguments and on global theme and scale state.
ButtonLook CustomButton::resolve(const CustomButtonOptions &o, const ThemeData &theme)
{
    ButtonLook look;
    // The flag beats the declared variant for fill, colours, outline and glow.
    look.variant = o.isOutlined ? ButtonVariant::Outlined : o.variant;
    const ButtonStyle &st = styleFor(look.variant, theme);
    const QRgb styleFill = st.background.value_or(tokens::clear);
    // Filled and text buttons take the caller's fill; the others stay clear.
    const bool ownFill = look.variant == ButtonVariant::Filled || look.variant == ButtonVariant::Text;
    look.fill = ownFill ? o.backgroundColor.value_or(styleFill) : styleFill;
    look.foreground = o.textColor.value_or(st.foreground.value_or(tokens::textStrong));
    switch (look.variant) {
    case ButtonVariant::Filled:
        look.glowColor = look.fill;
        break;
    case ButtonVariant::Outlined:
        look.glowColor = o.borderColor.value_or(look.foreground);
        break;
    case ButtonVariant::Text:
    case ButtonVariant::Underlined:
        look.glowColor = look.foreground;
        break;
    }
    // A border colour only recolours a side that the style already has; without one, no outline is
    // drawn.
    if (st.restingSide)
        look.outline = o.borderColor ? st.restingSide->withColor(*o.borderColor) : *st.restingSide;

    // An explicit glow option decides. Otherwise the style must glow at rest and the caller must
    // not have changed the fill: a background equal to the style's own, as primary passes, keeps
    // the glow, and another colour turns it off.
    const bool glowOn =
        o.glow.value_or(st.glowsAtRest && (!o.backgroundColor || *o.backgroundColor == styleFill));
    if (glowOn)
        look.restGlows = GlowTheme::of(&theme).scale({st.restGlow.scaled(UiScale::instance().zoom())});

    // Having a radius also selects the shape: rounded corners when set, cut corners when empty.
    // The surface, the fill and the outline all test it.
    if (o.borderRadius)
        look.cornerRadius = zoomed(*o.borderRadius);
    look.cut = cutFor(o.size);
    // The foreground goes on last and replaces a colour in the caller's text style. It also
    // ensures that the label has a colour, which the underline colour below reads without a check.
    look.labelStyle = o.textStyle.value_or(labelStyleFor(o.size)).withColor(look.foreground);
    // The declared variant, not the effective one: an outlined underlined button keeps its line.
    look.underline = styleFor(o.variant, theme).underline;
    look.underlineColor = o.textColor.value_or(*look.labelStyle.color);
    look.padding = o.padding ? zoomed(*o.padding)
                             : QMarginsF(AppDimensions::spaceXl(), zoomed(kVerticalPadding),
                                         AppDimensions::spaceXl(), zoomed(kVerticalPadding));
    return look;
}

// A shape is set only for cut corners; with a corner radius the surface has just the radius to go
// by.
PressableSurfaceParams CustomButton::surfaceParams(const ButtonLook &look, bool enabled)
{
    PressableSurfaceParams params;
    params.glowColor = look.glowColor;
    params.enabled = enabled;
    params.borderRadius = look.cornerRadius.value_or(AppDimensions::radiusMd());
    if (!look.cornerRadius)
        params.shape = CutShapeBorder(look.cut);
    params.restGlows = look.restGlows;
    params.hoverLift = 0;
    return params;
}

// The base needs its parameters before the members exist, so the look is resolved once from the
// argument and again from the stored options. m_look reads m_options, which must therefore be
// declared before it.
CustomButton::CustomButton(CustomButtonOptions options, QWidget *parent)
    : PressableWidget(surfaceParams(resolve(options), static_cast<bool>(options.onPressed)), parent),
      m_options(std::move(options)), m_look(resolve(m_options))
{
    setEnabled(static_cast<bool>(m_options.onPressed));
    setAccessibleName(text());
    if (m_options.customContent) {
        // The button takes ownership of the content. The option is cleared so that m_content is
        // the one pointer used from here on.
        m_content = m_options.customContent;
        m_options.customContent = nullptr;
        m_content->setParent(this);
        // Clicks on the content are clicks on the button.
        m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Keyboard focus stays with the button itself.
        m_content->setFocusPolicy(Qt::NoFocus);
        // Changing the parent hides a widget in Qt, so it has to be shown again.
        m_content->show();
    }
    QSizePolicy policy(m_options.isFullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                       QSizePolicy::Fixed);
    setSizePolicy(policy);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        // Comes first, because the new size hint is worked out from the refreshed look.
        refreshLook();
        updateGeometry();
        update();
    });
    // The look is already resolved; this call also gives the content its palette and first
    // position.
    refreshLook();
}

CustomButton::~CustomButton() = default;

CustomButton *CustomButton::primary(std::function<void()> onPressed, PrimaryButtonOptions o, QWidget *parent)
{
    const ButtonStyle &st = AppTheme::darkTheme()->filledButton;
    CustomButtonOptions options;
    options.onPressed = std::move(onPressed);
    options.text = o.text;
    options.customContent = o.customContent;
    options.size = o.size;
    options.isFullWidth = o.isFullWidth;
    options.variant = ButtonVariant::Filled;
    // Handing over the style's own fill counts as unchanged in resolve, so the resting glow is
    // kept.
    options.backgroundColor = st.background;
    options.textColor = o.textColor ? o.textColor : st.foreground;
    return new CustomButton(std::move(options), parent);
}

CustomButton *CustomButton::outlined(std::function<void()> onPressed, OutlinedButtonOptions o,
                                     QWidget *parent)
{
    const ButtonStyle &st = AppTheme::darkTheme()->outlinedButton;
    CustomButtonOptions options;
    options.onPressed = std::move(onPressed);
    options.text = o.text;
    options.customContent = o.customContent;
    options.size = o.size;
    options.isFullWidth = o.isFullWidth;
    options.isOutlined = true;
    options.variant = ButtonVariant::Outlined;
    options.backgroundColor = st.background;
    options.textColor = st.foreground;
    // With the side's colour passed on, resolve also uses it for the glow, in place of the text
    // colour.
    if (st.restingSide)
        options.borderColor = st.restingSide->color;
    options.borderRadius = o.borderRadius;
    return new CustomButton(std::move(options), parent);
}

// An outlined button whose corners are always cut, because the radius is left empty.
CustomButton *CustomButton::ghost(std::function<void()> onPressed, GhostButtonOptions o, QWidget *parent)
{
    return outlined(std::move(onPressed),
                    {.text = o.text,
                     .customContent = o.customContent,
                     .size = o.size,
                     .isFullWidth = o.isFullWidth,
                     .borderRadius = std::nullopt},
                    parent);
}

void CustomButton::refreshLook()
{
    // Large sizes, the padding and the label follow the scaler.
    CustomButtonOptions options = m_options;
    m_look = resolve(options);
    surface().setParams(surfaceParams(m_look, isEnabled()));
    // Drops the paths cached for the old sizes.
    m_paths.clear();
    if (m_content) {
        QPalette pal = m_content->palette();
        // The content fades with the rest of a disabled button.
        const QColor foreground = QColor::fromRgba(
            isEnabled() ? m_look.foreground : argb::scaleOpacity(m_look.foreground, kDisabledOpacity));
        // Qt widgets read their text colour from different roles: labels from WindowText, buttons
        // from ButtonText and edits from Text.
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            pal.setColor(role, foreground);
        m_content->setPalette(pal);
    }
    // New padding moves the content even when the button keeps its size and gets no resize event.
    layoutContent();
}

// A width in the options is the whole width, padding included. Otherwise a 52.3 px label with 12
// px padding on each side gives 12 + 53 + 12 = 77.
QSize CustomButton::sizeHint() const
{
    const QMarginsF &pad = m_look.padding;
    double contentWidth = 0;
    if (m_content)
        contentWidth = contentSize().width();
    else
        contentWidth = TextPainter::width(m_look.labelStyle, text());
    const double width =
        m_options.width ? zoomed(*m_options.width) : pad.left() + std::ceil(contentWidth) + pad.right();
    // Neither the content nor the vertical padding adds to the height, so tall content is squeezed
    // by layoutContent rather than enlarging the button.
    const double height = m_options.height ? zoomed(*m_options.height) : heightFor(m_options.size);
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::round(height)));
}

QPainterPath CustomButton::shapePath(const QRectF &rect)
{
    if (m_look.cornerRadius) {
        QPainterPath path;
        path.addRoundedRect(rect, *m_look.cornerRadius, *m_look.cornerRadius);
        return path;
    }
    return m_paths.path(rect, m_look.cut);
}

// Paints fill, state tint, outline and label in that order, so the tint never covers the line or
// the text.
void CustomButton::paintContent(QPainter &painter, const QRectF &rect)
{
    const QPainterPath shape = shapePath(rect);
    if (qAlpha(m_look.fill) > 0)
        painter.fillPath(shape, QColor::fromRgba(m_look.fill));
    // A disabled control shows no state overlay, whatever the states say.
    if (const std::optional<QRgb> overlay = m_look.overlay(states().value()); overlay && isEnabled())
        painter.fillPath(shape, QColor::fromRgba(*overlay));
    if (m_look.outline) {
        if (m_look.cornerRadius) {
            const double w = m_look.outline->width;
            QPainterPath line;
            // The pen is centred on its path: radius 8 and width 2 give a path 1 px inside with
            // radius 7, so the outer edge keeps radius 8.
            const double r = std::max(0.0, *m_look.cornerRadius - w / 2);
            line.addRoundedRect(rect.adjusted(w / 2, w / 2, -w / 2, -w / 2), r, r);
            painter.strokePath(line, QPen(QColor::fromRgba(m_look.outline->color), w));
        } else {
            CutShapeBorder(m_look.cut, *m_look.outline).paint(painter, rect, &m_paths);
        }
    }
    // The content is a child widget and paints itself over this; it gets no label or underline.
    if (m_content)
        return;

    // One line, centred, never wrapped or elided.
    const QString label = text();
    const QRectF inner = rect.marginsRemoved(m_look.padding);
    TextPainter::draw(painter, inner, Qt::AlignCenter, label, m_look.labelStyle);
    if (m_look.underline && !label.isEmpty()) {
        const QFont font = m_look.labelStyle.font();
        // Measured for the device being painted, so the line matches the font's resolution there.
        const QFontMetricsF metrics(font, painter.device());
        const double lineBox = m_look.labelStyle.lineHeight();
        // Centres the line box, then the font's ascent and descent within it. For an inner top of
        // 0, height 24, line box 20, ascent 12 and descent 4, top is 2 and the baseline 2 + 2 + 12
        // = 16.
        const double top = inner.top() + (inner.height() - lineBox) / 2;
        const double baseline =
            top + (lineBox - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
        const double width = TextPainter::width(m_look.labelStyle, label);
        const double left = inner.left() + (inner.width() - width) / 2;
        const double y = baseline + metrics.underlinePos();
        painter.save();
        // At least 1 px, so the line does not fade out at small font sizes.
        painter.setPen(QPen(QColor::fromRgba(m_look.underlineColor), std::max(1.0, metrics.lineWidth())));
        painter.drawLine(QPointF(left, y), QPointF(left + width, y));
        painter.restore();
    }
}

// The callback may close the window that owns this button, so nothing that uses its members should
// follow the call.
void CustomButton::onActivated()
{
    if (m_options.onPressed)
        m_options.onPressed();
}

double CustomButton::paintOpacity() const
{
    return m_options.onPressed ? 1.0 : kDisabledOpacity;
}

void CustomButton::statesChanged(WidgetStates)
{
    update(); // the overlay follows the states at once
}

void CustomButton::resizeEvent(QResizeEvent *event)
{
    PressableWidget::resizeEvent(event);
    layoutContent();
}

QSize CustomButton::contentSize() const
{
    if (!m_content)
        return QSize(0, 0);
    // A widget without a layout has no size hint; its fixed or minimum size stands in.
    const QSize hint = m_content->sizeHint();
    const QSize base = hint.isValid() ? hint : QSize(0, 0);
    // The maximum is applied last and wins. A hint of 80 × 20 with a minimum width of 100 gives
    // 100 × 20.
    return base.expandedTo(m_content->minimumSize()).boundedTo(m_content->maximumSize());
}

// Centres the content inside the padding, shrinking it when it does not fit but never stretching
// it to fill.
void CustomButton::layoutContent()
{
    if (!m_content)
        return;
    const QRect inner = rect().marginsRemoved(m_look.padding.toMargins());
    // Padding can exceed the button: 20 px above and below in a height of 36 leaves -4, which
    // becomes 0 here.
    const QSize size = contentSize().boundedTo(inner.size()).expandedTo(QSize(0, 0));
    QRect box(QPoint(0, 0), size);
    box.moveCenter(inner.center());
    m_content->setGeometry(box);
}

} // namespace kestrevan
