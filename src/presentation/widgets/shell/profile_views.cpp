/*
 * Shows the signed-in player's photo and name and keeps both up to date. Each view reads the
 * statistics through the profile provider's performance provider, and followProfile() calls the
 * view back when either provider changes. The avatar turns the statistics into an address, fetches
 * the picture from memory or through the loader, and paints the person icon until there is one.
 */
#include "presentation/widgets/shell/profile_views.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/shell_styles.h"
#include "presentation/providers/performance_provider.h"
#include "presentation/providers/profile_provider.h"
#include "presentation/widgets/custom/network_image_loader.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QUrl>

namespace kestrevan {

namespace {

// There are two levels of "nothing": a null pointer means there is no provider to ask, an empty
// optional behind it that the provider holds no statistics. Callers check both. The pointer leads
// into the provider's own data, so it is for immediate use and not for keeping.
const std::optional<PlayerStatsResponseModel> *statsOf(const ProfileProvider *profile)
{
    if (!profile || !profile->performance())
        return nullptr;
    return &profile->performance()->stats();
}

// The theme's outline colour; its on-background colour when it defines none.
QRgb ringColour()
{
    const ColorSchemeTokens &scheme = AppTheme::darkTheme()->colorScheme;
    return scheme.outline != 0 ? scheme.outline : scheme.onSurface;
}

} // namespace

// Only subscribes and does not call `apply`, so each caller does its first fill itself. The
// connections end when `context` or the provider is destroyed.
void followProfile(ProfileProvider *profile, QObject *context, const std::function<void()> &apply)
{
    if (!profile)
        return;
    QObject::connect(profile, &ChangeNotifier::changed, context, apply);
    if (PerformanceProvider *performance = profile->performance())
        QObject::connect(performance, &ChangeNotifier::changed, context, apply);
}

ProfileAvatarView::ProfileAvatarView(ProfileProvider *profile, QWidget *parent) : QWidget(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("profileAvatar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    followProfile(profile, this, [this] { refresh(); });
    refresh();
}

QString ProfileAvatarView::photoUrlFor(const std::optional<PlayerStatsResponseModel> &stats)
{
    if (!stats || stats->playerPhotoUrl.isEmpty() || stats->playerPhotoUrl == kSteamDefaultAvatarUrl)
        return {};
    return stats->playerPhotoUrl;
}

void ProfileAvatarView::refresh()
{
    const auto *stats = statsOf(m_profile);
    const QString url = stats ? photoUrlFor(*stats) : QString();
    // The providers also report changes that have nothing to do with the photo. An unchanged
    // address ends here, so the picture is not loaded again; this also means that a failed load is
    // not repeated until the address changes.
    if (url == m_url)
        return;
    m_url = url;
    // The old picture goes at once, so one player's photo is not shown for another while the new
    // one loads.
    m_photo = QImage();
    update();
    if (m_url.isEmpty())
        return;
    // A picture in memory shows at once: a freshly opened menu does not flash the icon.
    if (const std::optional<QImage> cached = NetworkImageLoader::instance().cached(QUrl(m_url), kDecodeSize)) {
        // The update() above only schedules the painting, so the picture set here is already part
        // of it.
        m_photo = *cached;
        return;
    }
    NetworkImageLoader::instance().load(QUrl(m_url), kDecodeSize, this, [this, url](const QImage &image) {
        if (url != m_url)
            return; // an answer for an address given up since
        m_photo = image; // a null picture (the load failed) leaves the icon
        update();
    });
}

void ProfileAvatarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF circle(0, 0, kDiameter, kDiameter);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.save();
    painter.setClipPath(clip);
    if (showsPhoto()) {
        painter.drawImage(circle, m_photo);
    } else {
        // Centres the icon: (32 - 24) / 2 leaves 4 px on each side.
        const double inset = (kDiameter - kIconSize) / 2.0;
        SvgIcon::paint(painter, circle.adjusted(inset, inset, -inset, -inset), kPersonIcon,
                       appBarItemsStyle().icon);
    }
    // Lifts the circular clip before the ring is drawn, so the ring's smooth outer edge is not
    // cut.
    painter.restore();
    painter.setPen(QPen(QColor::fromRgba(ringColour()), kBorder));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen, 1 px, so the 2-px ring stays inside the 32-px circle and covers the
    // picture's clipped edge.
    painter.drawEllipse(circle.adjusted(kBorder / 2.0, kBorder / 2.0, -kBorder / 2.0, -kBorder / 2.0));
}

PlayerNameView::PlayerNameView(ProfileProvider *profile, QWidget *parent) : StyledText(nameOf(profile), {}, parent)
{
    setObjectName(QStringLiteral("playerName"));
    followStyle([] { return AppTextStyles::buttonSmall().withColor(appBarItemsStyle().name); });
    // A change of the performance provider also triggers the update, and the profile may be gone
    // by then. The guarded pointer is then null and the name becomes "Unknown".
    QPointer<ProfileProvider> guarded(profile);
    followProfile(profile, this, [this, guarded] { setText(nameOf(guarded)); });
}

// Also used by the profile menu's header, so both places show the same name and the same fallback.
QString PlayerNameView::nameOf(const ProfileProvider *profile)
{
    const auto *stats = statsOf(profile);
    if (!stats || !*stats || (*stats)->playerName.isEmpty())
        return QStringLiteral("Unknown");
    return (*stats)->playerName;
}

} // namespace kestrevan
