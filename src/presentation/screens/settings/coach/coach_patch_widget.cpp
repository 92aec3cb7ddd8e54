/*
 * Shows the coach's patch status and sends the user's check, track and reset requests to the patch
 * service. The widget keeps no copy of the patch state: the service's changed signal leads to
 * maybeShowCheckOutcome() and then refresh(), which reads everything again. User actions call the
 * service and leave the redraw to that signal. Track switches and resets ask for confirmation
 * first, while a check starts at once. The service is held through a QPointer, so code that runs
 * later tests it again before use.
 */
#include "presentation/screens/settings/coach/coach_patch_widget.h"

#include "core/services/coach/updates/coach_patch_service.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "core/utils/clock.h"
#include "core/utils/relative_time.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"
#include "presentation/widgets/custom/custom_button.h"

#include <QFontMetricsF>
#include <QFuture>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

// These labels are also lookup keys: refresh() finds its rows through infoRow() and uses the
// result without a null test. Each must therefore be unique and be added in the constructor.
const QString kBinaryVersion = QStringLiteral("Binary version");
const QString kPatchRelease = QStringLiteral("Patch release");
const QString kCodeBuild = QStringLiteral("Code build");
const QString kPatchChannel = QStringLiteral("Patch channel");
const QString kLastChecked = QStringLiteral("Last checked");
const QString kPatchInstalled = QStringLiteral("Patch installed");

TextStyle valueStyle()
{
    return DsType::small().withColor(tokens::textStrong);
}

// Starts hidden and empty, so a line takes no room until it has something to say. The style is
// given as a function so that it can be worked out anew instead of being fixed at creation.
StyledText *smallText(QRgb color, QWidget *parent)
{
    auto *text = new StyledText(QString(), DsType::small().withColor(color), parent);
    text->followStyle([color] { return DsType::small().withColor(color); });
    text->setVisible(false);
    return text;
}

// Without a value the line is hidden and keeps its old text, which is replaced before it is shown
// again.
void showText(StyledText *text, const std::optional<QString> &value)
{
    if (value)
        text->setText(*value);
    text->setVisible(value.has_value());
}

// Holds one replaceable child, so a button can be rebuilt with a new label or action.
QWidget *slotWidget()
{
    auto *slot = new QWidget;
    auto *layout = new QHBoxLayout(slot);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Fixed in both directions, the slot keeps to the size its button asks for and does not
    // stretch with the row.
    slot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return slot;
}

// Empties the slot before adding the new button, so the slot holds one button at a time. Pointers
// to the previous button must not be kept after this call.
CustomButton *putButton(QWidget *slot, CustomButton *button)
{
    QLayout *layout = slot->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Deletion is deferred because the old button may be the one whose click handler led
            // here. It stays a child of the slot until the event loop deletes it, so it is hidden
            // at once.
            old->hide();
            old->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and deleting the item does not delete its
        // widget.
        delete item;
    }
    layout->addWidget(button);
    slot->updateGeometry();
    return button;
}

} // namespace

// ---- PatchInfoRow -------------------------------------------------------------------------------

PatchInfoRow::PatchInfoRow(const QString &label, QWidget *parent) : QWidget(parent), m_label(label)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The label column and the fonts depend on the scale, so a change of scale needs a new size
    // hint as well as a repaint.
    UiScale::follow(this, [this] {
        updateGeometry();
        update();
    });
}

void PatchInfoRow::setValue(const QString &value)
{
    // refresh() sets every row on each service change; equal values stop here and cause no
    // repaint.
    if (value == m_value)
        return;
    m_value = value;
    update();
}

QString PatchInfoRow::shownValue() const
{
    // The value gets what the label column leaves: with a row 400 wide and a scaled column of 150,
    // that is 250. A row narrower than the column gives 0, not a negative width.
    const double room = std::max(0.0, width() - zoomed(kLabelWidth));
    return QFontMetricsF(valueStyle().font()).elidedText(m_value, Qt::ElideRight, room);
}

