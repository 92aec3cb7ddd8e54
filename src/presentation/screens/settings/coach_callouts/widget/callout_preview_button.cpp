/*
 * Plays a callout's text through the supplied preview call and shows the progress on a button that
 * is replaced whenever its look or enabled state changes. press() marks the widget as playing,
 * hands over the trimmed text and waits for the completion callback, which ends the playing state
 * and reports a failure. The text and the playing flag together decide through canPreview()
 * whether a press is possible, and rebuild() draws the current state of both.
 */
#include "presentation/screens/settings/coach_callouts/widget/callout_preview_button.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/callout_styles.h"
#include "core/theme/text_painter.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/custom/app_snack_bar.h"
#include "presentation/widgets/custom/custom_button.h"

#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// The full form's content: the icon, 6 of space and the label.
class CalloutPreviewContent final : public QWidget {
public:
    CalloutPreviewContent(QString label, double iconSize, QRgb iconColor)
        : m_label(std::move(label)), m_iconSize(iconSize), m_iconColor(iconColor)
    {
        // Lets the mouse events pass to the button around this content, which would otherwise not
        // see clicks on the icon or label.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAccessibleName(m_label);
    }

    QSize sizeHint() const override
    {
        const TextStyle style = AppTextStyles::control();
        const double w = m_iconSize + CalloutPreviewButton::kIconGap + TextPainter::width(style, m_label);
        return {static_cast<int>(std::ceil(w)),
                static_cast<int>(std::ceil(std::max(m_iconSize, style.lineHeight())))};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Centres the icon vertically: an 18 high icon in a height of 32 starts at (32 - 18) / 2 =
        // 7.
        const QRectF icon(0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
        CalloutIcon::paint(painter, icon, callout_icons::volumeUpOutlined, m_iconColor);
        const double x = m_iconSize + CalloutPreviewButton::kIconGap;
        // The label takes the button's foreground, faded with a disabled button.
        const TextStyle style = AppTextStyles::control().withColor(palette().color(QPalette::ButtonText).rgba());
        TextPainter::draw(painter, QRectF(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label,
                          style);
    }

private:
    QString m_label;
    double m_iconSize;
    QRgb m_iconColor;
};

} // namespace

CalloutPreviewButton::CalloutPreviewButton(QString text, CalloutPreviewCall preview, bool compact, double iconSize,
                                           QWidget *parent)
    : QWidget(parent), m_text(std::move(text)), m_preview(std::move(preview)), m_compact(compact), m_iconSize(iconSize)
{
    setObjectName(QStringLiteral("callout-preview-button"));
    rebuild();
}

// Rebuilds only when the change switches the button on or off, as from "" to "a". From "a" to "ab"
// the button stays, and press() still speaks the new text because it reads m_text at that moment.
// During a preview nothing is rebuilt here; the rebuild at its end takes the new text into
// account.
void CalloutPreviewButton::setText(const QString &text)
{
    const bool could = canPreview();
    m_text = text;
    if (could != canPreview())
        rebuild();
}

bool CalloutPreviewButton::canPreview() const
{
    return !m_text.trimmed().isEmpty() && !m_playing;
}

QRgb CalloutPreviewButton::iconColor() const
{
    return canPreview() ? calloutStyle().previewIcon : calloutStyle().previewIconDisabled;
}

void CalloutPreviewButton::press()
{
    const QString text = m_text.trimmed();
    // Checked here as well because press() is public and can be called without the button. Calling
    // an empty std::function would throw.
    if (text.isEmpty() || m_playing || !m_preview)
        return;
    // Must come before the call: if the preview completes at once, its setPlaying(false) would
    // otherwise run first and the button would stay in the playing state.
    setPlaying(true);
    QPointer<CalloutPreviewButton> self(this);
    m_preview(text, [self](bool played) {
        // A button that went away during the preview is left alone.
        if (!self)
            return;
        self->setPlaying(false);
        if (!played)
            appMessageSnackBar(kFailure, kSnackBarDuration)->showIn(self);
    });
}

void CalloutPreviewButton::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    rebuild();
}

// Creates a new CustomButton for the current state, as the handler, icon colour and label are all
// given at construction. The old one is hidden at once but deleted later from the event loop, so a
// click handler still running on it can return.
void CalloutPreviewButton::rebuild()
{
    // The old button may be the one being pressed right now.
    if (m_button) {
        m_button->hide();
        m_button->deleteLater();
    }
    std::function<void()> onPressed;
    // Without a possible preview the handler stays empty, and iconColor() picks the disabled
    // colour by the same test.
    if (canPreview())
        onPressed = [this] { press(); };
    CustomButtonOptions options;
    options.onPressed = std::move(onPressed);
    options.variant = ButtonVariant::Text;
    options.size = ButtonSize::Small;
    if (m_compact) {
        options.customContent = new CalloutIcon(callout_icons::volumeUpOutlined, m_iconSize, iconColor());
        options.width = kCompactSide;
        options.height = kCompactSide;
        options.padding = QMarginsF();
    } else {
        options.customContent = new CalloutPreviewContent(label(), m_iconSize, iconColor());
    }
    m_button = new CustomButton(std::move(options), this);
    m_button->setObjectName(QStringLiteral("callout-preview"));
    m_button->setAccessibleName(m_compact ? kTooltip : label());
    if (m_compact)
        m_button->setToolTip(kTooltip);
    // No layout manages the button, so it is placed here and again in resizeEvent. An empty widget
    // has no area to fill yet, so the button then takes its own hint.
    m_button->setGeometry(rect().isEmpty() ? QRect(QPoint(0, 0), m_button->sizeHint()) : rect());
    // Qt does not show a child by itself when it is added to a parent that is already visible.
    m_button->show();
    // The size hint comes from the new button, and its label may differ in width, so the
    // surrounding layout has to ask again.
    updateGeometry();
}

void CalloutPreviewButton::resizeEvent(QResizeEvent *)
{
    if (m_button)
        m_button->setGeometry(rect());
}

QSize CalloutPreviewButton::sizeHint() const
{
    return m_button ? m_button->sizeHint() : QSize();
}

} // namespace kestrevan
