#include "presentation/screens/settings/widget/settings_kit.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/motion/reveal.h"

#include <QBoxLayout>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace kestrevan {

// --- ClampedText -------------------------------------------------------------------------------

ClampedText::ClampedText(const QString &text, const TextStyle &style, int maxLines, QWidget *parent)
    : StyledText(text, style, parent), m_maxLines(std::max(1, maxLines))
{
}

QSize ClampedText::sizeHint() const
{
    QSize hint = StyledText::sizeHint();
    hint.setHeight(std::min(hint.height(), static_cast<int>(std::ceil(m_maxLines * style().lineHeight()))));
    return hint;
}

int ClampedText::heightForWidth(int width) const
{
    const int lines = std::min(lineCountFor(width), m_maxLines);
    return static_cast<int>(std::ceil(lines * style().lineHeight()));
}

// --- SettingsHeader ----------------------------------------------------------------------------

SettingsHeader::SettingsHeader(const QString &eyebrow, const QString &headline, const QString &body,
                               const QString &revealKey, QWidget *parent)
    : Arranged(parent), m_atRest(Reveal::seen(revealKey))
{
    m_eyebrow = new StyledText(eyebrow, {}, this);
    m_eyebrow->followStyle(&AppTextStyles::eyebrow);
    m_eyebrow->setObjectName(QStringLiteral("settings-header-eyebrow"));

    m_headline = new ClampedText(headline, {}, 2);
    m_headline->followStyle(&AppTextStyles::headline);
    m_headline->setObjectName(QStringLiteral("settings-header-headline"));
    RevealOptions headlineReveal;
    headlineReveal.animate = !m_atRest;
    m_headlineReveal = new Reveal(m_headline, headlineReveal, this);

    if (!body.isEmpty()) {
        m_body = new StyledText(body);
        m_body->followStyle(&AppTextStyles::body);
        RevealOptions bodyReveal;
        bodyReveal.delay = kBodyDelay;
        bodyReveal.animate = !m_atRest;
        m_bodyReveal = new Reveal(m_body, bodyReveal, this);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int SettingsHeader::arrange(int width, bool apply) const
{
    struct Item {
        QWidget *widget;
        int gapBefore;
        int maxWidth;
    };
    const int gap = zoomedPx(kGap);
    QList<Item> items{{m_eyebrow, 0, width}, {m_headlineReveal, gap, width}};
    if (m_bodyReveal)
        items.append({m_bodyReveal, gap, std::min(width, zoomedPx(kBodyMaxWidth))});
    QList<QRect> boxes;
    int y = 0;
    for (const Item &item : items) {
        y += item.gapBefore;
        const int w = std::min(item.maxWidth, std::max(0, item.widget->sizeHint().width()));
        const int h = preferredHeight(item.widget, w);
        boxes.append(QRect(0, y, w, h));
        y += h;
    }
    if (apply) {
        // The column stands at the left centre of its area.
        const int top = std::max(0, (height() - y) / 2);
        for (int i = 0; i < items.size(); ++i)
            items[i].widget->setGeometry(boxes[i].translated(0, top));
    }
    return y;
}

int SettingsHeader::preferredWidth() const
{
    int width = std::max(m_eyebrow->sizeHint().width(), m_headlineReveal->sizeHint().width());
    if (m_bodyReveal)
        width = std::max(width, std::min(zoomedPx(kBodyMaxWidth), m_bodyReveal->sizeHint().width()));
    return width;
}

// --- SettingsHairline --------------------------------------------------------------------------

SettingsHairline::SettingsHairline(QWidget *parent) : QWidget(parent)
{
    const DividerStyle divider = AppTheme::darkTheme()->divider;
    m_color = divider.color;
    UiScale::follow(this, [this, divider] { setFixedHeight(static_cast<int>(std::round(zoomed(divider.thickness)))); });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsHairline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(m_color));
}

// --- SettingsGroup -----------------------------------------------------------------------------

SettingsGroup::SettingsGroup(std::optional<QString> title, QList<QWidget *> children, QWidget *parent)
    : QWidget(parent), m_style(AppTheme::darkTheme()->settings.group)
{
    auto *column = new QVBoxLayout(this);
    setZoomedMargins(column, QMargins(kPaddingHorizontal, kPaddingVertical, kPaddingHorizontal, kPaddingVertical));
    column->setSpacing(0);
    if (title) {
        addZoomedSpacing(column, kTitleTopGap);
        m_title = new StyledText(*title, {}, this);
        m_title->followStyle(&AppTextStyles::eyebrow);
        column->addWidget(m_title);
        addZoomedSpacing(column, kTitleGap);
    }
    bool first = true;
    for (QWidget *child : children) {
        if (!child)
            continue;
        if (!first) {
            auto *hairline = new SettingsHairline(this);
            m_hairlines.append(hairline);
            column->addWidget(hairline);
        }
        first = false;
        child->setParent(this);
        m_rows.append(child);
        column->addWidget(child);
    }
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QList<QWidget *> SettingsGroup::rows() const
{
    QList<QWidget *> out;
    for (const QPointer<QWidget> &row : m_rows) {
        if (row)
            out.append(row);
    }
    return out;
}

QList<SettingsHairline *> SettingsGroup::hairlines() const
{
    QList<SettingsHairline *> out;
    for (const QPointer<SettingsHairline> &h : m_hairlines) {
        if (h)
            out.append(h);
    }
    return out;
}

void SettingsGroup::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), zoomed(m_style.radius), zoomed(m_style.radius));
    painter.fillPath(path, QColor::fromRgba(m_style.background));
}

