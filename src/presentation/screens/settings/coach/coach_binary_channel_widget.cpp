/*
 * Shows whether the user gets staging or production coach builds and lets them change it. The
 * constructor reads the stored track into m_on, builds the row around it and calls refresh(),
 * which draws switch and text from m_on. A toggle request passes through the confirmation to
 * apply(), which writes the store, then m_on, then redraws. m_asking keeps a second question from
 * opening while one is unanswered.
 */
#include "presentation/screens/settings/coach/coach_binary_channel_widget.h"

#include "core/services/storage_service.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/future_result.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"

#include <QPointer>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

const QString kOnText = QStringLiteral("On. You receive experimental (staging) coach builds.");
const QString kOffText = QStringLiteral("Off. You receive stable (production) coach builds.");

// Fixes the accept label so that the settings dialog fits the three-argument Confirm signature and
// can serve as the constructor's fallback.
QFuture<bool> settingsConfirm(QWidget *context, const QString &body, const QString &title)
{
    return showSettingsConfirm(context, body, title, QStringLiteral("Confirm"));
}

} // namespace

// An empty std::function tests false, so passing no `confirm` selects settingsConfirm.
CoachBinaryChannelWidget::CoachBinaryChannelWidget(StorageService &store, Confirm confirm, QWidget *parent)
    : QWidget(parent), m_store(store), m_confirm(confirm ? std::move(confirm) : settingsConfirm)
{
    // Must come before the switch is built, because the switch takes its first position from m_on.
    m_on = readTrackFromStore();
    m_result = new ResultLineController(this);

    auto *subtitle = new QWidget;
    auto *column = new QVBoxLayout(subtitle);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_state = new StyledText(QString(), {}, subtitle);
    m_state->followStyle(&AppTextStyles::small);
    column->addWidget(m_state);
    auto *line = new ResultLine(m_result, subtitle);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop); // under the text, not centred in the row
    column->addWidget(line);

    m_switch = new SettingsSwitch(m_on);
    m_switch->setAccessibleName(QStringLiteral("Experimental coach builds"));
    connect(m_switch, &SettingsSwitch::toggleRequested, this, &CoachBinaryChannelWidget::onToggleRequested);

    m_row = new SettingsRow({.title = QStringLiteral("Experimental coach builds"),
                             .subtitleView = subtitle,
                             .trailing = m_switch},
                            this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);
    refresh();
}

CoachBinaryChannelWidget::~CoachBinaryChannelWidget()
{
    // Runs before ~QWidget deletes the children, so the controller is disposed of while it still
    // exists.
    m_result->dispose();
}

bool CoachBinaryChannelWidget::isStagingTrack(const QString &track)
{
    // "Staging" and "STAGING" match; any other text, an empty one included, counts as production.
    return track.compare(QLatin1String(kStaging), Qt::CaseInsensitive) == 0;
}

bool CoachBinaryChannelWidget::readTrackFromStore() const
{
    // Unset or unreadable: production.
    const std::optional<QString> track = m_store.coachBinaryTrack();
    return track && isStagingTrack(*track);
}

void CoachBinaryChannelWidget::refresh()
{
    m_switch->setOn(m_on);
    m_state->setText(m_on ? kOnText : kOffText);
}

void CoachBinaryChannelWidget::onToggleRequested(bool on)
{
    // A request for the current state needs no question.
    if (on == m_on || m_asking)
        return;
    m_asking = true;
    const QString title = on ? QStringLiteral("Get experimental coach builds?")
                             : QStringLiteral("Return to stable coach builds?");
    const QString body =
        on ? QStringLiteral(
                 "You will receive experimental coach builds before other players, for testing. They may "
                 "be unstable. The change applies the next time the app checks for a coach update, after a "
                 "restart.")
           : QStringLiteral("You will only receive validated production coach builds.");
    onFutureResult(m_confirm(this, body, title), this, [this, on](bool confirmed) {
        // Cleared on either answer, so a declined change can be requested again.
        m_asking = false;
        if (confirmed)
            apply(on);
    });
}

void CoachBinaryChannelWidget::apply(bool on)
{
    // The store is written first: on failure m_on is untouched and still agrees with what was
    // stored.
    if (!m_store.setCoachBinaryTrack(QString::fromLatin1(on ? kStaging : kProduction))) {
        m_result->show(QStringLiteral("The setting was not saved. Try again."), true);
        return;
    }
    m_on = on;
    refresh();
    m_result->show(QStringLiteral("Saved. Restart Kestrevan to apply."));
}

} // namespace kestrevan
