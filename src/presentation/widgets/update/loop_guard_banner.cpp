/*
 * Shows a one-row strip that tells of unstable updates, with a tappable message and a dismiss
 * button. Both parts are pressable widgets that paint from the banner's copy of the style and
 * report a press through a callback, which the banner passes on to its services. A press on the
 * message asks for the settings and does not dismiss the banner; a press on the button goes
 * through dismiss(). Whether the banner shows at all is decided at the end of its constructor.
 */
#include "presentation/widgets/update/loop_guard_banner.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/text_painter.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// The tappable part: the warning icon and the message.
class LoopGuardStrip final : public PressableWidget {
public:
    LoopGuardStrip(const LoopGuardBannerStyle &style, std::function<void()> onTap)
        : PressableWidget(PressableSurfaceParams{.enabled = false}), m_style(style), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("loop-guard-banner-strip"));
        setAccessibleName(LoopGuardBanner::kMessage);
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        // The hint asks for the whole message on one line. When the layout gives less,
        // paintContent() shortens the text with an ellipsis instead of wrapping it.
        const QSizeF text = TextPainter::size(AppTextStyles::small(), LoopGuardBanner::kMessage);
        return {int(std::ceil(m_style.iconSize + m_style.gap + text.width())),
                int(std::ceil(std::max(m_style.iconSize, text.height())))};
    }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override
    {
        const QRectF icon(rect.left(), rect.center().y() - m_style.iconSize / 2, m_style.iconSize, m_style.iconSize);
        SvgIcon::paint(painter, icon, LoopGuardBanner::kWarningIcon, m_style.icon);
        TextStyle text = AppTextStyles::small();
        text.color = m_style.text;
        const QRectF box = rect.adjusted(m_style.iconSize + m_style.gap, 0, 0, 0);
        TextPainter::draw(painter, box, Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetricsF(text.font()).elidedText(LoopGuardBanner::kMessage, Qt::ElideRight, box.width()),
                          text);
    }
    void onActivated() override
    {
        if (m_onTap)
            m_onTap();
    }

private:
    // Refers to the banner's m_style member, not to the argument its constructor was given, so a
    // temporary style passed to the banner does no harm here.
    const LoopGuardBannerStyle &m_style;
    std::function<void()> m_onTap;
};

class LoopGuardDismissButton final : public PressableWidget {
public:
    LoopGuardDismissButton(const LoopGuardBannerStyle &style, std::function<void()> onTap)
        : PressableWidget(PressableSurfaceParams{.enabled = false}), m_style(style), m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("loop-guard-banner-dismiss"));
        setToolTip(LoopGuardBanner::kDismissTip);
        setAccessibleName(LoopGuardBanner::kDismissTip);
        setCursor(Qt::PointingHandCursor);
        // The button is as large as the hit area, while paintContent() draws the icon at closeSize
        // in its centre, so the two sizes can be changed separately.
        const int side = int(std::ceil(m_style.closeHitSize));
        setFixedSize(side, side);
    }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override
    {
        const double side = m_style.closeSize;
        SvgIcon::paint(painter, QRectF(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side),
                       LoopGuardBanner::kCloseIcon, m_style.icon);
    }
    void onActivated() override
    {
        if (m_onTap)
            m_onTap();
    }

private:
    const LoopGuardBannerStyle &m_style;
    std::function<void()> m_onTap;
};

} // namespace

LoopGuardBanner::LoopGuardBanner(LoopGuardBannerServices services, const LoopGuardBannerStyle &style,
                                 QWidget *parent)
    : QWidget(parent), m_services(std::move(services)), m_style(style)
{
    setObjectName(QStringLiteral("loop-guard-banner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    const int horizontal = int(std::round(m_style.horizontalPadding));
    const int vertical = int(std::round(m_style.verticalPadding));
    row->setContentsMargins(horizontal, vertical, horizontal - 4, vertical);
    row->setSpacing(int(std::round(m_style.gap)));
    // Created without a parent: adding both parts to the row below makes them children of the
    // banner, which then deletes them. That is also why the callbacks may capture `this`.
    m_strip = new LoopGuardStrip(m_style, [this] {
        if (m_services.openSettings)
            m_services.openSettings();
    });
    m_dismiss = new LoopGuardDismissButton(m_style, [this] { dismiss(); });
    row->addWidget(m_strip, 1);
    row->addWidget(m_dismiss, 0, Qt::AlignVCenter);
    // A missing query counts as no warning. The explicit hide also keeps the banner hidden when
    // its parent is shown later.
    setVisible(m_services.hasPendingWarning && m_services.hasPendingWarning());
}

void LoopGuardBanner::dismiss()
{
    if (m_dismissed)
        return;
    // Set before the callback runs, so a second call, even one made from inside clearWarning,
    // returns early and the warning is cleared once per banner.
    m_dismissed = true;
    hide();
    if (m_services.clearWarning)
        m_services.clearWarning();
}

void LoopGuardBanner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QColor fill = QColor::fromRgba(m_style.background);
    // Scales the colour's own alpha instead of replacing it: alpha 0.8 with an opacity of 0.5
    // paints at 0.4.
    fill.setAlphaF(float(fill.alphaF() * m_style.backgroundOpacity));
    painter.fillRect(rect(), fill);
}

} // namespace kestrevan
