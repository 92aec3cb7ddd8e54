/*
 * Lays out and paints a rounded panel around one content widget. Options and theme are resolved
 * once into layers at zoom 1, and each zoom change derives the working layers from those, which
 * layout, size hints and painting all read. The panel paints its background layers itself, while
 * the content and the optional border are child widgets and so appear above them. The glass blur
 * needs a picture of what lies behind, which is captured later from the event loop and cached;
 * moves and resizes drop it and queue a new capture. Until that arrives the panel paints without
 * the blur.
 */
#include "presentation/widgets/custom/custom_container.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/theme/blur_cache.h"
#include "core/theme/ui_scale.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

QPainterPath rounded(const QRectF &rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// The hairline above the content; clicks go through it.
class ContainerBorder final : public QWidget {
public:
    // A separate child widget is needed because a parent's own painting always lies below its
    // children.
    explicit ContainerBorder(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QStringLiteral("custom-container-border"));
    }

    QRgb color = 0;
    double width = 1;
    double radius = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Inside the box, like a box decoration's border.
        const double half = width / 2;
        // A pen is centred on its path, so the path moves in by half the width. With width 2 and
        // radius 12 it runs 1 pixel inside with radius 11, and the stroke's outer edge meets the
        // box with radius 12.
        const QRectF line = QRectF(rect()).adjusted(half, half, -half, -half);
        const double r = std::max(0.0, radius - half);
        painter.setPen(QPen(QColor::fromRgba(color), width));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(line, r, r);
    }
};

// The glass blur is computed on a smaller copy: a blur this wide hides the lost detail.
constexpr double kBackdropBlurPerPixel = 8;

} // namespace

// Colours, the gradient and the alignment are copied as they are, since they are not lengths. Call
// it on the zoom 1 layers only: scaling an already scaled copy would multiply the zooms.
ContainerLayers ContainerLayers::scaled(double zoom) const
{
    ContainerLayers l = *this;
    l.glassBlurSigma *= zoom;
    l.radius *= zoom;
    l.innerShadows.clear();
    for (const BoxShadow &shadow : innerShadows)
        l.innerShadows.append(shadow.scaled(zoom));
    l.borderWidth *= zoom;
    l.paddingHorizontal *= zoom;
    l.paddingVertical *= zoom;
    return l;
}

// Works on its arguments alone; an option that is set wins over the theme's value.
ContainerLayers CustomContainer::resolve(const CustomContainerOptions &o, const CustomContainerTheme &theme)
{
    ContainerLayers l;
    l.glassBlurSigma = o.isGlass ? theme.glassBlurSigma : 0;
    l.radius = o.borderRadius.value_or(theme.borderRadius);
    // Glass and transparent panels both go without a fill, even when a background colour is given.
    // A transparent panel can still show a gradient or inner shadows.
    if (!o.isGlass && !o.isTransparent)
        l.fill = o.backgroundColor.value_or(theme.backgroundColor);
    // Glass takes precedence, so the theme's gradient is not used on a glass panel even with
    // showGradient set.
    if (o.isGlass)
        l.gradient = AppColors::glassDefaultGradient();
    else if (o.showGradient)
        l.gradient = theme.gradient;
    if (o.hasInnerShadow)
        l.innerShadows = theme.innerShadows;
    l.borderColor = o.borderColor;
    l.borderWidth = theme.borderWidth;
    l.alignment = o.alignment.value_or(theme.alignment);
    l.paddingHorizontal = o.paddingHorizontal.value_or(theme.paddingHorizontal);
    l.paddingVertical = o.paddingVertical.value_or(theme.paddingVertical);
    return l;
}

