/*
 * Paints a card that tells the state of the update service and offers a button to put it away. The
 * three text methods read that state afresh on each call, and sizeHint() and paintEvent() both
 * stack their rows from them, so a change to one stacking has to be made in the other too. A
 * change of the service or of the UI scale runs rebuild(), which fits the card to its new text.
 * Showing the card plays the entry once; closeCard() plays the exit and then runs the callbacks.
 */
#include "presentation/widgets/update/update_popover.h"

#include "core/services/app_update/binary_update_service.h"
#include "core/services/app_update/update_service.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/motion/easing.h"
#include "presentation/widgets/motion/motion_environment.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace kestrevan {

namespace {

constexpr double kPad = 16;
constexpr double kPopoverGap = 4;
constexpr double kButtonGap = 12;
constexpr double kPopoverRadius = 4;

} // namespace

bool UpdatePopover::binaryReady(const BinaryUpdateService *service)
{
    Q_UNUSED(service);
    return false;
}

// The entry value starts at 0 and the exit value at 1. Their product is the paint opacity, so the
// card draws nothing until showEvent() starts the entry or jumps it to 1. The service comes in as
// a reference but is kept in a QPointer: should it be destroyed first, the text methods fall back
// to the idle state.
UpdatePopover::UpdatePopover(std::function<void()> onClosed, BinaryUpdateService *binary, UpdateService &codePush,
                             QWidget *parent)
    : QWidget(parent),
      m_onClosed(std::move(onClosed)),
      m_binary(binary),
      m_codePush(&codePush),
      m_enter([this] { update(); }, 0.0),
      m_exit([this] { update(); }, 1.0)
{
    setObjectName(QStringLiteral("updateCard.panel"));
    setAttribute(Qt::WA_StyledBackground, false);
    CustomButtonOptions later;
    later.text = QStringLiteral("Later");
    later.variant = ButtonVariant::Text;
    later.size = ButtonSize::Small;
    later.onPressed = [this] { closeCard(); };
    m_later = new CustomButton(later, this);
    m_later->setObjectName(QStringLiteral("updateCard.later"));
    connect(&codePush, &UpdateService::changed, this, &UpdatePopover::rebuild);
    UiScale::follow(this, [this] { rebuild(); });
}

QString UpdatePopover::eyebrow() const
{
    const UpdateState state = m_codePush ? m_codePush->state() : UpdateState::idle;
    switch (state) {
    case UpdateState::ready:
        return QStringLiteral("UPDATE READY");
    case UpdateState::downloading:
        return QStringLiteral("DOWNLOADING UPDATE");
    // Idle, checking and failed share this neutral line; message() tells them apart.
    default:
        return QStringLiteral("APP UPDATE");
    }
}

QString UpdatePopover::title() const
{
    // An empty title means no title row: sizeHint() and paintEvent() both test for it and leave
    // out the line and its gap.
    const bool ready = m_codePush && m_codePush->state() == UpdateState::ready;
    return ready ? QStringLiteral("The new version is downloaded") : QString();
}

QString UpdatePopover::message() const
{
    // The switch has no default, so a compiler that checks enum switches can point out a state
    // added later; the empty return below serves values outside the list.
    switch (m_codePush ? m_codePush->state() : UpdateState::idle) {
    case UpdateState::idle:
        return QStringLiteral("You are on the latest version.");
    case UpdateState::checking:
        return QStringLiteral("Checking for updates…");
    case UpdateState::downloading:
        return QStringLiteral("It applies the next time Kestrevan starts.");
    case UpdateState::ready:
        return QStringLiteral("Kestrevan closes and reopens to apply it. You stay signed in.");
    case UpdateState::failed:
        return QStringLiteral("The update did not download. Kestrevan tries again within the hour.");
    }
    return {};
}

void UpdatePopover::rebuild()
{
    // Must come before sizeHint(), which adds a row for the button only when it is not hidden. The
    // closing test keeps a service change during the exit from bringing the button back.
    m_later->setVisible(!m_closing && m_codePush && m_codePush->state() == UpdateState::ready);
    const QSize hint = sizeHint();
    resize(hint);
    // Asks whether the button would show if the card did, so it is placed even before the card is
    // first shown. resize() sends no resize event when the size stays the same, hence the
    // placement here as well as in resizeEvent().
    if (m_later->isVisibleTo(this)) {
        const QSize b = m_later->sizeHint();
        m_later->setGeometry(width() - zoomedPx(kPad) - b.width(), height() - zoomedPx(kPad) - b.height(), b.width(),
                             b.height());
    }
    update();
}

