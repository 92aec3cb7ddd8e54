// Badges, score meters, hotkey chips, profile pictures and the animated border.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_dimensions.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/palette.h"
#include "data/models/hotkey_binding_model.h"
#include "presentation/widgets/custom/animated_border.h"
#include "presentation/widgets/custom/custom_badge.h"
#include "presentation/widgets/custom/custom_circular_meter.h"
#include "presentation/widgets/custom/custom_profile_image.h"
#include "presentation/widgets/custom/hotkey_chip_widget.h"
#include "presentation/widgets/custom/network_image_loader.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QLinearGradient>
#include <QPainter>

namespace kestrevan::gallery {
namespace {

// A stand-in avatar: a diagonal gradient with initials, primed into the picture cache so the
// loaded state renders without a network.
const QUrl kAvatarUrl(QStringLiteral("https://avatars.gallery.invalid/player.png"));

// Paints the picture in code, so the page needs no image file for it.
QImage sampleAvatar()
{
    // A QImage of a given size starts with undefined pixels; the fill below covers the whole
    // square before the text is drawn.
    QImage image(400, 400, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Runs from corner to corner in image pixels, so its end point has to follow the image size.
    QLinearGradient g(0, 0, 400, 400);
    g.setColorAt(0, QColor(0x1D, 0x4E, 0x89));
    g.setColorAt(1, QColor(0x06, 0xB6, 0xD4));
    p.fillRect(image.rect(), g);
    QFont font = AppTextStyles::headlineAt(1).font();
    // Only the typeface is taken from the headline style. The size is set in pixels to suit a 400
    // pixel square.
    font.setPixelSize(150);
    p.setFont(font);
    p.setPen(QColor(0xF1, 0xF5, 0xF9));
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("KV"));
    return image;
}

// Primes the picture cache, builds one row of widgets for each kind and places them in arrange().
// The captions there describe the widgets by position, so the order of each list in the
// constructor matters.
class DisplayPage final : public ComponentsPage {
public:
    DisplayPage() : ComponentsPage(QStringLiteral("Badges, meter, profile image, hotkey chip, animated border"))
    {
        // Has to come before the profile images are created, and under the same address and decode
        // size that they ask for, or they would not find the picture.
        NetworkImageLoader::instance().prime(kAvatarUrl, CustomProfileImage::kDecodeSize, sampleAvatar());

        const TextStyle label = AppTextStyles::chip().withColor(palette::textPrimary);
        // Sets the text, style and padding after the options arrive, so values passed for these
        // are overwritten. The border, background and gradient stay as the caller gave them.
        const auto badge = [&](QString text, CustomBadgeOptions o) {
            o.text = std::move(text);
            o.textStyle = label;
            o.paddingHorizontal = 10;
            o.paddingVertical = 4;
            return new CustomBadge(o, this);
        };
        // The first badge sets neither background nor gradient and so shows the default fill. The
        // fourth sets both, to show that the gradient wins.
        m_badges = {
            badge(QStringLiteral("THEME GRADIENT"), {.borderColor = palette::hairline}),
            badge(QStringLiteral("WIN"),
                  {.borderColor = palette::positive, .backgroundColor = palette::withOpacity(palette::positive, 0.15)}),
            badge(QStringLiteral("LOSS"),
                  {.borderColor = palette::danger, .gradient = AppColors::sessionSingleMatchGradient(true)}),
            badge(QStringLiteral("BOTH → GRADIENT"),
                  {.borderColor = palette::accent,
                   .backgroundColor = palette::danger,
                   .gradient = LinearGradientSpec{{-1, 0}, {1, 0}, {0xFF102036, 0xFF3D8BFF}, {}}}),
            badge(QStringLiteral("RADIUS 8 · BORDER 2"),
                  {.borderColor = palette::caution, .borderWidth = 2.0, .borderRadius = 8.0}),
        };

        // The values take in both ends of the scale, 0 and 10. The colour is chosen by hand for
        // each value and not derived from it.
        const struct {
            double value;
            QRgb color;
        } meters[] = {{0, palette::accent}, {3.4, palette::danger}, {6.85, palette::caution}, {10, palette::positive}};
        for (const auto &m : meters)
            m_meters.append(new CustomCircularMeter(m.value, 140, m.color, 16, this));

        // The first chip gets its tokens from a stored hotkey through toDisplayTokens(), the next
        // two are given theirs directly, and the last has none, to show the empty state.
        m_chips = {
            new HotkeyChipWidget(SingleHotkey({QStringLiteral("ctrl"), QStringLiteral("shift")}, QStringLiteral("1"))
                                     .toDisplayTokens(),
                                 this),
            new HotkeyChipWidget({QStringLiteral("CTRL"), QStringLiteral("ALT"), QStringLiteral("F8")}, this),
            new HotkeyChipWidget({QStringLiteral("F")}, this),
            new HotkeyChipWidget({}, this),
        };

        // The fourth argument picks the flat form. The first two find the primed picture, the next
        // two have no address and show the placeholder, and the last has an address that the
        // widget refuses.
        m_avatars = {
            new CustomProfileImage(kAvatarUrl.toString(), 134, 134, false, this),
            new CustomProfileImage(kAvatarUrl.toString(), 56, 56, true, this),
            new CustomProfileImage(QString(), 134, 134, false, this),
            new CustomProfileImage(QString(), 56, 56, true, this),
            new CustomProfileImage(QStringLiteral("http://not-allowed.example.com/a.png"), 56, 56, false, this),
        };

        // Created without a parent because the border on the next line takes it as its content.
        auto *inside = new StyledText(QStringLiteral("Manual sign-in form"), AppTextStyles::body(), nullptr);
        m_border = new AnimatedBorder(360, 64, inside, this);
    }

protected:
    // Works down the page with y in fixed steps. The meters and the hotkey chips share one band,
    // so y moves on only after both are placed.
    void arrange() override
    {
        const double left = AppDimensions::spaceXl();
        double y = contentTop();
        caption({left, y}, QStringLiteral("BADGES · THEME GRADIENT · COLOUR · GRADIENT · BOTH (GRADIENT WINS) · OWN BORDER"));
        y += 28;
        double x = left;
        for (CustomBadge *b : m_badges) {
            const QSize hint = b->sizeHint();
            b->setGeometry(int(x), int(y), hint.width(), hint.height());
            x += hint.width() + 24;
        }
        y += 56;

        caption({left, y}, QStringLiteral("CIRCULAR METER · 0 · 3.40 · 6.85 · 10 (AT REST)"));
        y += 28;
        x = left;
        for (CustomCircularMeter *m : m_meters) {
            m->setGeometry(int(x), int(y), 140, 140);
            x += 180;
        }
        // After four meters x stands at left + 720, so the chips form a column to their right,
        // under a caption level with the tops of the meters.
        caption({x + 20, y}, QStringLiteral("HOTKEY CHIPS · CTRL+SHIFT+1 · CTRL ALT F8 · F · NONE"));
        // A separate position for the chip column, so that it does not push the later rows down.
        // The four chips start at y + 28, 62, 96 and 130, which fits in the 170 the band is given.
        double cy = y + 28;
        for (HotkeyChipWidget *c : m_chips) {
            const QSize hint = c->sizeHint();
            c->setGeometry(int(x + 20), int(cy), hint.width(), hint.height());
            // Prints each chip's measured size beside it, so a change in its width or height can
            // be read from the picture.
            caption({x + 20 + hint.width() + 12, cy + 4},
                    QStringLiteral("%1 × %2").arg(hint.width()).arg(hint.height()), AppTextStyles::code());
            cy += 34;
        }
        // Clears the 140 high meters and leaves 30 before the next caption.
        y += 170;

        caption({left, y}, QStringLiteral("PROFILE IMAGE · RAISED 134 · FLAT 56 · PLACEHOLDER RAISED · FLAT · REFUSED ADDRESS"));
        y += 36;
        x = left + 12;
        for (CustomProfileImage *a : m_avatars) {
            const QSize hint = a->sizeHint();
            a->setGeometry(int(x), int(y), hint.width(), hint.height());
            x += hint.width() + 40;
        }
        // Uses the larger nominal picture size of 134, not the height of the last widget, which is
        // a small one.
        y += 134 + 36;

        caption({left, y}, QStringLiteral("ANIMATED BORDER · 360 × 64 (TURN 0)"));
        y += 28;
        // Only moved, because its size of 360 by 64 was given in the constructor.
        m_border->move(int(left), int(y));
    }

private:
    QList<CustomBadge *> m_badges;
    QList<CustomCircularMeter *> m_meters;
    QList<HotkeyChipWidget *> m_chips;
    QList<CustomProfileImage *> m_avatars;
    AnimatedBorder *m_border;
};

// Stores a function that builds the page, so the cache is primed when the page is made and not at
// start-up.
const Registration kDisplay({
    QStringLiteral("kit_display"),
    QStringLiteral("Badges, circular meters, hotkey chips, profile images and the animated border"),
    kWindowSizes,
    [] { return std::make_unique<DisplayPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
