/*
 * Draws one entry of a voice list and the small preview area inside it. The option passes its
 * selection on to the preview button, while the preview state is set on that button from outside
 * through show(). Both widgets only keep state and repaint; acting on a press is left to whoever
 * connects to their signals.
 */
#include "presentation/screens/settings/voice/voice_option.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QHBoxLayout>
#include <QPainter>

namespace kestrevan {

namespace {

const QString kPlayIcon = QStringLiteral(":/assets/icons/Play.svg");
const QString kPlayVoidIcon = QStringLiteral(":/assets/icons/play_void.svg");
const QString kErrorIcon = QStringLiteral(":/assets/icons/error-outline.svg");

PressableSurfaceParams voiceOptionSurface()
{
    PressableSurfaceParams params;
    params.glowColor = tokens::clear;
    return params;
}

} // namespace

// --- VoicePreviewButton ----------------------------------------------------------------------

VoicePreviewButton::VoicePreviewButton(QWidget *parent) : PressableWidget(voiceOptionSurface(), parent)
{
    setAccessibleName(QStringLiteral("Preview voice"));
    setFocusPolicy(Qt::NoFocus); // the option holds the keyboard focus
    // sizeHint() depends on the zoom, so a fixed size taken only once would be stale after a zoom
    // change.
    UiScale::follow(this, [this] { setFixedSize(sizeHint()); });
}

// This name hides QWidget::show() for callers that hold a VoicePreviewButton; it sets what is
// drawn, not whether the widget is visible.
void VoicePreviewButton::show(VoicePreviewState state, bool selected)
{
    if (state == m_state && selected == m_selected)
        return;
    m_state = state;
    m_selected = selected;
    update();
}

QString VoicePreviewButton::iconPath() const
{
    // A failure shows the error icon whether or not the voice is selected; only idle goes on to
    // choose between the two play icons.
    switch (m_state) {
    case VoicePreviewState::pending: return QString();
    case VoicePreviewState::failed: return kErrorIcon;
    case VoicePreviewState::idle: break;
    }
    return m_selected ? kPlayIcon : kPlayVoidIcon;
}

QSize VoicePreviewButton::sizeHint() const
{
    return {zoomedPx(kWidth), zoomedPx(kHeight)};
}

void VoicePreviewButton::paintContent(QPainter &painter, const QRectF &rect)
{
    // Has to return before the icon code, because iconPath() is empty in this state.
    if (m_state == VoicePreviewState::pending) {
        const TextStyle style = AppTextStyles::small().withColor(m_style.preview);
        painter.setFont(style.font());
        painter.setPen(QColor::fromRgba(m_style.preview));
        painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Loading…"));
        return;
    }
    const double side = zoomed(kIconSize);
    // Right-aligned and centred vertically: in a 64 × 24 rect at the origin, a side of 20 puts the
    // box at x 44, y 2.
    const QRectF box(rect.right() - side, rect.center().y() - side / 2, side, side);
    QRgb tint = m_selected ? m_style.preview : m_style.icon;
    if (m_state == VoicePreviewState::failed)
        tint = m_style.previewFailed;
    SvgIcon::paint(painter, box, iconPath(), tint);
}

// --- VoiceOption -------------------------------------------------------------------------------

VoiceOption::VoiceOption(const QString &name, int index, QWidget *parent)
    : PressableWidget(voiceOptionSurface(), parent)
{
    setObjectName(QStringLiteral("voice_option_%1").arg(index));
    setAccessibleName(name);
    setFocusPolicy(Qt::StrongFocus);
    auto *line = new QHBoxLayout(this);
    m_name = new StyledText(name, {}, this);
    // Lets a press on the name reach the option beneath it.
    m_name->setAttribute(Qt::WA_TransparentForMouseEvents);
    line->addWidget(m_name, 1);
    m_preview = new VoicePreviewButton(this);
    line->addWidget(m_preview, 0, Qt::AlignVCenter);
    UiScale::follow(this, [this, line] {
        line->setContentsMargins(zoomedPx(kPaddingHorizontal), zoomedPx(kPaddingVertical),
                                 zoomedPx(kPaddingHorizontal), zoomedPx(kPaddingVertical));
        line->setSpacing(zoomedPx(12));
    });
    // Gives the name its first style; it needs both m_name and m_preview, so it comes last.
    setSelected(false);
}

void VoiceOption::setSelected(bool selected)
{
    m_selected = selected;
    m_name->setStyle(AppTextStyles::body().withColor(selected ? m_style.selectedOption : m_style.option));
    // Passes the current state back in, so a change of selection keeps a pending or failed preview
    // visible.
    m_preview->show(m_preview->state(), selected);
    update();
}

void VoiceOption::paintContent(QPainter &painter, const QRectF &rect)
{
    if (m_selected)
        painter.fillRect(rect, QColor::fromRgba(m_style.selectedBackground));
}

} // namespace kestrevan