// The content becomes a child of the panel and is deleted with it. The border widget is created
// only when a border colour is given, and keeps that colour for its lifetime.
CustomContainer::CustomContainer(QWidget *content, CustomContainerOptions options, QWidget *parent)
    : QWidget(parent), m_content(content), m_options(std::move(options))
{
    // Kept at zoom 1 as the source for every later scaling.
    m_design = resolve(m_options, AppTheme::darkTheme()->customContainer());
    m_layers = m_design;
    if (m_content) {
        m_content->setParent(this);
        // Changing a widget's parent hides it, so it has to be shown again.
        m_content->show();
    }
    if (m_layers.borderColor) {
        auto *border = new ContainerBorder(this);
        border->color = *m_layers.borderColor;
        // Above the content, which is already a child at this point.
        border->raise();
        m_border = border;
    }
    // An axis with a fixed length refuses to stretch; a free one takes the hint as its preference.
    QSizePolicy policy(m_options.width ? QSizePolicy::Fixed : QSizePolicy::Preferred,
                       m_options.height ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    // A parent layout asks for a height by width only if the policy says so, so the content's flag
    // is passed on when both axes are free.
    if (!m_options.width && !m_options.height && m_content)
        policy.setHeightForWidth(m_content->sizePolicy().hasHeightForWidth());
    setSizePolicy(policy);
    UiScale::follow(this, [this] { applyZoom(); });
}

// The layers come first, because the border values and the content placement below read them.
// Starting from the zoom 1 design each time keeps repeated zoom changes from adding up.
void CustomContainer::applyZoom()
{
    m_layers = m_design.scaled(UiScale::instance().zoom());
    if (auto *border = static_cast<ContainerBorder *>(m_border)) {
        border->width = m_layers.borderWidth;
        border->radius = m_layers.radius;
    }
    if (m_options.width)
        setFixedWidth(static_cast<int>(std::round(zoomed(*m_options.width))));
    if (m_options.height)
        setFixedHeight(static_cast<int>(std::round(zoomed(*m_options.height))));
    // Padding may have changed the size hint, so the parent layout has to ask again.
    updateGeometry();
    layoutContent();
    if (m_layers.glassBlurSigma > 0 && isVisible())
        invalidateBackdrop();
    update();
}

CustomContainer::~CustomContainer() = default;

QSize CustomContainer::sizeHint() const
{
    // A widget without a layout reports (−1, −1) as its hint; the lower bound of zero keeps that
    // from eating into the padding.
    const QSize inner = m_content ? m_content->sizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
    const double w = m_options.width ? zoomed(*m_options.width) : inner.width() + 2 * m_layers.paddingHorizontal;
    const double h = m_options.height ? zoomed(*m_options.height) : inner.height() + 2 * m_layers.paddingVertical;
    // Rounded up so that the content is not cut: a content width of 100 with 12.6 padding on both
    // sides is 125.2 and gives 126.
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

// Same sum as the size hint, with the content's minimum instead. A fixed length is reported alike
// by both, so layouts cannot squeeze that axis.
QSize CustomContainer::minimumSizeHint() const
{
    const QSize inner = m_content ? m_content->minimumSizeHint().expandedTo(QSize(0, 0)) : QSize(0, 0);
    const double w = m_options.width ? zoomed(*m_options.width) : inner.width() + 2 * m_layers.paddingHorizontal;
    const double h = m_options.height ? zoomed(*m_options.height) : inner.height() + 2 * m_layers.paddingVertical;
    return QSize(static_cast<int>(std::ceil(w)), static_cast<int>(std::ceil(h)));
}

// A fixed height wins over the content's wish to derive its height from the width.
bool CustomContainer::hasHeightForWidth() const
{
    return !m_options.height && m_content && m_content->hasHeightForWidth();
}

int CustomContainer::heightForWidth(int width) const
{
    if (!hasHeightForWidth())
        return QWidget::heightForWidth(width);
    // Rounded down here and up below, so the estimate errs towards more height. At width 300 with
    // padding 16 the content is asked for 268; if it answers 40, vertical padding of 12 makes 64.
    const int inner = std::max(0, static_cast<int>(std::floor(width - 2 * m_layers.paddingHorizontal)));
    return static_cast<int>(std::ceil(m_content->heightForWidth(inner) + 2 * m_layers.paddingVertical));
}

// Gives the content's place in panel coordinates, not yet rounded. The width is settled before the
// height, because content that wraps derives its height from the final width.
QRectF CustomContainer::contentBox() const
{
    const QRectF padded = QRectF(rect()).adjusted(m_layers.paddingHorizontal, m_layers.paddingVertical,
                                                  -m_layers.paddingHorizontal, -m_layers.paddingVertical);
    // Without content, or when the padding uses up the whole panel, the box is empty.
    if (!m_content || padded.width() <= 0 || padded.height() <= 0)
        return QRectF(padded.topLeft(), QSizeF(0, 0));
    // Natural size, stretched along an axis where the content asks to expand.
    const QSizePolicy policy = m_content->sizePolicy();
    QSizeF size = m_content->sizeHint().expandedTo(QSize(0, 0));
    if (policy.horizontalPolicy() & QSizePolicy::ExpandFlag)
        size.setWidth(padded.width());
    // Larger content is cut to the padded area, so the free space used for the alignment below is
    // not negative.
    size.setWidth(std::min(size.width(), padded.width()));
    if (m_content->hasHeightForWidth())
        size.setHeight(m_content->heightForWidth(static_cast<int>(size.width())));
    if (policy.verticalPolicy() & QSizePolicy::ExpandFlag)
        size.setHeight(padded.height());
    size.setHeight(std::min(size.height(), padded.height()));
    // Maps −1..1 to 0..1 of the free space. With 200 available and content 80 wide, −1 gives an
    // offset of 0, 0 gives 60 and 1 gives 120.
    const double x = padded.left() + (padded.width() - size.width()) * (m_layers.alignment.x() + 1) / 2;
    const double y = padded.top() + (padded.height() - size.height()) * (m_layers.alignment.y() + 1) / 2;
    return QRectF(QPointF(x, y), size);
}

void CustomContainer::layoutContent()
{
    if (m_content) {
        // Round the position but never shrink the size: text laid out at its natural width
        // would wrap one pixel short.
        const QRectF box = contentBox();
        // The 1e-6 absorbs floating-point noise, so a width of 120.0000001 stays 120 instead of
        // becoming 121.
        m_content->setGeometry(static_cast<int>(std::round(box.x())), static_cast<int>(std::round(box.y())),
                               static_cast<int>(std::ceil(box.width() - 1e-6)),
                               static_cast<int>(std::ceil(box.height() - 1e-6)));
    }
    if (m_border) {
        m_border->setGeometry(rect());
        // Raised again on each layout, so that a child added in the meantime does not cover it.
        m_border->raise();
    }
}

bool CustomContainer::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // The content's size hint changed.
        updateGeometry();
        // Done here as well because the panel's own size may stay the same, and then no resize
        // event would place the content anew.
        layoutContent();
    }
    return QWidget::event(event);
}

