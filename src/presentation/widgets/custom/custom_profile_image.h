#pragma once

#include "core/theme/kit_styles.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace kestrevan {

class InteractionStates;
class PressableSurface;

// The player's avatar from a web address, in a box of width × height with corners of radius 2.
// The picture (decoded at 400 × 400) fills the box once it has loaded; nothing stands in its place
// before that. When it cannot be loaded, or there is no address, a placeholder shows a person icon.
// The raised variant has the profile shadows behind the box and a gradient ring over it; the flat
// variant a hairline border instead. Its colours are the theme's `ProfileImageStyle`.
class CustomProfileImage : public QWidget {
    Q_OBJECT

public:
    enum class State { Loading, Loaded, Failed };

    static constexpr QSize kDecodeSize{400, 400};
    static constexpr double kRadius = 2.0;
    static constexpr double kRingWidth = 3.0;
    static constexpr double kRingRadius = 0.5;
    static inline const QString kPersonIconPath = QStringLiteral(":/assets/icons/person.svg");

    CustomProfileImage(const QString &imageUrl, double width, double height, bool isFlat, QWidget *parent = nullptr);
    ~CustomProfileImage() override;

    // The person icon: 0.6 × height, kept between 12 and 64.
    static double placeholderIconSize(double height);

    // A new address starts a new load.
    void setImageUrl(const QString &imageUrl);
    QString imageUrl() const { return m_url; }
    bool isFlat() const { return m_flat; }
    State state() const { return m_state; }
    QImage image() const { return m_image; }
    const ProfileImageStyle &style() const { return m_style; }
    // The surface that draws the raised variant's shadows; none when flat.
    PressableSurface *shadowSurface() const { return m_shadows; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void stateChanged(kestrevan::CustomProfileImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void startLoad();
    void setState(State state);

    ProfileImageStyle m_style;
    QString m_url;
    double m_width;
    double m_height;
    bool m_flat;
    State m_state = State::Loading;
    QImage m_image;
    int m_loadToken = 0;
    InteractionStates *m_states = nullptr;
    PressableSurface *m_shadows = nullptr;
};

} // namespace kestrevan
