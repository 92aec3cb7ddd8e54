#include "presentation/screens/settings/widget/settings_kit.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_painter.h"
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
    m_eyebrow = new StyledText(eyebrow, AppTextStyles::eyebrow(), this);
    m_eyebrow->setObjectName(QStringLiteral("settings-header-eyebrow"));

    m_headline = new ClampedText(headline, AppTextStyles::headline(), 2);
    m_headline->setObjectName(QStringLiteral("settings-header-headline"));
    RevealOptions headlineReveal;
    headlineReveal.animate = !m_atRest;
    m_headlineReveal = new Reveal(m_headline, headlineReveal, this);

    if (!body.isEmpty()) {
        m_body = new StyledText(body, AppTextStyles::body());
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
    QList<Item> items{{m_eyebrow, 0, width}, {m_headlineReveal, kGap, width}};
    if (m_bodyReveal)
        items.append({m_bodyReveal, kGap, std::min(width, kBodyMaxWidth)});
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
        width = std::max(width, std::min(kBodyMaxWidth, m_bodyReveal->sizeHint().width()));
    return width;
}

// --- SettingsHairline --------------------------------------------------------------------------

SettingsHairline::SettingsHairline(QWidget *parent) : QWidget(parent)
{
    const DividerStyle &divider = AppTheme::darkTheme()->divider;
    m_color = divider.color;
    setFixedHeight(static_cast<int>(std::round(divider.thickness)));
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
    column->setContentsMargins(kPaddingHorizontal, kPaddingVertical, kPaddingHorizontal, kPaddingVertical);
    column->setSpacing(0);
    if (title) {
        column->addSpacing(kTitleTopGap);
        m_title = new StyledText(*title, AppTextStyles::eyebrow(), this);
        column->addWidget(m_title);
        column->addSpacing(kTitleGap);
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
    path.addRoundedRect(QRectF(rect()), m_style.radius, m_style.radius);
    painter.fillPath(path, QColor::fromRgba(m_style.background));
}

// --- SettingsRow -------------------------------------------------------------------------------

SettingsRow::SettingsRow(SettingsRowOptions o, QWidget *parent) : QWidget(parent), m_dense(o.dense)
{
    m_title = new StyledText(o.title, o.dense ? AppTextStyles::control() : AppTextStyles::title(), this);
    if (o.subtitleView) {
        m_subtitle = o.subtitleView;
    } else if (o.subtitle && !o.subtitle->isEmpty()) {
        m_subtitle = new StyledText(*o.subtitle, AppTextStyles::small());
    }

    auto *outer = new QVBoxLayout(this);
    const int padding = o.dense ? kDensePadding : kPadding;
    outer->setContentsMargins(0, padding, 0, padding);
    outer->setSpacing(0);

    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    if (o.leading) {
        m_leading = o.leading;
        row->addWidget(o.leading, 0, Qt::AlignVCenter);
        row->addSpacing(kLeadingGap);
    }
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(m_title);
    if (m_subtitle) {
        column->addSpacing(kSubtitleGap);
        column->addWidget(m_subtitle);
    }
    column->addStretch();
    row->addLayout(column, 1);
    if (o.trailing) {
        m_trailing = o.trailing;
        row->addSpacing(kTrailingGap);
        row->addWidget(o.trailing, 0, Qt::AlignVCenter);
    }
    outer->addLayout(row);
    if (o.below) {
        m_below = o.below;
        outer->addSpacing(kBelowGap);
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
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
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
    return {inner.width() + 2 * kPaddingHorizontal, inner.height()};
}

int SettingsLinkRow::preferredWidth() const
{
    return m_row->sizeHint().width() + 2 * kPaddingHorizontal;
}

int SettingsLinkRow::arrange(int width, bool apply) const
{
    if (apply)
        m_row->setGeometry(rect().adjusted(kPaddingHorizontal, 0, -kPaddingHorizontal, 0));
    return preferredHeight(m_row, std::max(0, width - 2 * kPaddingHorizontal));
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
    path.addRoundedRect(rect, kRadius, kRadius);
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
    return {static_cast<int>(std::ceil(text.width() + 2 * (kPaddingHorizontal + 1))),
            static_cast<int>(std::ceil(text.height() + 2 * (kPaddingVertical + 1)))};
}

void SettingsTag::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    painter.setPen(QPen(QColor::fromRgba(m_color), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kRadius - 0.5, kRadius - 0.5);
    TextPainter::draw(painter, box.adjusted(kPaddingHorizontal + 1, kPaddingVertical + 1, -kPaddingHorizontal - 1, -kPaddingVertical - 1),
                      Qt::AlignCenter, displayText(), textStyle());
}

} // namespace kestrevan