// --- SettingsRow -------------------------------------------------------------------------------

SettingsRow::SettingsRow(SettingsRowOptions o, QWidget *parent) : QWidget(parent), m_dense(o.dense)
{
    m_title = new StyledText(o.title, {}, this);
    m_title->followStyle(o.dense ? &AppTextStyles::control : &AppTextStyles::title);
    if (o.subtitleView) {
        m_subtitle = o.subtitleView;
    } else if (o.subtitle && !o.subtitle->isEmpty()) {
        auto *subtitle = new StyledText(*o.subtitle);
        subtitle->followStyle(&AppTextStyles::small);
        m_subtitle = subtitle;
    }

    auto *outer = new QVBoxLayout(this);
    const int padding = o.dense ? kDensePadding : kPadding;
    setZoomedMargins(outer, QMargins(0, padding, 0, padding));
    outer->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    if (o.leading) {
        m_leading = o.leading;
        row->addWidget(o.leading, 0, Qt::AlignVCenter);
        addZoomedSpacing(row, kLeadingGap);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(m_title);
    if (m_subtitle) {
        addZoomedSpacing(column, kSubtitleGap);
        column->addWidget(m_subtitle);
    }
    column->addStretch();
    row->addLayout(column, 1);
    if (o.trailing) {
        m_trailing = o.trailing;
        addZoomedSpacing(row, kTrailingGap);
        row->addWidget(o.trailing, 0, Qt::AlignVCenter);
    }
    outer->addLayout(row);
    if (o.below) {
        m_below = o.below;
        addZoomedSpacing(outer, kBelowGap);
        outer->addWidget(o.below);
    }
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// --- SettingsIcon ------------------------------------------------------------------------------

SettingsIcon::SettingsIcon(const QString &path, int size, QRgb color, QWidget *parent)
    : QWidget(parent), m_path(path), m_size(size), m_color(color)
{
    UiScale::follow(this, [this] { setFixedSize(zoomedPx(m_size), zoomedPx(m_size)); });
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SettingsIcon::setColor(QRgb color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize SettingsIcon::sizeHint() const
{
    return {zoomedPx(m_size), zoomedPx(m_size)};
}

void SettingsIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    SvgIcon::paint(painter, QRectF(rect()), m_path, m_color);
}

// --- SettingsLinkRow ---------------------------------------------------------------------------

namespace {

PressableSurfaceParams inertSurface()
{
    // The row gives its own hover feedback (the box); the pressable feedback stays off.
    PressableSurfaceParams params;
    params.enabled = false;
    params.borderRadius = SettingsLinkRow::kRadius;
    return params;
}

} // namespace

SettingsLinkRow::SettingsLinkRow(SettingsLinkRowOptions o, QWidget *parent)
    : Arranged(inertSurface(), parent), m_style(AppTheme::darkTheme()->settings.linkRow),
      m_onTap(std::move(o.onTap))
{
    SettingsButtonNode::installAccessibility();
    SettingsRowOptions row;
    row.title = o.title;
    row.subtitle = o.subtitle;
    row.dense = true;
    if (!o.icon.isEmpty())
        row.leading = new SettingsIcon(o.icon, kIconSize, m_style.icon);
    row.trailing = o.trailing ? o.trailing : new SettingsIcon(kChevronPath, kIconSize, m_style.icon);
    row.below = o.below;
    m_row = new SettingsRow(row, this);
    setAccessibleName(o.title);
    setFocusPolicy(hasAction() ? Qt::StrongFocus : Qt::NoFocus);
    if (hasAction())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor(); // the cursor of what lies beneath
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QString SettingsLinkRow::nodeLabel() const
{
    return m_row->titleText()->text();
}

QSize SettingsLinkRow::sizeHint() const
{
    return {preferredWidth(), m_row->sizeHint().height()};
}

QSize SettingsLinkRow::minimumSizeHint() const
{
    const QSize inner = m_row->minimumSizeHint();
    return {inner.width() + 2 * zoomedPx(kPaddingHorizontal), inner.height()};
}

int SettingsLinkRow::preferredWidth() const
{
    return m_row->sizeHint().width() + 2 * zoomedPx(kPaddingHorizontal);
}

int SettingsLinkRow::arrange(int width, bool apply) const
{
    const int padding = zoomedPx(kPaddingHorizontal);
    if (apply)
        m_row->setGeometry(rect().adjusted(padding, 0, -padding, 0));
    return preferredHeight(m_row, std::max(0, width - 2 * padding));
}

void SettingsLinkRow::statesChanged(WidgetStates states)
{
    const bool hovered = states.testFlag(WidgetState::Hovered);
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void SettingsLinkRow::changeEvent(QEvent *event)
{
    Arranged::changeEvent(event);
    // The base sets the click cursor on every enable change; without an action there is none.
    if (event->type() == QEvent::EnabledChange && !hasAction())
        unsetCursor();
}

void SettingsLinkRow::onActivated()
{
    if (m_onTap)
        m_onTap();
}

void SettingsLinkRow::paintContent(QPainter &painter, const QRectF &rect)
{
    if (!showsHoverBox())
        return;
    QPainterPath path;
    path.addRoundedRect(rect, zoomed(kRadius), zoomed(kRadius));
    painter.fillPath(path, QColor::fromRgba(m_style.hover));
}

// --- SettingsTag -------------------------------------------------------------------------------

SettingsTag::SettingsTag(const QString &label, std::optional<QRgb> color, QWidget *parent)
    : QWidget(parent), m_style(AppTheme::darkTheme()->settings.tag), m_label(label),
      m_color(color.value_or(m_style.border))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(label);
}

QRgb SettingsTag::textColor() const
{
    return m_color == m_style.border ? m_style.text : m_color;
}

TextStyle SettingsTag::textStyle() const
{
    const TextStyle chip = AppTextStyles::chip();
    return chip.withSize(chip.size.value_or(12) * 11.0 / 13.0).withColor(textColor());
}

QSize SettingsTag::sizeHint() const
{
    const QSizeF text = TextPainter::size(textStyle(), displayText());
    // The border takes its 1 px inside the box, around the padding.
    return {static_cast<int>(std::ceil(text.width() + 2 * zoomed(kPaddingHorizontal + 1))),
            static_cast<int>(std::ceil(text.height() + 2 * zoomed(kPaddingVertical + 1)))};
}

void SettingsTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const double line = zoomed(1.0);
    const double padH = zoomed(kPaddingHorizontal + 1);
    const double padV = zoomed(kPaddingVertical + 1);
    painter.setPen(QPen(QColor::fromRgba(m_color), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(line / 2, line / 2, -line / 2, -line / 2), zoomed(kRadius) - line / 2,
                            zoomed(kRadius) - line / 2);
    TextPainter::draw(painter, box.adjusted(padH, padV, -padH, -padV), Qt::AlignCenter, displayText(), textStyle());
}

} // namespace kestrevan
