#include "presentation/widgets/custom/ds_dialog.h"

#include "core/theme/ds_type.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// The entrance curve of the motion kit: fast start, long soft landing.
const Easing kEnterCurve = Easing::cubicBezier(0.22, 1.0, 0.36, 1.0);

int preferredHeight(const QWidget *w, int width)
{
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}

// Natural width, or all of it when the widget asks to expand.
int naturalWidth(const QWidget *w, int available)
{
    if (w->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
        return available;
    return std::min(available, std::max(0, w->sizeHint().width()));
}

class DialogSurface final : public QWidget {
public:
    explicit DialogSurface(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ds-dialog-surface"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), DsDialogFrame::kRadius, DsDialogFrame::kRadius);
        painter.fillPath(path, QColor::fromRgba(DsDialogFrame::kSurfaceColor));
    }
};

} // namespace

DsDialogBody::DsDialogBody(DsDialogBodyOptions o, QWidget *parent)
    : QWidget(parent), m_leading(o.leading), m_title(new StyledText(o.title, DsType::title(), this)),
      m_description(new StyledText(o.description, o.descriptionStyle.value_or(DsType::body()), this)),
      m_content(o.content), m_extraTitleGap(o.extraTitleGap), m_reserveCloseSpace(o.reserveCloseSpace)
{
    m_title->setObjectName(QStringLiteral("dialog-title"));
    m_description->setObjectName(QStringLiteral("dialog-description"));
    for (QWidget *w : {o.leading, o.content}) {
        if (w)
            w->setParent(this);
    }
    for (QWidget *action : o.actions) {
        if (!action)
            continue;
        action->setParent(this);
        m_actions.append(action);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int DsDialogBody::arrange(int outerWidth, bool apply) const
{
    // The margins are the dialog's padding: children's glows may spread into them.
    const QMargins margins = contentsMargins();
    const int width = std::max(0, outerWidth - margins.left() - margins.right());
    int y = 0;
    const auto place = [apply, margins](QWidget *w, const QRect &box) {
        if (apply)
            w->setGeometry(box.translated(margins.left(), margins.top()));
    };
    if (m_leading) {
        const int w = naturalWidth(m_leading, width);
        const int h = preferredHeight(m_leading, w);
        place(m_leading, QRect(0, y, w, h));
        y += h + kLeadingGap;
    }
    if (m_extraTitleGap)
        y += kExtraTitleGap;
    const int titleWidth = std::max(0, width - (m_reserveCloseSpace ? kCloseSpace : 0));
    const int titleHeight = m_title->heightForWidth(titleWidth);
    place(m_title, QRect(0, y, titleWidth, titleHeight));
    y += titleHeight + kDescriptionGap;
    const int descriptionHeight = m_description->heightForWidth(width);
    place(m_description, QRect(0, y, width, descriptionHeight));
    y += descriptionHeight;
    if (m_content) {
        y += kContentGap;
        const int w = naturalWidth(m_content, width);
        const int h = preferredHeight(m_content, w);
        place(m_content, QRect(0, y, w, h));
        y += h;
    }
    QList<QWidget *> actions;
    for (const QPointer<QWidget> &a : m_actions) {
        if (a)
            actions.append(a);
    }
    if (!actions.isEmpty()) {
        y += kActionsGap;
        const int n = static_cast<int>(actions.size());
        const double share = std::max(0.0, (width - kActionSpacing * (n - 1.0)) / n);
        int rowHeight = 0;
        for (QWidget *a : actions)
            rowHeight = std::max(rowHeight, a->sizeHint().height());
        for (int i = 0; i < n; ++i) {
            const int left = static_cast<int>(std::round(i * (share + kActionSpacing)));
            const int right = static_cast<int>(std::round(i * (share + kActionSpacing) + share));
            place(actions[i], QRect(left, y, right - left, rowHeight));
        }
        y += rowHeight;
    }
    return y + margins.top() + margins.bottom();
}

QSize DsDialogBody::sizeHint() const
{
    const int width = 400 + contentsMargins().left() + contentsMargins().right();
    return QSize(width, arrange(width, false));
}

QSize DsDialogBody::minimumSizeHint() const
{
    return QSize(0, 0);
}

int DsDialogBody::heightForWidth(int width) const
{
    return arrange(width, false);
}

void DsDialogBody::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

bool DsDialogBody::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        arrange(width(), true);
    }
    return QWidget::event(event);
}

DsDialogFrame::DsDialogFrame(DsDialogFrameOptions options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options)), m_surface(new DialogSurface(this))
{
    m_body = m_options.body ? m_options.body : new DsDialogBody({});
    m_options.body = m_body;
    m_body->setParent(m_surface);
    // The body covers the whole surface and keeps the padding as its margins, so the glows of
    // its buttons are not cut at the padding's edge.
    const QMarginsF &p = m_options.padding;
    m_body->setContentsMargins(static_cast<int>(std::round(p.left())), static_cast<int>(std::round(p.top())),
                               static_cast<int>(std::round(p.right())),
                               static_cast<int>(std::round(p.bottom())));
    if (m_options.closeButton) {
        m_close = m_options.closeButton;
        m_close->setParent(m_surface);
        m_close->raise();
    }
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setEntranceDuration(kEntranceDuration);
}

DsDialogFrame::~DsDialogFrame()
{
    disposeEntranceGuard();
}

QSize DsDialogFrame::sizeHint() const
{
    const int w = static_cast<int>(std::round(m_options.width));
    return QSize(w, heightForWidth(w));
}

int DsDialogFrame::heightForWidth(int width) const
{
    return m_body->heightForWidth(width);
}

void DsDialogFrame::layoutSurface()
{
    m_surface->setGeometry(rect());
    m_body->setGeometry(rect());
    if (m_close) {
        const QSize size = m_close->sizeHint();
        const int x = static_cast<int>(std::round(width() - m_options.closeRight - size.width()));
        m_close->setGeometry(x, static_cast<int>(std::round(m_options.closeTop)), size.width(),
                             size.height());
        m_close->raise();
    }
}

void DsDialogFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutSurface();
}

bool DsDialogFrame::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void DsDialogFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_entered)
        return;
    m_entered = true;
    layoutSurface();
    m_reduced = MotionEnvironment::reduced(this);
    setEntranceDuration(m_reduced ? kReducedEntranceDuration : kEntranceDuration);
    entranceController().jumpTo(0.0);
    // Paint a still of the surface while it fades in; the live surface returns at rest.
    m_snapshot = m_surface->grab();
    m_surface->hide();
    m_entering = true;
    runEntrance();
}

void DsDialogFrame::entranceChanged()
{
    if (m_entering && entranceController().value() >= 1.0) {
        m_entering = false;
        m_snapshot = QPixmap();
        m_surface->show();
    }
    update();
}

double DsDialogFrame::entranceOpacity() const
{
    const double t = entranceController().value();
    return m_reduced ? t : kEnterCurve.transform(t);
}

double DsDialogFrame::entranceOffset() const
{
    if (m_reduced)
        return 0.0;
    return kRise * (1.0 - kEnterCurve.transform(entranceController().value()));
}

void DsDialogFrame::paintEvent(QPaintEvent *)
{
    if (!m_entering || m_snapshot.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(entranceOpacity());
    painter.drawPixmap(QPointF(0, entranceOffset()), m_snapshot);
}

} // namespace kestrevan
