#include "presentation/widgets/custom/custom_profile_image.h"

#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/interaction_states.h"
#include "presentation/widgets/custom/network_image_loader.h"
#include "presentation/widgets/custom/pressable_surface.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

CustomProfileImage::CustomProfileImage(const QString &imageUrl, double width, double height, bool isFlat,
                                       QWidget *parent)
    : QWidget(parent), m_style(AppTheme::darkTheme()->kit.profileImage), m_url(imageUrl), m_width(width),
      m_height(height), m_flat(isFlat)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (!m_flat) {
        // The shadows reach outside the box, which a widget cannot paint: the pressable surface's
        // halo draws them behind it. Nothing writes these states, so it gives no other feedback.
        m_states = new InteractionStates(this);
        m_shadows = new PressableSurface(this, m_states);
        UiScale::follow(this, [this] {
            PressableSurfaceParams params;
            params.borderRadius = zoomed(kRadius);
            for (const BoxShadow &shadow : m_style.shadows)
                params.restGlows.append(shadow.scaled(UiScale::instance().zoom()));
            m_shadows->setParams(params);
        });
    }
    startLoad();
}

CustomProfileImage::~CustomProfileImage() = default;

double CustomProfileImage::placeholderIconSize(double height)
{
    return std::clamp(0.6 * height, 12.0, 64.0);
}

QSize CustomProfileImage::sizeHint() const
{
    return {static_cast<int>(std::ceil(zoomed(m_width))), static_cast<int>(std::ceil(zoomed(m_height)))};
}

void CustomProfileImage::setImageUrl(const QString &imageUrl)
{
    if (imageUrl == m_url)
        return;
    m_url = imageUrl;
    startLoad();
}

void CustomProfileImage::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    update();
    emit stateChanged(state);
}

void CustomProfileImage::startLoad()
{
    const int token = ++m_loadToken;
    m_image = QImage();
    const QUrl url(m_url.trimmed());
    if (m_url.trimmed().isEmpty() || !NetworkImageLoader::isAllowedUrl(url)) {
        setState(State::Failed);
        return;
    }
    NetworkImageLoader &loader = NetworkImageLoader::instance();
    if (const std::optional<QImage> hit = loader.cached(url, kDecodeSize)) {
        m_image = *hit;
        setState(State::Loaded);
        return;
    }
    setState(State::Loading);
    update();
    loader.load(url, kDecodeSize, this, [this, token](const QImage &image) {
        if (token != m_loadToken)
            return; // a newer address took over
        m_image = image;
        setState(image.isNull() ? State::Failed : State::Loaded);
    });
}

void CustomProfileImage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, zoomed(m_width), zoomed(m_height));
    const double radius = zoomed(kRadius);

    QPainterPath clip;
    clip.addRoundedRect(box, radius, radius);
    painter.save();
    painter.setClipPath(clip);
    if (m_state == State::Loaded && !m_image.isNull()) {
        // Cover the box, centred.
        const QSizeF source = m_image.size();
        const double scale = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF shown = source * scale;
        painter.drawImage(QRectF(box.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), m_image);
    } else if (m_state == State::Failed) {
        painter.fillRect(box, QColor::fromRgba(m_style.placeholderFill));
        const double icon = zoomed(placeholderIconSize(m_height));
        SvgIcon::paint(painter, QRectF(box.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                       kPersonIconPath, m_style.placeholderIcon);
    }

    if (m_flat) {
        const double half = zoomed(0.5);
        painter.setPen(QPen(QColor::fromRgba(m_style.flatBorder), zoomed(1.0)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(half, half, -half, -half), radius - half, radius - half);
    } else {
        const double inset = zoomed(kRingWidth) / 2;
        painter.setPen(QPen(QBrush(m_style.ring.toGradient(box)), zoomed(kRingWidth)));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), zoomed(kRingRadius), zoomed(kRingRadius));
    }
    painter.restore();
}

} // namespace kestrevan
