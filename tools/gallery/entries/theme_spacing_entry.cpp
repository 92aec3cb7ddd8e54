// The spacing scale and named sizes of AppDimensions, each drawn at its size in the current units.
#include "../gallery_registry.h"
#include "theme_page.h"

#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette.h"
#include "core/theme/text_painter.h"

#include <QPainter>

#include <functional>

namespace kestrevan::gallery {
namespace {

// Holds a function rather than a number, so the size is looked up during painting and follows the
// units in force after a resize.
struct Token {
    const char *name;
    double (*value)();
};

// Draws the width tokens as a list on the left and the height tokens as a bar chart on the right,
// with radii and font sizes below the chart. Both columns start at the y returned by heading().
class SpacingPage final : public ThemePage {
protected:
    void paintPage(QPainter &painter) override
    {
        const double top = heading(painter, QStringLiteral("Spacing and sizes"));
        const double left = AppDimensions::spaceXl();
        const TextStyle name = AppTextStyles::small();
        const TextStyle value = AppTextStyles::code().withColor(palette::textTertiary);
        const TextStyle label = AppTextStyles::eyebrow();
        // Borrowed from the tokens as a convenient column width. It also sets the length of the
        // turned labels under the height bars, and so where the section below them starts.
        const double nameWidth = AppDimensions::sessionSummaryImageDimension();
        const double valueWidth = AppDimensions::space4xlR();

        // Widths: horizontal bars in width units.
        double y = top;
        y += text(painter, {left, y}, QStringLiteral("WIDTH UNITS"), label) + AppDimensions::heightXs();
        const Token widths[] = {
            {"space2xs", AppDimensions::space2xs},
            {"spaceXs", AppDimensions::spaceXs},
            {"spaceSm", AppDimensions::spaceSm},
            {"paddingSmR", AppDimensions::paddingSmR},
            {"spaceSmR", AppDimensions::spaceSmR},
            {"spaceMd", AppDimensions::spaceMd},
            {"spaceLg", AppDimensions::spaceLg},
            {"paddingLgR", AppDimensions::paddingLgR},
            {"spaceXl", AppDimensions::spaceXl},
            {"space2xl", AppDimensions::space2xl},
            {"inputHeightSm", AppDimensions::inputHeightSm},
            {"buttonHeightLg", AppDimensions::buttonHeightLg},
            {"space4xlR", AppDimensions::space4xlR},
            {"paddingProfileEditDialog", AppDimensions::paddingProfileEditDialog},
            {"appBarHeight", AppDimensions::appBarHeight},
            {"paddingAppBar", AppDimensions::paddingAppBar},
            {"space6xl", AppDimensions::space6xl},
            {"sessionSummaryImageDimension", AppDimensions::sessionSummaryImageDimension},
            {"loginContentWidthDesktop", AppDimensions::loginContentWidthDesktop},
            {"loginInnerContainerWidthDesktop", AppDimensions::loginInnerContainerWidthDesktop},
        };
        const double rowHeight = name.lineHeight() + AppDimensions::heightXs();
        for (const Token &t : widths) {
            // Read once, so the printed number and the length of the bar come from the same value.
            const double v = t.value();
            TextPainter::draw(painter, QRectF(left, y, nameWidth * 1.5, rowHeight),
                              Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(t.name), name);
            const double valueX = left + nameWidth * 1.5;
            TextPainter::draw(painter, QRectF(valueX, y, valueWidth, rowHeight),
                              Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', 2), value);
            const double barX = valueX + valueWidth + AppDimensions::spaceMd();
            // The bar is v pixels long with no further scaling. Starting a quarter of the way down
            // and taking half the row centres it: in a 20 px row it covers 5 to 15.
            painter.fillRect(QRectF(barX, y + rowHeight * 0.25, v, rowHeight * 0.5),
                             QColor::fromRgba(palette::accent));
            y += rowHeight;
        }

        // Heights: vertical bars in height units.
        const double hx = width() * 0.58;
        // Returns to the top for the second column; the left list needs its y no longer.
        y = top;
        y += text(painter, {hx, y}, QStringLiteral("HEIGHT UNITS"), label) + AppDimensions::heightXs();
        const Token heights[] = {
            {"height2xs", AppDimensions::height2xs}, {"heightXs", AppDimensions::heightXs},
            {"heightSm", AppDimensions::heightSm},   {"heightMd", AppDimensions::heightMd},
            {"heightLg", AppDimensions::heightLg},   {"paddingHeightLgR", AppDimensions::paddingHeightLgR},
            {"heightXl", AppDimensions::heightXl},   {"height28", AppDimensions::height28},
            {"height2xl", AppDimensions::height2xl}, {"profileSectionGap", AppDimensions::profileSectionGap},
            {"height3xl", AppDimensions::height3xl}, {"paddingHeight5xl", AppDimensions::paddingHeight5xl},
            {"height7xl", AppDimensions::height7xl},
        };
        // The bars stand on this line and grow upward. The room above it is height7xl, so a taller
        // token added to the table would run into the section label.
        const double baseline = y + AppDimensions::height7xl();
        // Shares the remaining width among the tokens, so adding one narrows them all. With 13
        // tokens, a page 1300 wide and a right margin of 26, hx is 754 and each step is 520 / 13 =
        // 40.
        const double step = (width() - hx - AppDimensions::spaceXl()) / std::size(heights);
        double x = hx;
        for (const Token &t : heights) {
            const double v = t.value();
            painter.fillRect(QRectF(x, baseline - v, step * 0.5, v), QColor::fromRgba(palette::positive));
            // Each label moves and turns the coordinate system, so it has to be restored before
            // the next bar or the changes would add up.
            painter.save();
            // The origin must be moved before turning, so that the rotation happens around the
            // label's own corner. After the quarter turn, x runs down the page and y runs to the
            // left, which makes the text read downward.
            painter.translate(x + step * 0.5, baseline + AppDimensions::heightXs());
            painter.rotate(90);
            // With y pointing left, the negative offset places the label to the right of the
            // origin, in the half of the step that the bar leaves empty.
            TextPainter::draw(
                painter, QRectF(0, -step * 0.5, nameWidth, step * 0.5), Qt::AlignLeft | Qt::AlignVCenter,
                QString::fromLatin1(t.name) + QStringLiteral(" ") + QString::number(v, 'f', 1), value);
            painter.restore();
            x += step;
        }

        // Radii and font sizes.
        y = baseline + nameWidth + AppDimensions::heightLg();
        y += text(painter, {hx, y}, QStringLiteral("RADIUS AND TEXT UNITS"), label) +
             AppDimensions::heightSm();
        double rx = hx;
        for (const Token &t :
             {Token{"radiusMd", AppDimensions::radiusMd}, Token{"radius10", AppDimensions::radius10}}) {
            const double r = t.value();
            // The square has the same size for both tokens, so only the corner radius differs
            // between them.
            const QRectF box(rx, y, AppDimensions::height3xl(), AppDimensions::height3xl());
            painter.setPen(QPen(QColor::fromRgba(palette::hairline), 1));
            painter.setBrush(QColor::fromRgba(palette::raised));
            painter.drawRoundedRect(box, r, r);
            text(painter, {rx, box.bottom() + AppDimensions::heightXs()},
                 QStringLiteral("%1 %2").arg(QLatin1String(t.name)).arg(r, 0, 'f', 2), value);
            // Moves right without touching y. The font samples that follow therefore begin beside
            // the squares, level with their top.
            rx += box.width() + AppDimensions::space2xl() * 2;
        }
        for (const Token &t : {Token{"fontMd", AppDimensions::fontMd}, Token{"fontLg", AppDimensions::fontLg},
                               Token{"font2xl", AppDimensions::font2xl}}) {
            // Starts from a fresh control style for each token and replaces its size and height,
            // so the samples differ only in font size.
            TextStyle s = AppTextStyles::control();
            s.size = t.value();
            s.height = 1.2;
            const QString sample =
                QStringLiteral("%1 %2").arg(QLatin1String(t.name)).arg(t.value(), 0, 'f', 2);
            text(painter, {rx, y}, sample, s);
            // Advances by the style's line height rather than by the height text() returns.
            y += s.lineHeight();
        }
    }
};

// Registers the page at program start under its own key; the widget is created when the lambda
// runs.
const Registration kThemeSpacing({
    QStringLiteral("theme_spacing"),
    QStringLiteral("The spacing scale and named sizes in the current units"),
    kWindowSizes,
    [] { return std::make_unique<SpacingPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
