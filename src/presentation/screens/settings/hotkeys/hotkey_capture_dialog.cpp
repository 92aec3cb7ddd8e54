/*
 * Shows the dialog that listens for a key combination and saves it for one position. Each key
 * press goes through m_capture, whose answer closes the dialog, confirms, or changes the
 * combination. Changes of state end in refresh, the one place that maps the capture, error,
 * collision and saving flag onto the widgets. Saving is asynchronous: confirm locks the dialog
 * against a second save, and the callback either closes it or shows the error with a shake and
 * unlocks it.
 */
#include "presentation/screens/settings/hotkeys/hotkey_capture_dialog.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/settings/rows/button_slot.h"
#include "presentation/screens/settings/widget/settings_dialog.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/hotkey_chip_widget.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/shake.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

// The box that stands in for the combination before any key.
class HotkeyCaptureEmptyBox final : public QWidget {
public:
    explicit HotkeyCaptureEmptyBox(const HotkeyRowsStyle &style, QWidget *parent = nullptr)
        : QWidget(parent), m_style(style)
    {
        UiScale::follow(this, [this] {
            setFixedSize(zoomedPx(HotkeyCaptureDialog::kEmptyWidth), zoomedPx(HotkeyCaptureDialog::kEmptyHeight));
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset centres the 1 wide pen on the outermost pixels: a 48 by 28 widget
        // gets an outline from 0.5 to 47.5 across and 0.5 to 27.5 down, so the stroke is not cut
        // off at the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(QColor::fromRgba(m_style.emptyBorder), 1));
        painter.setBrush(QColor::fromRgba(m_style.emptyFill));
        painter.drawRoundedRect(box, zoomed(2), zoomed(2));
    }

private:
    HotkeyRowsStyle m_style;
};

} // namespace

// m_capture takes its key reader from m_deps, so m_deps must stay declared before m_capture in the
// class. The reader and the goals controller are held as raw pointers and have to outlive the
// dialog.
HotkeyCaptureDialog::HotkeyCaptureDialog(Dependencies dependencies, QString position, const QString &role,
                                         QWidget *parent)
    : QWidget(parent), m_deps(std::move(dependencies)), m_position(std::move(position)), m_capture(m_deps.keys)
{
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("hotkey-capture-dialog"));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto *comboRow = new QWidget;
    auto *comboLine = new QHBoxLayout(comboRow);
    comboLine->setContentsMargins(0, 0, 0, 0);
    comboLine->setSpacing(0);
    m_caps = new HotkeyChipWidget({}, comboRow);
    m_empty = new HotkeyCaptureEmptyBox(m_style, comboRow);
    comboLine->addStretch(1);
    comboLine->addWidget(m_caps);
    comboLine->addWidget(m_empty);
    comboLine->addStretch(1);
    m_shake = new Shake(comboRow, 0);
    column->addWidget(m_shake);
    m_message = new StyledText;
    column->addWidget(m_message);
    UiScale::follow(content, [column] { column->setSpacing(zoomedPx(12)); });

    CustomButtonOptions cancel;
    cancel.text = QStringLiteral("Cancel");
    cancel.variant = ButtonVariant::Text;
    cancel.size = ButtonSize::Small;
    cancel.onPressed = [this] { close(); };
    m_cancel = new CustomButton(cancel);
    m_cancel->setFocusPolicy(Qt::NoFocus); // every key belongs to the capture
    m_confirmSlot = new ButtonSlot;

    SettingsDialogOptions options;
    options.eyebrow = QStringLiteral("HOTKEY");
    options.title = QStringLiteral("Set hotkey for ") + casedRole(role);
    options.body = QStringLiteral("Press your key combination");
    options.content = content;
    options.actions = {m_cancel, settingsDialogGap(), m_confirmSlot};
    options.width = kWidth;
    m_panel = new SettingsDialog(options);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_panel);
    // Also creates the first confirm button; m_confirm is null until this call.
    refresh();
}

QFuture<QVariant> HotkeyCaptureDialog::open(QWidget *context, Dependencies dependencies, const QString &position,
                                            const QString &role)
{
    auto *dialog = new HotkeyCaptureDialog(std::move(dependencies), position, role);
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    return DialogRoute::open(context, dialog, route);
}

QString HotkeyCaptureDialog::casedRole(const QString &role)
{
    // Only the part after the first character is lowered; the first keeps the case it came with,
    // and an empty role stays empty.
    return role.left(1) + role.mid(1).toLower();
}

QString HotkeyCaptureDialog::collisionText(const QString &action)
{
    return QStringLiteral("This combo conflicts with Dota 2's ") + action +
           QStringLiteral(". It will still work, but both actions will trigger in-game.");
}

// Shared by the Enter key, the confirm button and confirm() itself, so all three agree on when a
// save may start.
bool HotkeyCaptureDialog::canConfirm() const
{
    return m_capture.isComplete() && !m_saving;
}

