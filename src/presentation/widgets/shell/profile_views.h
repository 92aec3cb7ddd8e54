#pragma once

#include "presentation/widgets/custom/styled_text.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class ProfileProvider;
struct PlayerStatsResponseModel;

// Runs `apply` in `context` whenever the profile, or the statistics it reads, change.
void followProfile(ProfileProvider *profile, QObject *context, const std::function<void()> &apply);

// The signed-in player's Steam photo in a 32-px circle with a 2-px ring, or a person icon when
// there is no photo, the photo is Steam's default avatar, or it fails to load. Follows the
// profile provider.
class ProfileAvatarView final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kDiameter = 32;
    static constexpr int kBorder = 2;
    static constexpr int kIconSize = 24;
    static constexpr QSize kDecodeSize{64, 64};
    // The full-size image Steam gives players who never set an avatar.
    static inline const QString kSteamDefaultAvatarUrl = QStringLiteral(
        "https://avatars.steamstatic.com/fef49e7fa7e1997310d705b2a6158ff8dc1cdfeb_full.jpg");
    static inline const QString kPersonIcon = QStringLiteral(":/assets/icons/person.svg");

    explicit ProfileAvatarView(ProfileProvider *profile, QWidget *parent = nullptr);

    // The photo address worth loading for these statistics; empty when the icon stands instead.
    static QString photoUrlFor(const std::optional<PlayerStatsResponseModel> &stats);

    QString photoUrl() const { return m_url; }
    // The photo is loaded and drawn (not the icon).
    bool showsPhoto() const { return !m_url.isEmpty() && !m_photo.isNull(); }

    QSize sizeHint() const override { return {kDiameter, kDiameter}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QPointer<ProfileProvider> m_profile;
    QString m_url;
    QImage m_photo;
};

// The signed-in player's name in the small button style; "Unknown" without one.
class PlayerNameView final : public StyledText {
    Q_OBJECT

public:
    explicit PlayerNameView(ProfileProvider *profile, QWidget *parent = nullptr);

    static QString nameOf(const ProfileProvider *profile);
};

} // namespace kestrevan
