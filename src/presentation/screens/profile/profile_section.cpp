/*
 * Draws the identity card: a round avatar, the name, an optional rank, an optional Steam ID line
 * and an edit button that takes no input. The constructor builds the fixed parts and then goes
 * through setValues, the path later updates take too, so the optional rows are created and removed
 * in one place. The photo address is filtered by avatarUrlFor before the avatar gets it; the
 * avatar looks in the loader's cache, else starts a load and repaints when the answer comes.
 */
#include "presentation/screens/profile/profile_section.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/ui_scale.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/network_image_loader.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/shell/profile_views.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrevan {

// ---- avatar ----

ProfileAvatar::ProfileAvatar(const QString &imageUrl, int size, NetworkImageLoader *images, QWidget *parent)
    : QWidget(parent), m_images(images), m_size(size)
{
    setObjectName(QStringLiteral("profile-avatar"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setImageUrl(imageUrl);
    // The size hint depends on the zoom and the size policy is fixed, so the parent layout has to
    // ask for the hint again when the scale changes.
    UiScale::follow(this, [this] { updateGeometry(); });
}

QSize ProfileAvatar::sizeHint() const
{
    const int side = zoomedPx(m_size);
    return {side, side};
}

void ProfileAvatar::setImageUrl(const QString &imageUrl)
{
    // An unchanged address is skipped only when it is empty or its photo is there; without a photo
    // it is requested again, which gives a failed load another try.
    if (imageUrl == m_url && (!m_photo.isNull() || m_url.isEmpty()))
        return;
    m_url = imageUrl;
    m_photo = QImage();
    // This only schedules a repaint, so a cached photo set a few lines below is already in place
    // when the paint event comes.
    update();
    if (m_url.isEmpty() || !m_images)
        return;
    // Twice the unzoomed size: an avatar of 64 asks for 128 by 128, in the cache and in the load
    // alike.
    const QSize decode(m_size * 2, m_size * 2);
    if (const std::optional<QImage> cached = m_images->cached(QUrl(m_url), decode)) {
        m_photo = *cached;
        return;
    }
    // The request carries its own copy of the address: if A is requested and then B, A's late
    // answer no longer matches m_url and is dropped.
    const QString url = m_url;
    m_images->load(QUrl(m_url), decode, this, [this, url](const QImage &image) {
        if (url != m_url)
            return; // an answer for an address given up since
        m_photo = image; // a failed load leaves the placeholder
        update();
    });
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double side = std::min(width(), height());
    const QRectF circle(0, 0, side, side);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    if (showsPhoto()) {
        painter.drawImage(circle, m_photo);
        return;
    }
    painter.fillRect(circle, QColor::fromRgba(tokens::surfacePanel));
    // With a side of 64 the icon is 32 wide and starts 16 in from the left and the top.
    const double icon = side / 2.0;
    const QRectF box(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon);
    SvgIcon::paint(painter, box, kPersonIcon, tokens::textMuted);
}

// ---- edit button ----

EditProfileButton::EditProfileButton(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // No action: the house button's disabled look is the 45 % one, with no hover, press or focus.
    m_button = new CustomButton({.text = QStringLiteral("Edit profile"),
                                 .variant = ButtonVariant::Outlined,
                                 .size = ButtonSize::Medium});
    m_button->setObjectName(QStringLiteral("profile-edit"));
    m_button->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(m_button);
    // Mouse events pass through this wrapper and its button to whatever lies beneath; NoFocus on
    // both keeps the keyboard focus away.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

// ---- identity card ----

QString ProfileSection::steamDefaultAvatarUrl()
{
    return ProfileAvatarView::kSteamDefaultAvatarUrl;
}

QString ProfileSection::avatarUrlFor(const std::optional<QString> &photoUrl)
{
    // Steam's default picture counts as no photo, so the avatar paints its own placeholder instead
    // of fetching it.
    if (!photoUrl || photoUrl->isEmpty() || *photoUrl == steamDefaultAvatarUrl())
        return {};
    return *photoUrl;
}

ProfileSection::ProfileSection(std::optional<QString> playerName, std::optional<QString> photoUrl,
                               std::optional<QString> rankName, const QString &steamId,
                               NetworkImageLoader *images, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profile-section"));
    auto *row = new QHBoxLayout(this);

    m_avatar = new ProfileAvatar(QString(), kAvatarSize, images);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);

    m_column = new QWidget;
    auto *column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 0, 0, 0);
    m_name = new DisplayText(QString(), [] { return DsType::title().withColor(tokens::textStrong); }, Qt::AlignLeft, 1);
    m_name->setObjectName(QStringLiteral("profile-name"));
    column->addWidget(m_name);
    row->addWidget(m_column, 1, Qt::AlignVCenter);

    m_edit = new EditProfileButton;
    row->addWidget(m_edit, 0, Qt::AlignVCenter);

    const auto applyUnits = [row, column] {
        row->setContentsMargins(0, zoomedPx(16), 0, zoomedPx(16));
        row->setSpacing(zoomedPx(16));
        column->setSpacing(zoomedPx(4));
    };
    applyUnits();
    UiScale::follow(this, applyUnits);

    // Comes last, because it writes to the avatar, name and column made above.
    setValues(std::move(playerName), std::move(photoUrl), std::move(rankName), steamId);
}

void ProfileSection::setValues(std::optional<QString> playerName, std::optional<QString> photoUrl,
                               std::optional<QString> rankName, const QString &steamId)
{
    m_avatar->setImageUrl(avatarUrlFor(photoUrl));
    m_name->setText(playerName && !playerName->isEmpty() ? *playerName : QStringLiteral("Unknown"));

    auto *column = static_cast<QVBoxLayout *>(m_column->layout());
    const bool hasRank = rankName && !rankName->isEmpty();
    if (hasRank && !m_rank) {
        m_rank = new DisplayText(QString(), [] { return DsType::small().withColor(tokens::textBody); });
        m_rank->setObjectName(QStringLiteral("profile-rank"));
        // Index 1 is right below the name, so a Steam line already in the column moves down to 2.
        column->insertWidget(1, m_rank);
    } else if (!hasRank && m_rank) {
        // Deleting takes the widget out of the layout at once; the null pointer is what rankText
        // then reports and what lets a later rank create the text anew.
        delete m_rank;
        m_rank = nullptr;
    }
    if (m_rank)
        m_rank->setText(*rankName);

    if (!steamId.isEmpty() && !m_steamLine) {
        m_steamLine = new QWidget;
        m_steamLine->setObjectName(QStringLiteral("profile-steam-line"));
        auto *line = new QHBoxLayout(m_steamLine);
        line->setContentsMargins(0, zoomedPx(2), 0, 0);
        line->setSpacing(zoomedPx(8));
        auto *label = new StyledText(QStringLiteral("Steam ID"), DsType::small().withColor(tokens::textMuted));
        m_steamId = new StyledText(QString(), AppTextStyles::code().withColor(tokens::textBody));
        m_steamId->setObjectName(QStringLiteral("profile-steam-id"));
        m_linked = new SettingsTag(QStringLiteral("Steam linked"));
        line->addWidget(label, 0, Qt::AlignVCenter);
        line->addWidget(m_steamId, 0, Qt::AlignVCenter);
        line->addWidget(m_linked, 0, Qt::AlignVCenter);
        line->addStretch(1);
        column->addWidget(m_steamLine);
    } else if (steamId.isEmpty() && m_steamLine) {
        delete m_steamLine;
        // The ID text and the tag are children of the line and die with it, so all three pointers
        // are cleared together; the check before setText below relies on that.
        m_steamLine = nullptr;
        m_steamId = nullptr;
        m_linked = nullptr;
    }
    if (m_steamId)
        m_steamId->setText(steamId);
}

} // namespace kestrevan
