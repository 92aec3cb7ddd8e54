/*
 * Shows the coach's state as a tinted chip, or as nothing when there is no trouble to report. Each
 * change from the notifier or the UI scale runs rebuild, which drops the current content and
 * creates new content from the notifier's present value, so nothing is updated in place. At most
 * one content widget sits in the layout: a reconnecting chip, or a row with an unavailable chip
 * and perhaps a Retry button. The chip paints itself from the same metrics that give its size
 * hint.
 */
#include "presentation/widgets/shell/coach_health_indicator.h"

#include "core/services/coach/status/coach_lifecycle_notifier.h"
#include "core/theme/shell_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/svg_icon.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

// Design sizes in logical pixels at zoom 1.
constexpr double kIcon = 14;
constexpr double kGap = 6;
constexpr double kPadX = 8;
constexpr double kPadY = 4;
constexpr double kRadius = 2;
constexpr double kRetryGap = 6;
constexpr double kRetryHeight = 24;

// Replaces the colour's own alpha instead of multiplying it.
QColor withAlpha(QRgb color, double opacity)
{
    QColor c = QColor::fromRgba(color);
    c.setAlphaF(float(opacity));
    return c;
}

const QString kReconnectingTip = QStringLiteral(
    "The in-game coach stopped unexpectedly. Kestrevan is restarting it automatically; your settings are re-applied.");
const QString kUnavailableRetryTip = QStringLiteral(
    "The coach kept stopping, so automatic restart is paused. Click Retry, or restart Kestrevan.");
const QString kUnavailableTip = QStringLiteral("The coach could not be started. Restart Kestrevan to try again.");

// Icon and label in one colour, in a tinted box with a thin border; the tooltip shows on hover.
class HealthChip final : public QWidget {
public:
    HealthChip(QString icon, QRgb color, QString label, const QString &tooltip, QWidget *parent)
        : QWidget(parent), m_icon(std::move(icon)), m_color(color), m_label(std::move(label))
    {
        setObjectName(CoachHealthIndicator::kChipName);
        setAccessibleName(m_label);
        setToolTip(tooltip);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // With text 50 wide at zoom 1, the width is 14 + 6 + 50 + 2 * 8 = 86. The height follows the
    // taller of icon and text line: a line of up to 14 gives 14 + 2 * 4 = 22.
    QSize sizeHint() const override
    {
        const double line = std::max(labelStyle().lineHeight(), zoomed(kIcon));
        const double width = zoomed(kIcon) + zoomed(kGap) + TextPainter::width(labelStyle(), m_label);
        return {int(std::ceil(width + 2 * zoomed(kPadX))), int(std::ceil(line + 2 * zoomed(kPadY)))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(m_color, 0.70), 1));
        painter.setBrush(withAlpha(m_color, 0.14));
        // The half-pixel inset centres the 1-pixel pen on whole pixels; on the edge itself, half
        // of the border would be clipped away.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), zoomed(kRadius), zoomed(kRadius));

        // Icon and label are both centred on this line, so they stay aligned whichever is taller.
        const double mid = height() / 2.0;
        double x = zoomed(kPadX);
        SvgIcon::paint(painter, QRectF(x, mid - zoomed(kIcon) / 2, zoomed(kIcon), zoomed(kIcon)), m_icon, m_color);
        x += zoomed(kIcon) + zoomed(kGap);
        const TextStyle style = labelStyle();
        const double line = style.lineHeight();
        // The text starts at 8 + 14 + 6 = 28 at zoom 1. Its box runs to the chip's right edge,
        // over the padding, so small rounding differences do not squeeze it.
        TextPainter::draw(painter, QRectF(x, mid - line / 2, width() - x, line), Qt::AlignLeft | Qt::AlignVCenter,
                          m_label, style);
    }

private:
    // Made anew on each call, so measuring and painting both use the current zoom.
    TextStyle labelStyle() const
    {
        TextStyle s;
        s.size = zoomed(11);
        s.weight = 600;
        s.letterSpacing = zoomed(0.1);
        s.color = m_color;
        return s;
    }

