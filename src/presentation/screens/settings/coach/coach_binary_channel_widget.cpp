#include "presentation/screens/settings/coach/coach_binary_channel_widget.h"

#include "core/services/coach_install/coach_manifest_fetch.h"
#include "core/services/coach_install/coach_manifest_source.h"
#include "core/services/key_value_box.h"
#include "core/services/storage_service.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/future_result.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"

#include <QJsonValue>
#include <QPointer>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

const QString kOnText = QStringLiteral("On. You receive experimental (staging) coach builds.");
const QString kOffText = QStringLiteral("Off. You receive stable (production) coach builds.");

KeyValueBox &storeBox()
{
    return StorageService::instance().updateSettingsBox();
}

QFuture<bool> settingsConfirm(QWidget *context, const QString &body, const QString &title)
{
    return showSettingsConfirm(context, body, title, QStringLiteral("Confirm"));
}

} // namespace

CoachBinaryChannelWidget::CoachBinaryChannelWidget(QWidget *parent) : CoachBinaryChannelWidget({}, {}, parent)
{
}

CoachBinaryChannelWidget::CoachBinaryChannelWidget(BoxAccess box, Confirm confirm, QWidget *parent)
    : QWidget(parent), m_box(box ? std::move(box) : storeBox),
      m_confirm(confirm ? std::move(confirm) : settingsConfirm)
{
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
    m_result->dispose();
}

bool CoachBinaryChannelWidget::isStagingTrack(const QString &track)
{
    return track.compare(QLatin1String(kStaging), Qt::CaseInsensitive) == 0;
}

bool CoachBinaryChannelWidget::readTrackFromStore() const
{
    std::optional<QJsonValue> stored;
    try {
        stored = m_box().get(QLatin1String(CoachManifestSource::kTrackKey));
    } catch (...) {
        stored.reset(); // unreadable counts as absent: production
    }
    return isStagingTrack(resolveTrack(stored));
}

void CoachBinaryChannelWidget::refresh()
{
    m_switch->setOn(m_on);
    m_state->setText(m_on ? kOnText : kOffText);
}

void CoachBinaryChannelWidget::onToggleRequested(bool on)
{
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
        m_asking = false;
        if (confirmed)
            apply(on);
    });
}

void CoachBinaryChannelWidget::apply(bool on)
{
    try {
        m_box().put(QLatin1String(CoachManifestSource::kTrackKey),
                    QString::fromLatin1(on ? kStaging : kProduction));
    } catch (...) {
        m_result->show(QStringLiteral("The setting was not saved. Try again."), true);
        return;
    }
    m_on = on;
    refresh();
    m_result->show(QStringLiteral("Saved. Restart Kestrevan to apply."));
}

} // namespace kestrevan