// Asks for the label column plus the full, uncut value, rounded up so that a fraction of a pixel
// does not cut the text. A column of 120 and a value of 80.4 give 201.
QSize PatchInfoRow::sizeHint() const
{
    const double height = std::max(DsType::small().lineHeight(), valueStyle().lineHeight());
    const double width = zoomed(kLabelWidth) + TextPainter::width(valueStyle(), m_value);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

// Lets a layout shrink the row down to its label column; the value is then elided instead of
// forcing the page wider.
QSize PatchInfoRow::minimumSizeHint() const
{
    return QSize(int(std::ceil(zoomed(kLabelWidth))), sizeHint().height());
}

void PatchInfoRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double labelWidth = zoomed(kLabelWidth);
    TextPainter::draw(painter, QRectF(0, 0, labelWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, m_label,
                      DsType::small());
    // Starts where the label column ends, so the values of rows at the same scale line up. The
    // text comes from shownValue(), already cut to this width.
    TextPainter::draw(painter, QRectF(labelWidth, 0, std::max(0.0, width() - labelWidth), height()),
                      Qt::AlignLeft | Qt::AlignVCenter, shownValue(), valueStyle());
}

// ---- CoachPatchWidget ---------------------------------------------------------------------------

CoachPatchWidget::CoachPatchWidget(CoachPatchService &service, QWidget *parent)
    : QWidget(parent), m_service(&service), m_result(new ResultLineController(this))
{
    // Row "Coach plugin patches": the status lines under its title.
    auto *status = new QWidget;
    auto *column = new QVBoxLayout(status);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Creation order is display order, which is why the notes are added between the calls below
    // and not after them.
    const auto addInfo = [&](const QString &label) {
        auto *row = new PatchInfoRow(label, status);
        m_infoRows.append(row);
        column->addWidget(row);
    };
    addInfo(kBinaryVersion);
    addInfo(kPatchRelease);
    addInfo(kCodeBuild);
    m_versionNote = smallText(tokens::textBody, status);
    column->addWidget(m_versionNote);
    addInfo(kPatchChannel);
    addInfo(kLastChecked);
    addInfo(kPatchInstalled);
    m_warning = smallText(tokens::caution, status);
    column->addWidget(m_warning);
    m_error = smallText(tokens::danger, status);
    column->addWidget(m_error);
    m_restartNote = smallText(tokens::textBody, status);
    column->addWidget(m_restartNote);
    column->addWidget(new ResultLine(m_result, status));

    m_checkSlot = slotWidget();
    m_resetSlot = slotWidget();
    m_switch = new SettingsSwitch(false);
    connect(m_switch, &SettingsSwitch::toggleRequested, this, &CoachPatchWidget::onEnvToggle);
    m_betaSubtitle = smallText(tokens::textBody, nullptr);
    m_betaSubtitle->setVisible(true);

    m_group = new SettingsGroup(
        QStringLiteral("COACH PATCHES"),
        {new SettingsRow({.title = QStringLiteral("Coach plugin patches"),
                          .subtitleView = status,
                          .trailing = m_checkSlot}),
         new SettingsRow({.title = QStringLiteral("Use beta patches"),
                          .subtitleView = m_betaSubtitle,
                          .trailing = m_switch}),
         new SettingsRow({.title = QStringLiteral("Reset patches"),
                          .subtitle = QStringLiteral("Restarts the coach with its original bundled code."),
                          .trailing = m_resetSlot})},
        this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_group);

    if (m_service) {
        // The outcome is taken before the redraw, but its message is only queued there, so it
        // appears after refresh() has run.
        connect(m_service, &CoachPatchService::changed, this, [this] {
            maybeShowCheckOutcome();
            refresh();
        });
    }
    // Fills the rows from what the service already knows; the status requested next arrives
    // through the changed signal.
    refresh();
    if (m_service)
        m_service->fetchStatus();
}

CoachPatchWidget::~CoachPatchWidget()
{
    // The controller is a child of this widget, so it is disposed of here, before ~QWidget deletes
    // it.
    m_result->dispose();
}

// Finds a row by its exact label text and returns null for a label that was never added.
PatchInfoRow *CoachPatchWidget::infoRow(const QString &label) const
{
    for (PatchInfoRow *row : m_infoRows) {
        if (row->label() == label)
            return row;
    }
    return nullptr;
}

// False while the service is busy, before it has any patch state, and once it is gone. The switch
// and both buttons follow this one answer.
bool CoachPatchWidget::controlsEnabled() const
{
    return m_service && !m_service->isBusy() && m_service->hasState();
}

// Takes the state as an int because the header does not declare the enum. The busy states name
// their work; idle and failed both offer a new check.
QString CoachPatchWidget::checkButtonLabel(int state)
{
    switch (static_cast<CoachPatchState>(state)) {
    case CoachPatchState::checking:
        return QStringLiteral("Checking…");
    case CoachPatchState::switching:
        return QStringLiteral("Switching…");
    case CoachPatchState::resetting:
        return QStringLiteral("Resetting…");
    case CoachPatchState::restarting:
        return QStringLiteral("Restarting…");
    case CoachPatchState::idle:
    case CoachPatchState::failed:
        break;
    }
    return QStringLiteral("Check now");
}

// Redraws everything from the service, so it can be called at any time and repeated calls give the
// same picture. The time is read once, so both relative times are measured from the same moment.
void CoachPatchWidget::refresh()
{
    if (!m_service)
        return;
    const CoachPatchService &s = *m_service;
    const QDateTime now = Clock::instance().wallNow().toLocalTime();

    infoRow(kBinaryVersion)->setValue(s.binaryVersion().value_or(QStringLiteral("Unknown")));
    // Three cases: no state yet gives "Unknown", state without a patch gives the bundled code, and
    // otherwise the version is shown. patchVersion() is dereferenced only after hasPatch().
    QString release = QStringLiteral("Unknown");
    if (s.hasState())
        release = s.hasPatch() ? *s.patchVersion() : QStringLiteral("None, bundled code");
    infoRow(kPatchRelease)->setValue(release);
    PatchInfoRow *codeBuild = infoRow(kCodeBuild);
    // The marker row appears only when the live status was read and carries a marker; otherwise
    // the whole row is hidden, not shown as unknown.
    const bool showMarker = s.liveStatusRead() && s.patchMarker();
    codeBuild->setValue(s.patchMarker().value_or(QString()));
    codeBuild->setVisible(showMarker);
    showText(m_versionNote, s.versionNote());
    infoRow(kPatchChannel)->setValue(s.isStaging() ? QStringLiteral("Beta") : QStringLiteral("Production"));
    infoRow(kLastChecked)->setValue(formatIsoRelativeTime(s.lastCheck(), now));
    infoRow(kPatchInstalled)->setValue(formatRelativeTime(s.patchInstalledAt(), now));

    // One line serves both warnings, so the kill switch goes first and the missing state is
    // mentioned only when it does not apply. With neither, the empty value hides the line.
    std::optional<QString> warning;
    if (s.liveStatusRead() && s.killSwitchActive() == true)
        warning = QStringLiteral(
            "The kill switch is on: the server has disabled patches, so the coach runs its bundled "
            "code until it is cleared.");
    else if (!s.hasState())
        warning = QStringLiteral(
            "The coach hasn't run yet, so there is no patch state. Launch the coach once, then "
            "reopen this page.");
    showText(m_warning, warning);
    // An error is shown only in the failed state, so one that the service still holds in another
    // state stays off the page.
    showText(m_error, s.state() == CoachPatchState::failed ? s.lastError() : std::nullopt);
    std::optional<QString> note;
    if (s.state() == CoachPatchState::restarting)
        note = s.waitingForRestart()
                   ? QStringLiteral("Coach is restarting — will check when it's back")
                   : QStringLiteral("The coach is restarting. This can take up to 90 seconds on the "
                                    "first launch after an update.");
    showText(m_restartNote, note);

    m_betaSubtitle->setText(
        s.isStaging() ? QStringLiteral("On. Pre-release patches from the beta (staging) track; they may be "
                                       "less stable.")
                      : QStringLiteral("Off. Production patches only."));
    const bool enabled = controlsEnabled();
    // The switch is set from the service on each redraw, so it shows the track in force and not
    // the one last asked for.
    m_switch->setOn(s.isStaging());
    m_switch->setEnabled(enabled);
    rebuildButtons(enabled, checkButtonLabel(int(s.state())));
}

// Buttons are replaced, not altered, because label and action are fixed in the options they are
// built from.
void CoachPatchWidget::rebuildButtons(bool enabled, const QString &checkLabel)
{
    // Skips the work when neither input changed. Going from (true, "Check now") to (false,
    // "Checking…") rebuilds both buttons; a change that only touches the times rebuilds none. The
    // pair starts empty, so the first call builds.
    if (m_builtButtons && m_builtButtons->first == enabled && m_builtButtons->second == checkLabel)
        return;
    m_builtButtons = std::pair(enabled, checkLabel);
    // The handlers live in the buttons, so they hold a guarded pointer and do nothing once the
    // widget is gone.
    QPointer<CoachPatchWidget> self(this);

    CustomButtonOptions check;
    check.text = checkLabel;
    check.variant = ButtonVariant::Outlined;
    check.size = ButtonSize::Small;
    // Without a handler the button has no action, which is how a disabled state is expressed here
    // and for the reset button below.
    if (enabled)
        check.onPressed = [self] {
            if (self && self->m_service)
                self->m_service->checkForPatchNow();
        };
    m_checkButton = putButton(m_checkSlot, new CustomButton(check));
    m_checkButton->setObjectName(QStringLiteral("coach-patch-check"));

    CustomButtonOptions reset;
    reset.text = QStringLiteral("Reset");
    reset.variant = ButtonVariant::Text;
    reset.size = ButtonSize::Small;
    if (enabled)
        reset.onPressed = [self] {
            if (self)
                self->onResetPatches();
        };
    m_resetButton = putButton(m_resetSlot, new CustomButton(reset));
    m_resetButton->setObjectName(QStringLiteral("coach-patch-reset"));
}

// Asks before switching the track. Nothing here moves the switch: after a confirmed change the
// service's signal leads to refresh(), which sets it.
void CoachPatchWidget::onEnvToggle(bool on)
{
    if (!m_service || !controlsEnabled())
        return;
    const QString track = on ? QStringLiteral("staging") : QStringLiteral("production");
    // An unset track counts as production, so turning beta off with nothing set asks no question.
    // Capitals are ignored: "Staging" already equals a request for "staging".
    const QString current = m_service->env().value_or(QStringLiteral("production"));
    if (current.compare(track, Qt::CaseInsensitive) == 0)
        return;
    const QString title = on ? QStringLiteral("Switch the coach to beta patches?")
                             : QStringLiteral("Switch the coach to production patches?");
    const QString body =
        on ? QStringLiteral("The coach restarts briefly and starts pulling patches from the beta "
                            "(staging) track. These are pre-release and may be less stable.")
           : QStringLiteral("The coach restarts briefly and switches back to production patches. "
                            "Any beta-only patch state is cleared.");
    // With `this` as context the continuation does not run once the widget is destroyed. The
    // service is tested again because it can disappear while the question is open.
    showSettingsConfirm(this, body, title, QStringLiteral("Continue"))
        .then(this, [this, track](bool confirmed) {
            if (confirmed && m_service)
                m_service->switchEnv(track);
        });
}

// Reached from the reset button, which carries this handler only while controlsEnabled() is true.
void CoachPatchWidget::onResetPatches()
{
    if (!m_service)
        return;
    showSettingsConfirm(
        this,
        QStringLiteral("This clears every cached coach plugin patch and restarts the coach with its "
                       "original bundled code. Any beta override is removed. The coach checks for "
                       "patches again on the next launch."),
        QStringLiteral("Reset coach patches?"), QStringLiteral("Reset patches"), true)
        .then(this, [this](bool confirmed) {
            if (confirmed && m_service)
                m_service->resetPatches();
        });
}

// Turns a finished check into one message. The text is put together before the outcome is
// consumed, since parts of it come from the service.
void CoachPatchWidget::maybeShowCheckOutcome()
{
    if (!m_service)
        return;
    CoachPatchService &s = *m_service;
    const CoachPatchCheckOutcome outcome = s.checkOutcome();
    // While the service is busy the outcome is left unconsumed, and a later changed signal looks
    // at it again.
    if (outcome == CoachPatchCheckOutcome::none || s.isBusy())
        return;
    QString message;
    bool error = false;
    switch (outcome) {
    case CoachPatchCheckOutcome::upToDate:
        message = QStringLiteral("The coach is on the latest patch");
        break;
    case CoachPatchCheckOutcome::updated:
        message = QStringLiteral("New coach patch downloaded and applied");
        break;
    case CoachPatchCheckOutcome::unauthorized:
        message = QStringLiteral("Coach needs a restart to accept updates");
        error = true;
        break;
    case CoachPatchCheckOutcome::failed:
        // The service's own text is preferred; the general sentence stands in when it has none.
        message = s.lastError().value_or(QStringLiteral("The patch check failed. Try again."));
        error = true;
        break;
    case CoachPatchCheckOutcome::notChecked:
        message =
            s.notCheckedText().value_or(QStringLiteral("The coach could not check for patches right now."));
        break;
    case CoachPatchCheckOutcome::none:
        return;
    }
    // Clears the outcome so that later changed signals do not repeat the message.
    s.consumeCheckOutcome();
    // After the rebuild this notification causes.
    QMetaObject::invokeMethod(
        this, [this, message, error] { m_result->show(message, error); }, Qt::QueuedConnection);
}

} // namespace kestrevan
