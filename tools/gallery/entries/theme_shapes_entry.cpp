// Cut-corner shapes, and the theme's buttons, chips, fields, switches and panels in their states.
#include "../gallery_registry.h"
#include "theme_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/cut_shape_border.h"
#include "core/theme/palette.h"
#include "core/theme/text_painter.h"

#include <QPainter>

namespace kestrevan::gallery {
namespace {

using S = WidgetState;

// Going through fromRgba keeps the alpha byte; constructing a QColor directly from a QRgb would
// ignore it and draw translucent colours opaque.
QColor c(QRgb rgba)
{
    return QColor::fromRgba(rgba);
}

// One sample of a control: the name is drawn as its label and the states are what the style is
// asked to resolve. Buttons, chips and fields share it.
struct ShapeStateColumn {
    const char *name;
    WidgetStates states;
};

// Pressed carries Hovered as well, since a mouse press happens with the pointer over the control.
// The right-hand column is placed by a literal 5 for these columns, so adding or removing a state
// means changing that number too.
const ShapeStateColumn kButtonStates[] = {
    {"rest", {}},
    {"hovered", S::Hovered},
    {"focused", S::Focused},
    {"pressed", S::Pressed | S::Hovered},
    {"disabled", S::Disabled},
};

// Lays out the cut samples across the top, the button grid below them, the smaller components to
// the right of the grid and the text fields at the bottom. The paint helpers take their box and
// states as arguments, so the only thing kept between paints is the path cache.
class ShapesPage final : public ThemePage {
protected:
    void paintPage(QPainter &painter) override
    {
        // Held in a local for the whole paint because the button table below stores pointers into
        // it.
        const auto theme = AppTheme::darkTheme();
        const double left = AppDimensions::spaceXl();
        const double gap = AppDimensions::spaceLg();
        const TextStyle label = AppTextStyles::eyebrow();
        const TextStyle note = AppTextStyles::code().withColor(palette::textTertiary);
        double y = heading(painter, QStringLiteral("Shapes and components"));

        // The standard cuts, stroke alignments and clamping.
        y += text(painter, {left, y}, QStringLiteral("CUTS · STROKE ALIGNMENT · CLAMPING"), label) +
             AppDimensions::heightSm();
        const double boxH = AppDimensions::height3xl() * 1.2;
        const double boxW = AppDimensions::space6xl();
        double x = left;
        // Each sample carries its own size because the last two are deliberately too small for
        // their cut.
        struct CutSample {
            QString name;
            CutShapeBorder border;
            QSizeF size;
        };
        const BorderSide hair = BorderSide::inside(palette::hairline, 1);
        // The last number of a side is the stroke alignment: -1 puts the 4 px stroke inside the
        // rectangle, 0 puts 2 px on either side of its edge, and 1 puts it outside. The two final
        // samples exercise clamping: two 6 px cuts along one edge would need 12 px of a 10 px
        // width, and two 11 px cuts would need 22 px of a 12 px height.
        const CutSample cuts[] = {
            {"4 × 7", CutShapeBorder(CutShapeBorder::kCutSmall, hair), {boxW, boxH}},
            {"6 × 11", CutShapeBorder(CutShapeBorder::kCutDefault, hair), {boxW, boxH}},
            {"9 × 16", CutShapeBorder(CutShapeBorder::kCutLarge, hair), {boxW, boxH}},
            {"fromRun(12)", CutShapeBorder::fromRun(12).copyWith(hair), {boxW, boxH}},
            {"inside 4px",
             CutShapeBorder({12, 22}, {palette::accent, 4, BorderStyle::Solid, -1}),
             {boxW, boxH}},
            {"centre 4px",
             CutShapeBorder({12, 22}, {palette::accent, 4, BorderStyle::Solid, 0}),
             {boxW, boxH}},
            {"outside 4px",
             CutShapeBorder({12, 22}, {palette::accent, 4, BorderStyle::Solid, 1}),
             {boxW, boxH}},
            {"10 wide", CutShapeBorder({6, 11}, hair), {10, boxH}},
            {"12 tall", CutShapeBorder({6, 11}, hair), {boxW * 0.6, 12}},
        };
        for (const CutSample &s : cuts) {
            const QRectF box(QPointF(x, y), s.size);
            painter.setPen(Qt::NoPen);
            painter.setBrush(c(palette::raised));
            // The fill goes down first along the outer path, so the border painted next stays
            // visible on top of it.
            painter.drawPath(s.border.outerPath(box));
            s.border.paint(painter, box, &m_cache);
            // The rectangle itself, dashed, to show where the stroke sits.
            painter.setPen(QPen(c(palette::textTertiary), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            // Limits the dotted rectangle to the three 4 px samples; on the 1 px ones it would
            // cover the stroke it is meant to explain.
            if (s.border.side().width > 2)
                painter.drawRect(box);
            text(painter, {x, y + boxH + AppDimensions::heightXs()}, s.name, note);
            // The minimum step leaves room for the caption, which is wider than the 10 px sample
            // above it.
            x += std::max(s.size.width(), AppDimensions::space2xl() * 2) + gap;
        }
        // The captions were drawn without moving y, so height2xl makes room for them here.
        y += boxH + AppDimensions::height2xl() + AppDimensions::heightSm();

        // Buttons in each state.
        y += text(painter, {left, y}, QStringLiteral("BUTTONS"), label) + AppDimensions::heightSm();
        struct Variant {
            const char *name;
            const ButtonStyle *style;
        };
        // The walk back up to the chips counts these rows with a literal 5, separate from the 5
        // that counts the state columns.
        const Variant variants[] = {{"elevated", &theme->elevatedButton},
                                    {"filled", &theme->filledButton},
                                    {"outlined", &theme->outlinedButton},
                                    {"text", &theme->textButton},
                                    {"icon", &theme->iconButton}};
        const double nameW = AppDimensions::space6xl() * 0.8;
        const double bw = AppDimensions::space6xl();
        const double bh = AppDimensions::inputHeightSm();
        // The column titles start after the row names and advance by bw + gap, exactly as the
        // buttons do below, which keeps each title over its column.
        double sx = left + nameW;
        for (const ShapeStateColumn &st : kButtonStates) {
            text(painter, {sx, y}, QString::fromLatin1(st.name), note);
            sx += bw + gap;
        }
        y += note.lineHeight() + AppDimensions::heightXs();
        for (const Variant &v : variants) {
            TextPainter::draw(painter, QRectF(left, y, nameW, bh), Qt::AlignLeft | Qt::AlignVCenter,
                              QString::fromLatin1(v.name), AppTextStyles::small());
            double bx = left + nameW;
            for (const ShapeStateColumn &st : kButtonStates) {
                paintButton(painter, QRectF(bx, y, bw, bh), *v.style, st.states, *theme);
                bx += bw + gap;
            }
            y += bh + AppDimensions::heightSm();
        }

        // Chips, fields, switches, tooltip and card on the right.
        const double rx = left + nameW + 5 * (bw + gap) + gap;
        // By now y is below the button grid. This takes off the five rows, the row of state names
        // and the section label, in the reverse of the order they were added, so that CHIPS starts
        // level with BUTTONS. A change to the vertical spacing of the grid has to be repeated
        // here.
        double ry = y - 5 * (bh + AppDimensions::heightSm()) - note.lineHeight() - AppDimensions::heightXs();
        ry -= label.lineHeight() + AppDimensions::heightSm();
        ry += text(painter, {rx, ry}, QStringLiteral("CHIPS"), label) + AppDimensions::heightSm();
        double cx = rx;
        for (const ShapeStateColumn &st : {ShapeStateColumn{"Unselected", {}}, ShapeStateColumn{"Selected", S::Selected},
                                      ShapeStateColumn{"Disabled", S::Disabled}}) {
            const ChipStyle &chip = theme->chip;
            const TextStyle ls = chip.labelStyle(st.states);
            // Measured on the upper-case text because that is what gets drawn. The extra 24 px
            // become 12 px on each side once the label is centred, so a 60 px label gives an 84 px
            // chip.
            const double cw = TextPainter::width(ls, QString::fromLatin1(st.name).toUpper()) + 24;
            const QRectF box(cx, ry, cw, 30);
            // Works on a copy so that the state's side is applied without altering the shape held
            // by the theme.
            const CutShapeBorder shape = chip.shape->copyWith(chip.side(st.states));
            painter.setPen(Qt::NoPen);
            painter.setBrush(c(chip.fill(st.states)));
            painter.drawPath(shape.outerPath(box));
            shape.paint(painter, box);
            TextPainter::draw(painter, box, Qt::AlignCenter, QString::fromLatin1(st.name).toUpper(), ls);
            cx += cw + AppDimensions::spaceSm();
        }
        // The 30 repeats the fixed chip height used for the box above.
        ry += 30 + AppDimensions::heightLg();

        ry += text(painter, {rx, ry}, QStringLiteral("SWITCHES · TOOLTIP · CARD"), label) +
              AppDimensions::heightSm();
        double swx = rx;
        for (WidgetStates st : {WidgetStates{}, WidgetStates(S::Selected), WidgetStates(S::Disabled)}) {
            paintSwitch(painter, QRectF(swx, ry, 44, 24), theme->switchStyle, st);
            swx += 44 + AppDimensions::spaceMd();
        }
        const TooltipStyle &tip = theme->tooltip;
        const QString tipText = QStringLiteral("Tooltip text");
        const QSizeF tipSize = TextPainter::size(tip.text, tipText);
        // The box is the measured text plus its padding, raised 4 px above the top of the
        // switches.
        const QRectF tipBox(swx + AppDimensions::spaceSm(), ry - 4,
                            tipSize.width() + tip.padding.left() + tip.padding.right(),
                            tipSize.height() + tip.padding.top() + tip.padding.bottom());
        painter.setPen(QPen(c(tip.border.color), tip.border.width));
        painter.setBrush(c(tip.fill));
        // A 1 px pen is centred on its path, so the half-pixel inset makes the line cover whole
        // pixels inside the box instead of blurring over two.
        painter.drawRoundedRect(tipBox.adjusted(0.5, 0.5, -0.5, -0.5), tip.radius, tip.radius);
        // Removing the same padding that was added leaves a rectangle of exactly the measured text
        // size.
        TextPainter::draw(painter, tipBox.marginsRemoved(tip.padding), Qt::AlignLeft | Qt::AlignVCenter,
                          tipText, tip.text);
        // The row is as tall as the 24 px switches or the tooltip, whichever is larger. A 30 px
        // tooltip ends at ry + 26 because it starts 4 px higher, so it still fits.
        ry += std::max(24.0, tipBox.height()) + AppDimensions::heightMd();
        // Takes the width that remains, less a right margin equal to the left one.
        const QRectF card(rx, ry, width() - rx - left, AppDimensions::height3xl());
        painter.setPen(Qt::NoPen);
        painter.setBrush(c(*theme->card.color));
        painter.drawRoundedRect(card, theme->card.radius, theme->card.radius);
        TextPainter::draw(painter, card.adjusted(AppDimensions::spaceLg(), 0, 0, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Card · radius 2"),
                          theme->textTheme.bodyMedium);

        // Text fields.
        y += AppDimensions::heightMd();
        // Continues from the y left by the button grid; the height of the right-hand column,
        // tracked in ry, has no influence on it.
        y += text(painter, {left, y}, QStringLiteral("TEXT FIELDS"), label) + AppDimensions::heightSm();
        const ShapeStateColumn fields[] = {{"Enabled", {}},
                                      {"Focused", S::Focused},
                                      {"Error", S::Error},
                                      {"Error focused", S::Error | S::Focused},
                                      {"Disabled", S::Disabled}};
        // Five fields with four gaps fill the page between equal margins: at a width of 1000, a
        // margin of 20 and a gap of 10, each field gets (1000 - 40 - 40) / 5 = 184.
        const double fw = (width() - 2 * left - 4 * gap) / 5;
        double fx = left;
        for (const ShapeStateColumn &f : fields)
            fx += paintField(painter, QPointF(fx, y), fw, theme->input, f) + gap;
    }

private:
    // Paints from back to front: background, state overlay, outline, then label. The first three
    // are skipped when the style resolves to nothing for the given states, so a button without a
    // background shows the page through it.
    void paintButton(QPainter &painter, const QRectF &box, const ButtonStyle &style, WidgetStates states,
                     const ThemeData &theme)
    {
        // Without a shape of its own (the icon button) the control is a plain rectangle.
        const CutShapeBorder shape = style.shape.value_or(CutShapeBorder());
        const QPainterPath outline = shape.outerPath(box);
        painter.setPen(Qt::NoPen);
        if (const auto bg = style.backgroundColor(states)) {
            painter.setBrush(c(*bg));
            painter.drawPath(outline);
        }
        // Laid over the background but under the outline and label, so a translucent overlay tints
        // the fill and leaves the text colour alone.
        if (const auto overlay = style.overlayColor(states)) {
            painter.setBrush(c(*overlay));
            painter.drawPath(outline);
        }
        if (const auto side = style.side(states))
            shape.copyWith(*side).paint(painter, box);
        // A style that resolves no foreground for these states falls back to the theme's icon
        // colour.
        const QRgb ink = style.foregroundColor(states).value_or(theme.icon.color);
        const bool disabled = states.testFlag(S::Disabled);
        // The opacity below would otherwise carry over to everything painted afterwards.
        painter.save();
        // Dimming is for styles without a foreground of their own; the others express the disabled
        // state through the colour they resolve, and fading that too would dim it twice.
        if (!style.foreground && disabled)
            painter.setOpacity(0.45);
        TextPainter::draw(painter, box, Qt::AlignCenter,
                          style.shape ? QStringLiteral("BUTTON") : QStringLiteral("ICON"),
                          AppTextStyles::control().withColor(ink));
        painter.restore();
    }

    void paintSwitch(QPainter &painter, const QRectF &box, const SwitchStyle &style, WidgetStates states)
    {
        // Half the height as radius turns the track into a pill: 12 for a 24 px box.
        const double r = box.height() / 2;
        painter.setPen(QPen(c(style.trackOutlineColor(states)), style.trackOutlineWidth));
        painter.setBrush(c(style.trackColor(states)));
        painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
        const bool on = states.testFlag(S::Selected);
        // Leaves 4 px above and below the thumb. In the 44 × 24 box used here the thumb is 16 px
        // across and starts 4 px from the left when off and 24 px when on.
        const double d = box.height() - 8;
        const QRectF thumb(on ? box.right() - 4 - d : box.left() + 4, box.top() + 4, d, d);
        painter.setPen(Qt::NoPen);
        painter.setBrush(c(style.thumbColor(states)));
        painter.drawEllipse(thumb);
    }

    // Stacks label, box and message downward from the given point, and returns the width so the
    // caller can step to the next field.
    double paintField(QPainter &painter, QPointF at, double width, const InputStyle &input,
                      const ShapeStateColumn &field)
    {
        const TextStyle floating = input.floatingLabel(field.states);
        double y = at.y();
        y += text(painter, {at.x(), y}, QString::fromLatin1(field.name).toUpper(), floating) +
             AppDimensions::heightXs();
        // The box is exactly one hint line plus the vertical padding, so removing the padding
        // later leaves just enough height for the hint.
        const double h = input.hint.lineHeight() + input.contentPadding.top() + input.contentPadding.bottom();
        const QRectF box(at.x(), y, width, h);
        const CutInputBorder &border = input.borderFor(field.states);
        painter.setPen(Qt::NoPen);
        painter.setBrush(c(input.fillColor(field.states)));
        painter.drawPath(border.outerPath(box));
        border.paint(painter, box);
        TextPainter::draw(painter, box.marginsRemoved(input.contentPadding), Qt::AlignLeft | Qt::AlignVCenter,
                          QStringLiteral("Hint text"), input.hint);
        y += h + AppDimensions::heightXs();
        // Tests the flag rather than the whole state, so the focused error field shows the error
        // text too.
        if (field.states.testFlag(S::Error))
            text(painter, {at.x(), y}, QStringLiteral("Error text"), input.error);
        else
            text(painter, {at.x(), y}, QStringLiteral("Helper text"), input.helper);
        return width;
    }

    // A member rather than a local of paintPage, so that its contents last from one repaint to the
    // next.
    CutPathCache m_cache;
};

// Constructing this object at program start registers the page; the lambda creates the widget only
// when it is called.
const Registration kThemeShapes({
    QStringLiteral("theme_shapes"),
    QStringLiteral("Cut-corner shapes and the theme's components in their states"),
    kWindowSizes,
    [] { return std::make_unique<ShapesPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