double UpdatePopover::messageHeight(double width) const
{
    const QFontMetricsF metrics(DsType::small().font());
    // The very tall box leaves the height open, so the result is that of all wrapped lines. Font
    // and wrap flags match those in paintEvent(); if they differed, the text could be cut off.
    return metrics.boundingRect(QRectF(0, 0, width, 1e6), Qt::AlignLeft | Qt::TextWordWrap, message()).height();
}

QSize UpdatePopover::sizeHint() const
{
    // At a scale of 1 the text gets 360 - 2 × 16 = 328.
    const double inner = zoomed(kWidth) - 2 * zoomed(kPad);
    double h = zoomed(kPad) + DsType::eyebrow().lineHeight() + zoomed(kPopoverGap);
    if (!title().isEmpty())
        h += DsType::title().lineHeight() + zoomed(kPopoverGap);
    h += messageHeight(inner);
    if (m_later && !m_later->isHidden())
        h += zoomed(kButtonGap) + m_later->sizeHint().height();
    h += zoomed(kPad);
    return {zoomedPx(kWidth), int(std::ceil(h))};
}

void UpdatePopover::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A widget gets a show event each time it is shown again, and the entry should not replay.
    if (m_entered)
        return;
    m_entered = true;
    // With reduced motion or in the background the value goes straight to 1, so the card is at
    // full opacity without an animation.
    if (MotionEnvironment::reduced(this) || !MotionEnvironment::foreground())
        m_enter.jumpTo(1);
    else
        m_enter.start(0, 1, kEnterDuration, Easing::cubicBezier(0.22, 1.0, 0.36, 1.0));
}

void UpdatePopover::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_later && m_later->isVisibleTo(this)) {
        const QSize b = m_later->sizeHint();
        m_later->setGeometry(width() - zoomedPx(kPad) - b.width(), height() - zoomedPx(kPad) - b.height(), b.width(),
                             b.height());
    }
}

bool UpdatePopover::event(QEvent *event)
{
    // A closing card takes no more input.
    if (m_closing) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Accepting stops the event at the card. QWidget's default mouse handlers ignore it,
            // which would pass the click on to the parent.
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void UpdatePopover::closeCard(std::function<void()> then)
{
    if (m_closing)
        return;
    m_closing = true;
    m_later->hide();
    // The exit may outlive the card, and `then` may delete it, so the pointer is tested before
    // each use. A card destroyed before the exit ends runs neither callback.
    QPointer<UpdatePopover> self(this);
    auto finish = [self, then = std::move(then)] {
        if (!self)
            return;
        if (then)
            then();
        if (self && self->m_onClosed)
            self->m_onClosed();
    };
    // In the background both callbacks run before closeCard() returns, so a caller must not count
    // on the card still existing afterwards.
    if (MotionEnvironment::foreground())
        m_exit.start(1, 0, kExitDuration, Easing::cubicBezier(0.3, 0.0, 1.0, 1.0), finish);
    else
        finish();
}

void UpdatePopover::paintEvent(QPaintEvent *)
{
    const double opacity = m_enter.value() * m_exit.value();
    if (opacity <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity);
    // The card starts the scaled rise below its place and moves up: halfway through the entry
    // value, at scale 1, it is 6 lower. The exit only fades.
    painter.translate(0, (1 - m_enter.value()) * zoomed(kRise));
    // A 1-wide pen straddles its path, so the half-pixel inset keeps the whole outline inside the
    // widget and on full pixels.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(tokens::border), 1));
    painter.setBrush(QColor::fromRgba(tokens::surfaceOverlay));
    painter.drawRoundedRect(card, zoomed(kPopoverRadius), zoomed(kPopoverRadius));

    const double pad = zoomed(kPad);
    const double inner = width() - 2 * pad;
    double y = pad;
    const bool ready = m_codePush && m_codePush->state() == UpdateState::ready;
    const TextStyle eyebrowStyle = DsType::eyebrow(ready ? tokens::accent : tokens::textMuted);
    TextPainter::draw(painter, QRectF(pad, y, inner, eyebrowStyle.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                      eyebrow(), eyebrowStyle);
    y += eyebrowStyle.lineHeight() + zoomed(kPopoverGap);
    if (!title().isEmpty()) {
        const TextStyle titleStyle = DsType::title().withColor(tokens::textStrong);
        TextPainter::draw(painter, QRectF(pad, y, inner, titleStyle.lineHeight()), Qt::AlignLeft | Qt::AlignVCenter,
                          title(), titleStyle);
        y += titleStyle.lineHeight() + zoomed(kPopoverGap);
    }
    const TextStyle body = DsType::small();
    painter.setFont(body.font());
    painter.setPen(QColor::fromRgba(body.color.value_or(tokens::textBody)));
    painter.drawText(QRectF(pad, y, inner, height() - y), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, message());
}

} // namespace kestrevan