void HotkeyCaptureDialog::refresh()
{
    const bool empty = m_capture.isEmpty();
    m_empty->setVisible(empty);
    m_caps->setVisible(!empty);
    m_caps->setKeys(m_capture.displayTokens());
    // A refused save outranks a collision warning; with neither, the message is hidden as well as
    // emptied.
    if (m_error) {
        m_message->setStyle(AppTextStyles::small().withColor(m_style.error));
        m_message->setText(*m_error);
    } else if (m_collision) {
        m_message->setStyle(AppTextStyles::small().withColor(m_style.collision));
        m_message->setText(collisionText(*m_collision));
    } else {
        m_message->setText(QString());
    }
    m_message->setVisible(m_error || m_collision);
    // The trigger is a running count rather than a flag, so each further refusal passes a new
    // value, while refreshes in between repeat the old one.
    m_shake->setTrigger(m_shakeCount);
    rebuildConfirm();
}

// Replaces the confirm button only when its enabled or saving state changes, since refresh runs on
// every recorded key. Pressing Ctrl keeps (false, false) and the button; adding A gives (true,
// false) and a new one; saving gives (false, true). The first call builds in any case, because an
// empty m_confirmBuilt equals no pair.
void HotkeyCaptureDialog::rebuildConfirm()
{
    const std::pair<bool, bool> wanted(canConfirm(), m_saving);
    if (m_confirmBuilt == wanted)
        return;
    m_confirmBuilt = wanted;
    PrimaryButtonOptions options;
    options.text = m_saving ? QStringLiteral("Saving…") : QStringLiteral("Confirm");
    options.size = ButtonSize::Small;
    // Stays empty while confirming is not possible, so the button then has nothing to run.
    std::function<void()> action;
    if (wanted.first)
        action = [this] { confirm(); };
    m_confirm = m_confirmSlot->put(CustomButton::primary(action, options));
    // The name and focus policy belong to the button just built, so they are set again after every
    // rebuild. Without NoFocus a click could take the keyboard away from the capture.
    m_confirm->setObjectName(QStringLiteral("hotkey-capture-confirm"));
    m_confirm->setFocusPolicy(Qt::NoFocus);
}

// Hides QWidget::close() within this class, so the calls here end the dialog through its route
// instead of just closing the widget.
void HotkeyCaptureDialog::close()
{
    closeDialogOf(this);
}

bool HotkeyCaptureDialog::event(QEvent *event)
{
    // Tab is a key like any other here, not a focus move.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Shift + Tab arrives as Key_Backtab, so both codes are caught before QWidget::event can
        // use them to move the focus.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QWidget::event(event);
}

void HotkeyCaptureDialog::keyPressEvent(QKeyEvent *event)
{
    // Accepted even when the capture ignores the key, so that no press travels on to a parent
    // widget.
    event->accept();
    switch (m_capture.press(*event, canConfirm())) {
    case HotkeyCapture::Action::none: return;
    case HotkeyCapture::Action::close: close(); return;
    case HotkeyCapture::Action::confirm: confirm(); return;
    case HotkeyCapture::Action::changed: break;
    }
    // A change that did not come from a modifier means press has just stored a key, which makes
    // reading *m_capture.key() valid here. Such a key also clears the error of an earlier refused
    // save.
    if (!HotkeyCapture::modifierName(event->key())) {
        // Looked up for the key with the modifiers pressed so far; a later modifier does not look again.
        m_collision = m_deps.goals ? m_deps.goals->checkDotaCollision(*m_capture.key(), m_capture.modifiers())
                                   : std::nullopt;
        if (m_collision && m_deps.logEvent)
            m_deps.logEvent(QStringLiteral("b_hotkey_collision_warning_shown"),
                            {{QStringLiteral("position"), m_position}, {QStringLiteral("action"), *m_collision}});
        m_error.reset();
    }
    refresh();
}

void HotkeyCaptureDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Key events go to the widget with focus, so the dialog takes it as soon as it is shown.
    setFocus(Qt::PopupFocusReason);
}

void HotkeyCaptureDialog::showCollisionForPreview(const QString &action)
{
    m_collision = action;
    refresh();
}

void HotkeyCaptureDialog::confirm()
{
    if (!canConfirm() || !m_deps.goals)
        return;
    // Set before the save begins: refresh then disables the button, and canConfirm() turns down
    // another Enter until the callback resets the flag.
    m_saving = true;
    refresh();
    // Cancel and Escape still work during a save, so the dialog may be gone when the answer
    // arrives; the callback then does nothing.
    QPointer<HotkeyCaptureDialog> self(this);
    m_deps.goals->updateHotkeyBinding(*m_capture.key(), m_capture.modifiers(), m_position,
                                      [self](std::optional<QString> error) {
                                          if (!self)
                                              return;
                                          // No error means the binding was saved. m_saving stays
                                          // true on this path, so nothing can be confirmed again
                                          // while the dialog closes.
                                          if (!error) {
                                              if (self->m_deps.logEvent)
                                                  self->m_deps.logEvent(
                                                      QStringLiteral("b_hotkey_confirm"),
                                                      {{QStringLiteral("position"), self->m_position}});
                                              self->close();
                                              return;
                                          }
                                          // Lowering the flag makes the same combination
                                          // confirmable again, so the user can retry without
                                          // pressing the keys anew.
                                          self->m_saving = false;
                                          self->m_error = error;
                                          ++self->m_shakeCount;
                                          self->refresh();
                                      });
}

} // namespace kestrevan
