// The house palette, and the gradients and shadows built from it.
#include "../gallery_registry.h"
#include "theme_page.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/palette.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace kestrevan::gallery {
namespace {

// Paints a chart of the theme's colours directly with the painter. A fixed table supplies the
// chips of a six-column grid, each with its name and hex value; below it come the gradient samples
// and one shadow sample, side by side in equal columns. Painting keeps a running y that grows by
// the height of each finished section, so the sections depend on the order in which they are
// drawn.
struct Swatch {
    const char *name;
    QRgb color;
};

// Table order is reading order in the grid. Names are decoded as Latin-1, so keep them to plain
// ASCII.
const Swatch kPalette[] = {
    {"page", palette::page},
    {"surface", palette::surface},
    {"raised", palette::raised},
    {"elevated", palette::elevated},
    {"accentTint", palette::accentTint},
    {"accent", palette::accent},
    {"accentGlow", palette::accentGlow},
    {"inkOnAccent", palette::inkOnAccent},
    {"secondary", palette::secondary},
    {"textPrimary", palette::textPrimary},
    {"textSecondary", palette::textSecondary},
    {"textTertiary", palette::textTertiary},
    {"textBright", palette::textBright},
    {"textLegacySecondary", palette::textLegacySecondary},
    {"hairline", palette::hairline},
    {"hairlineFaint", palette::hairlineFaint},
    {"borderDark", palette::borderDark},
    {"danger", palette::danger},
    {"positive", palette::positive},
    {"caution", palette::caution},
    {"white", palette::white},
    {"black", palette::black},
    {"transparent", palette::transparent},
};

// Pads to eight digits so that the leading alpha pair shows even when it is zero. Upper-casing
// also changes the prefix, which the last step puts back: 0x14ffffff goes through 0X14FFFFFF to
// 0x14FFFFFF, and a value of 0 reads 0x00000000.
QString hex(QRgb color)
{
    return QStringLiteral("0x%1")
        .arg(color, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QLatin1String("0X"), QLatin1String("0x"));
}

// A checkerboard under translucent swatches, so their opacity shows.
void checker(QPainter &painter, const QRectF &box)
{
    // Saved and restored around the loop, so that the clip does not cut off what the caller draws
    // next.
    painter.save();
    painter.setClipRect(box);
    const double cell = 6;
    // Whole cell indices: stepping a fractional x by the cell drifts and doubles a column.
    const int columns = static_cast<int>(std::ceil(box.width() / cell));
    const int rows = static_cast<int>(std::ceil(box.height() / cell));
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            if ((row + column) % 2)
                painter.fillRect(QRectF(box.left() + column * cell, box.top() + row * cell, cell, cell),
                                 QColor(0x2A, 0x2F, 0x3A));
    painter.restore();
}

class ColorsPage final : public ThemePage {
protected:
    void paintPage(QPainter &painter) override
    {
        double y = heading(painter, QStringLiteral("Palette"));
        const double left = AppDimensions::spaceXl();
        const double gap = AppDimensions::spaceLg();
        const int columns = 6;
        // Takes off both margins and the five gaps between six columns. With a width of 1280,
        // margins of 32 and gaps of 16, this leaves 1136, or about 189.3 for each cell.
        const double cellWidth = (width() - 2 * left - (columns - 1) * gap) / columns;
        const double chip = AppDimensions::height3xl();
        const TextStyle nameStyle = AppTextStyles::control();
        const TextStyle hexStyle = AppTextStyles::code().withColor(palette::textTertiary);
        // The small gap between chip and name is not counted separately; it comes out of heightMd,
        // and the rest of that separates the rows.
        const double rowHeight =
            chip + nameStyle.lineHeight() + hexStyle.lineHeight() + AppDimensions::heightMd();

        int i = 0;
        for (const Swatch &s : kPalette) {
            // The remainder gives the column and the quotient the row, so entry 8 lands in column
            // 2 of row 1, both counted from 0.
            const double x = left + (i % columns) * (cellWidth + gap);
            const double top = y + (i / columns) * rowHeight;
            const QRectF box(x, top, cellWidth, chip);
            checker(painter, box);
            // Goes over the checkerboard and under the outline: an opaque colour hides the
            // pattern, and a fully transparent one leaves it as it is.
            painter.fillRect(box, QColor::fromRgba(s.color));
            painter.setPen(QPen(QColor::fromRgba(palette::hairline), 1));
            // Moved in by half the pen width, so that the outline stays within the chip.
            painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
            double ty = top + chip + AppDimensions::heightXs();
            ty += text(painter, {x, ty}, QString::fromLatin1(s.name), nameStyle);
            text(painter, {x, ty}, hex(s.color), hexStyle);
            ++i;
        }
        // Rounds the row count up: 23 entries give (23 + 5) / 6 = 4 rows. Plain division would
        // give 3, and the next section would cover the last row.
        y += ((i + columns - 1) / columns) * rowHeight + AppDimensions::heightMd();

        y += text(painter, {left, y}, QStringLiteral("GRADIENTS AND SHADOWS"), AppTextStyles::eyebrow());
        y += AppDimensions::heightSm();
        const auto theme = AppTheme::darkTheme();
        struct Sample {
            const char *name;
            LinearGradientSpec gradient;
        };
        const Sample samples[] = {
            {"glassDefaultGradient", AppColors::glassDefaultGradient()},
            {"sessionSingleMatchGradient(loss)", AppColors::sessionSingleMatchGradient(true)},
            {"sessionSingleMatchGradient(win)", AppColors::sessionSingleMatchGradient(false)},
            {"container gradient", theme->customContainer().gradient},
            {"badge gradient", theme->badgeWidget().gradient},
        };
        // One column more than there are samples, kept for the shadow drawing: five gradients make
        // six columns. A new sample narrows all of them.
        const int n = static_cast<int>(std::size(samples)) + 1;
        const double w = (width() - 2 * left - (n - 1) * gap) / n;
        const double h = AppDimensions::height7xl() * 0.6;
        int k = 0;
        for (const Sample &s : samples) {
            const QRectF box(left + k * (w + gap), y, w, h);
            // Laid down first, so that a translucent gradient is seen against the surface colour
            // and not the page behind it.
            painter.fillRect(box, QColor::fromRgba(palette::surface));
            painter.fillRect(box, s.gradient.toGradient(box));
            painter.setPen(QPen(QColor::fromRgba(palette::hairlineFaint), 1));
            painter.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
            text(painter, {box.left(), box.bottom() + AppDimensions::heightXs()}, QString::fromLatin1(s.name),
                 AppTextStyles::small());
            ++k;
        }
        // The profile halo: the two shadows drawn as soft rings around a disc.
        const QRectF slot(left + k * (w + gap), y, w, h);
        const double r = h / 3;
        const QPointF c = slot.center();
        for (const BoxShadow &s : AppColors::profileImageBoxShadows()) {
            // Draws filled discs from the largest inwards, one for each unit of blur plus spread.
            // With 20 and 4 that makes 24 discs: the rim is covered by one and the middle by all,
            // which gives the soft falloff. A sum below 1 skips the loop, so the division by it is
            // not reached with zero.
            for (int ring = static_cast<int>(s.blurRadius + s.spreadRadius); ring > 0; --ring) {
                // Without this each disc would get an outline, and the falloff would show as
                // separate circles.
                painter.setPen(Qt::NoPen);
                QColor col = QColor::fromRgba(s.color);
                // Shares the shadow's opacity among the discs, since they add up where they
                // overlap.
                col.setAlphaF(col.alphaF() / (s.blurRadius + s.spreadRadius));
                painter.setBrush(col);
                painter.drawEllipse(c + s.offset, r + ring, r + ring);
            }
        }
        painter.setBrush(QColor::fromRgba(palette::raised));
        // Drawn last to cover the stacked middle of the halo. It stays at the slot's centre, while
        // the rings are moved by each shadow's offset.
        painter.drawEllipse(c, r, r);
        text(painter, {slot.left(), slot.bottom() + AppDimensions::heightXs()},
             QStringLiteral("profileImageBoxShadows"), AppTextStyles::small());
    }
};

const Registration kThemeColors({
    QStringLiteral("theme_colors"),
    QStringLiteral("The house palette, gradients and shadows"),
    kWindowSizes,
    [] { return std::make_unique<ColorsPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