    QString m_icon;
    QRgb m_color;
    QString m_label;
};

} // namespace

// An empty cause equals none of the values tested, so it gets the last, general label, as does a
// cause not listed here.
QString coachReconnectingLabel(std::optional<CoachRecoveryCause> cause)
{
    if (cause == CoachRecoveryCause::hung)
        return QStringLiteral("Coach not responding — restarting…");
    if (cause == CoachRecoveryCause::wontStart || cause == CoachRecoveryCause::wontLaunch ||
        cause == CoachRecoveryCause::pluginLoop)
        return QStringLiteral("Coach restarting…");
    return QStringLiteral("Coach stopped — restarting…");
}

CoachHealthIndicator::CoachHealthIndicator(const CoachLifecycleNotifier &notifier, std::function<bool()> canRetry,
                                           std::function<void()> retry, bool showReconnecting, QWidget *parent)
    : QWidget(parent), m_notifier(&notifier), m_canRetry(std::move(canRetry)), m_retry(std::move(retry)),
      m_showReconnecting(showReconnecting)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&notifier, &CoachLifecycleNotifier::changed, this, &CoachHealthIndicator::rebuild);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, &CoachHealthIndicator::rebuild);
    // Shows the present state at once, without waiting for the first signal.
    rebuild();
}

void CoachHealthIndicator::rebuild()
{
    ++m_builds;
    // Retry's own press can land here through the notifier, so the old row is hidden now
    // and deleted once that press has returned.
    if (m_content) {
        // deleteLater leaves the old row alive for a while, so it is taken out of the layout now
        // and does not take up room beside its successor.
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    m_shown = Shown::Nothing;
    // Without a notifier the state counts as stopped, which shows nothing. This also means the
    // reconnecting branch can read the cause without another null check.
    const CoachLifecycle value = m_notifier ? m_notifier->value() : CoachLifecycle::stopped;
    // When reconnecting chips are turned off, as the app bar does, this state falls through and
    // leaves the indicator empty.
    if (value == CoachLifecycle::reconnecting && m_showReconnecting) {
        m_shown = Shown::Reconnecting;
        m_content = new HealthChip(kSyncIcon, coachHealthStyle().reconnecting,
                                   coachReconnectingLabel(m_notifier->cause()), kReconnectingTip, this);
    } else if (value == CoachLifecycle::degraded) {
        m_shown = Shown::Unavailable;
        // Both callbacks must be present before canRetry is called, as calling an empty
        // std::function throws. The answer is taken afresh on each rebuild, and it picks the
        // tooltip and the button together, so the tip mentions Retry only when the button is
        // there.
        const bool offerRetry = m_retry && m_canRetry && m_canRetry();
        auto *row = new QWidget(this);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(0);
        rowLayout->addWidget(new HealthChip(kErrorIcon, coachHealthStyle().unavailable,
                                            QStringLiteral("Coach unavailable"),
                                            offerRetry ? kUnavailableRetryTip : kUnavailableTip, row));
        if (offerRetry) {
            rowLayout->addSpacing(int(std::lround(zoomed(kRetryGap))));
            CustomButtonOptions options;
            options.text = QStringLiteral("Retry");
            options.variant = ButtonVariant::Text;
            options.size = ButtonSize::Small;
            options.textColor = coachHealthStyle().unavailable;
            options.height = kRetryHeight;
            options.padding = QMarginsF(8, 0, 8, 0);
            // The button carries its own copy of the callback. Together with the delayed deletion
            // above, this keeps the callback alive while it runs, even if it triggers a rebuild.
            options.onPressed = [retry = m_retry] { retry(); };
            auto *button = new CustomButton(options, row);
            button->setObjectName(kRetryKey);
            rowLayout->addWidget(button, 0, Qt::AlignVCenter);
        }
        row->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_content = row;
    }
    if (m_content) {
        layout()->addWidget(m_content);
        m_content->show(); // a child added to a shown widget stays hidden otherwise
    }
    // Runs even when there is no content, because the space of a chip that has gone must be given
    // back too.
    updateGeometry();
}

} // namespace kestrevan
