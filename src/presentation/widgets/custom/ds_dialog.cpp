#include "presentation/widgets/custom/ds_dialog.h"

#include "core/theme/app_theme.h"
#include "core/theme/ds_type.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/reveal.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

// Natural width, or all of it when the widget asks to expand.
int naturalWidth(const QWidget *w, int available)
{
    if (w->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag)
        return available;
    return std::min(available, std::max(0, w->sizeHint().width()));
}

} // namespace

// The visible dialog: the fill, the padded body over all of it and the close button on top.
class DsDialogSurface final : public QWidget {
public:
    DsDialogSurface(const DsDialogFrameOptions &options, QWidget *parent)
        : QWidget(parent), m_closeTop(options.closeTop), m_closeRight(options.closeRight)
    {
        const CustomDialogTheme &theme = AppTheme::darkTheme()->customDialog();
        m_color = theme.surfaceColor;
        m_radius = theme.radius;
        setObjectName(QStringLiteral("ds-dialog-surface"));
        QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QPointer<DsDialogBody> body;
    QPointer<QWidget> close;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return body ? body->heightForWidth(width) : 0; }

    void arrange()
    {
        if (body)
            body->setGeometry(rect());
        if (close) {
            const QSize size = close->sizeHint();
            const int x = static_cast<int>(std::round(width() - zoomed(m_closeRight) - size.width()));
            close->setGeometry(x, static_cast<int>(std::round(zoomed(m_closeTop))), size.width(), size.height());
            close->raise();
        }
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        arrange();
    }

    bool event(QEvent *event) override
    {
        // The close button's size changed (a new zoom).
        if (event->type() == QEvent::LayoutRequest)
            arrange();
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), zoomed(m_radius), zoomed(m_radius));
        painter.fillPath(path, QColor::fromRgba(m_color));
    }

private:
    double m_closeTop;
    double m_closeRight;
    QRgb m_color;
    double m_radius;
};

DsDialogBody::DsDialogBody(DsDialogBodyOptions o, QWidget *parent)
    : Arranged(parent), m_leading(o.leading), m_title(new StyledText(o.title, {}, this)),
      m_description(new StyledText(o.description, {}, this)), m_content(o.content),
      m_extraTitleGap(o.extraTitleGap), m_reserveCloseSpace(o.reserveCloseSpace)
{
    m_title->followStyle(&DsType::title);
    if (o.descriptionStyle)
        m_description->setStyle(*o.descriptionStyle);
    else
        m_description->followStyle(&DsType::body);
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
        y += h + zoomedPx(kLeadingGap);
    }
    if (m_extraTitleGap)
        y += zoomedPx(kExtraTitleGap);
    const int titleWidth = std::max(0, width - (m_reserveCloseSpace ? zoomedPx(kCloseSpace) : 0));
    const int titleHeight = m_title->heightForWidth(titleWidth);
    place(m_title, QRect(0, y, titleWidth, titleHeight));
    y += titleHeight + zoomedPx(kDescriptionGap);
    const int descriptionHeight = m_description->heightForWidth(width);
    place(m_description, QRect(0, y, width, descriptionHeight));
    y += descriptionHeight;
    if (m_content) {
        y += zoomedPx(kContentGap);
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
        y += zoomedPx(kActionsGap);
        const int n = static_cast<int>(actions.size());
        const int spacing = zoomedPx(kActionSpacing);
        const double share = std::max(0.0, (width - spacing * (n - 1.0)) / n);
        int rowHeight = 0;
        for (QWidget *a : actions)
            rowHeight = std::max(rowHeight, a->sizeHint().height());
        for (int i = 0; i < n; ++i) {
            const int left = static_cast<int>(std::round(i * (share + spacing)));
            const int right = static_cast<int>(std::round(i * (share + spacing) + share));
            place(actions[i], QRect(left, y, right - left, rowHeight));
        }
        y += rowHeight;
    }
    return y + margins.top() + margins.bottom();
}

int DsDialogBody::preferredWidth() const
{
    return zoomedPx(400) + contentsMargins().left() + contentsMargins().right();
}

DsDialogFrame::DsDialogFrame(DsDialogFrameOptions options, QWidget *parent)
    : Arranged(parent), m_options(std::move(options))
{
    m_surface = new DsDialogSurface(m_options, nullptr);
    m_body = m_options.body ? m_options.body : new DsDialogBody({});
    m_options.body = m_body;
    m_body->setParent(m_surface);
    m_surface->body = m_body;
    // The body covers the whole surface and keeps the padding as its margins, so the glows of
    // its buttons are not cut at the padding's edge.
    UiScale::follow(this, [this] {
        const QMarginsF p = zoomed(m_options.padding);
        m_body->setContentsMargins(static_cast<int>(std::round(p.left())), static_cast<int>(std::round(p.top())),
                                   static_cast<int>(std::round(p.right())),
                                   static_cast<int>(std::round(p.bottom())));
    });
    if (m_options.closeButton) {
        m_close = m_options.closeButton;
        m_close->setParent(m_surface);
        m_surface->close = m_close;
    }
    m_surface->arrange();
    // The surface fades in while it rises into place.
    m_reveal = new Reveal(m_surface,
                          {.delay = std::chrono::milliseconds(0),
                           .distance = kRise,
                           .duration = kEntranceDuration,
                           .animate = true,
                           .onceKey = std::nullopt,
                           .replay = true},
                          this);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

DsDialogFrame::~DsDialogFrame() = default;

QWidget *DsDialogFrame::surface() const
{
    return m_surface;
}

int DsDialogFrame::preferredWidth() const
{
    return static_cast<int>(std::round(zoomed(m_options.width)));
}

int DsDialogFrame::arrange(int width, bool apply) const
{
    if (apply)
        m_reveal->setGeometry(rect());
    return m_body->heightForWidth(width);
}

} // namespace kestrevan