void CustomContainer::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutContent();
    if (m_layers.glassBlurSigma > 0)
        invalidateBackdrop();
}

// Qt reports only moves relative to the parent here. When an ancestor moves or the scene behind
// changes, the owner has to call invalidateBackdrop().
void CustomContainer::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (m_layers.glassBlurSigma > 0)
        invalidateBackdrop();
}

void CustomContainer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutContent();
    // A capture needs a visible panel, so the first one is requested here; a backdrop that is
    // still cached is kept.
    if (m_layers.glassBlurSigma > 0 && m_backdrop.isNull())
        scheduleBackdrop();
}

// The old picture goes at once, so that it is not painted stretched to a new size while the
// capture is waiting.
void CustomContainer::invalidateBackdrop()
{
    m_backdrop = QImage();
    scheduleBackdrop();
}

// The pending flag merges requests: a move and a resize in the same turn of the event loop lead to
// one capture.
void CustomContainer::scheduleBackdrop()
{
    if (m_backdropPending || m_layers.glassBlurSigma <= 0)
        return;
    m_backdropPending = true;
    // Never inside a paint: what lies behind is rendered from the event loop, then cached.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the capture, so that a request raised during it queues another one
            // instead of being lost.
            m_backdropPending = false;
            captureBackdrop();
            update();
        },
        Qt::QueuedConnection);
}

// Renders everything stacked below the panel into an image, blurs it and keeps the part under the
// panel. A panel that is hidden, empty or itself a window has nothing to capture and returns
// without touching the backdrop.
void CustomContainer::captureBackdrop()
{
    if (!isVisible() || width() <= 0 || height() <= 0 || isWindow())
        return;
    QWidget *top = window();
    const double sigma = m_layers.glassBlurSigma;
    const QRect self(mapTo(top, QPoint(0, 0)), size());
    // Take in what lies around the panel too, so the blur near its edges is not darkened.
    const int margin = static_cast<int>(std::ceil(3 * sigma));
    // Three sigmas hold nearly all of a Gaussian's weight: sigma 20 takes in 60 pixels on each
    // side. Beyond the window there is nothing to render, so the area ends there.
    const QRect area = self.adjusted(-margin, -margin, margin, margin).intersected(top->rect());
    if (area.isEmpty())
        return;

    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(tokens::clear));
    {
        QPainter painter(&image);
        // Down the chain from the window to this panel: each ancestor's own painting, then its
        // children stacked below the next link of the chain.
        QList<QWidget *> chain;
        for (QWidget *w = this; w; w = w->parentWidget()) {
            // Prepending puts the window first and this panel last.
            chain.prepend(w);
            if (w == top)
                break;
        }
        // Stops one short of the end: the panel is only ever the next link, so it does not render
        // itself into its own backdrop.
        for (qsizetype i = 0; i + 1 < chain.size(); ++i) {
            QWidget *ancestor = chain[i];
            QWidget *next = chain[i + 1];
            const QPoint offset = ancestor->mapTo(top, QPoint(0, 0)) - area.topLeft();
            // Without DrawChildren, because the children are drawn one by one below and only up to
            // the next link.
            ancestor->render(&painter, offset, QRegion(), QWidget::DrawWindowBackground);
            for (QObject *object : ancestor->children()) {
                // Qt keeps child widgets in stacking order, so everything after this link lies in
                // front of the panel's branch.
                if (object == next)
                    break;
                auto *sibling = qobject_cast<QWidget *>(object);
                if (!sibling || sibling->isWindow() || !sibling->isVisible())
                    continue;
                const QRect box(sibling->mapTo(top, QPoint(0, 0)), sibling->size());
                if (!box.intersects(area))
                    continue;
                // Unlike an ancestor, a sibling lies wholly behind, so it is rendered together
                // with its children.
                sibling->render(&painter, box.topLeft() - area.topLeft(), QRegion(),
                                QWidget::DrawWindowBackground | QWidget::DrawChildren);
            }
        }
    }
    // Sigma 20 gives floor(2.5) = 2, so a half-size copy is blurred with sigma 10, which looks
    // alike once enlarged. Below 16 the factor is 1 and the copy keeps its full size.
    const double factor = std::max(1.0, std::floor(sigma / kBackdropBlurPerPixel));
    // At least one pixel each way, since scaling a very thin area down could round to an empty
    // image.
    QImage small = image.scaled((QSizeF(image.size()) / factor).toSize().expandedTo(QSize(1, 1)),
                                Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    BlurCache::blur(small, sigma / factor);
    const QImage blurred = small.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Cuts the margin off again. Where the panel sticks out of the window, QImage::copy fills with
    // transparent pixels, so the result still has the panel's size.
    m_backdrop = blurred.copy(QRect(self.topLeft() - area.topLeft(), self.size()));
}

void CustomContainer::paintInnerShadows(QPainter &painter, const QRectF &box) const
{
    const double radius = m_layers.radius;
    for (const BoxShadow &shadow : m_layers.innerShadows) {
        const double blur = shadow.blurRadius;
        // The band between the box grown by the blur and the box; its blur bleeds inwards.
        QPainterPath ring;
        // With odd-even filling the inner rectangle becomes a hole and only the band between the
        // two is solid. For radius 16 and blur 10 the outer corners get radius 26, which keeps the
        // band evenly wide.
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(box.adjusted(-blur, -blur, blur, blur), radius + blur, radius + blur);
        ring.addRoundedRect(box, radius, radius);
        painter.save();
        // The clip is set before the translation, so it stays on the panel while the ring moves by
        // the shadow's offset. This keeps the shadow from spilling outside.
        painter.setClipPath(rounded(box, radius), Qt::IntersectClip);
        painter.translate(shadow.offset);
        // The sigma is the blur radius itself here, not converted.
        BlurCache::drawShape(painter, ring, shadow.color, blur);
        painter.restore();
    }
}

// The order of the steps is the stacking order, from back to front. Each layer is held to the same
// rounded outline, so the corners stay clear.
void CustomContainer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    const QPainterPath clip = rounded(box, m_layers.radius);

    // No backdrop yet simply means no blur in this paint; the capture asks for another one when it
    // is done.
    if (m_layers.glassBlurSigma > 0 && !m_backdrop.isNull()) {
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(box, m_backdrop);
        painter.restore();
    }
    if (m_layers.fill)
        painter.fillPath(clip, QColor::fromRgba(*m_layers.fill));
    if (m_layers.gradient)
        painter.fillPath(clip, m_layers.gradient->toGradient(box));
    if (!m_layers.innerShadows.isEmpty())
        paintInnerShadows(painter, box);
}

} // namespace kestrevan
