/*
 * Shows the coach's volume as a percentage with a slider and saves it when the handle is let go.
 * m_volume is the shared value: the stored text fills it first, the coach's answer replaces it,
 * and slider moves overwrite it. refresh() copies it to the figure and the slider. save() sends it
 * to the coach and writes it to storage in the callback.
 */
#include "presentation/screens/settings/voice/voice_volume_row.h"

#include "core/services/storage_service.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/settings_row_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/providers/goal_setting_provider.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

// A stored volume as a number; none for anything that does not read as one.
std::optional<double> voiceVolumeFrom(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return std::clamp(value, 0.0, 100.0);
}

} // namespace

VoiceVolumeRow::VoiceVolumeRow(GoalSettingProvider &goals, StorageService *storage, QWidget *parent)
    : QWidget(parent), m_goals(&goals), m_storage(storage)
{
    const VoiceRowsStyle style;
    m_description = new StyledText;
    m_description->followStyle(&AppTextStyles::small);
    m_value = new StyledText;

    auto *below = new QWidget;
    auto *line = new QHBoxLayout(below);
    line->setContentsMargins(0, 0, 0, 0);
    m_mute = new SettingsIcon(QStringLiteral(":/assets/icons/speaker-mute.svg"), 20, style.icon, below);
    m_slider = new ThemedSlider(settingsSliderTheme(this), below);
    m_slider->setRange(0, 100);
    m_slider->setAccessibleName(QStringLiteral("Voice volume"));
    m_loud = new SettingsIcon(QStringLiteral(":/assets/icons/speaker.svg"), 20, style.icon, below);
    line->addWidget(m_mute);
    line->addWidget(m_slider, 1);
    line->addWidget(m_loud);
    UiScale::follow(below, [line] { line->setSpacing(zoomedPx(8)); });

    m_row = new SettingsRow({.title = QStringLiteral("Voice volume"),
                             .subtitleView = m_description,
                             .trailing = m_value,
                             .below = below},
                            this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_row);

    // Dragging only moves the figure; letting go saves.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // refresh() leaves the slider alone while the handle is held, so this does not work
        // against the drag.
        m_volume = value;
        refresh();
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { save(int(std::lround(m_volume))); });
    connect(&goals, &GoalSettingProvider::changed, this, &VoiceVolumeRow::refresh);

    // Gives the row a figure to show before the coach answers, or when it is not running. Missing
    // or unreadable text keeps the initial volume.
    if (m_storage)
        if (const auto stored = voiceVolumeFrom(m_storage->getCachedString(QString::fromLatin1(kVolumeKey))))
            m_volume = *stored;
    if (!goals.isBackendReady()) {
        m_loading = false;
    } else {
        QPointer<VoiceVolumeRow> self(this);
        goals.getKestroVolume([self](std::optional<int> volume) {
            if (!self)
                return;
            // The coach's value takes precedence over the stored one; no answer leaves that in
            // place.
            if (volume)
                self->m_volume = std::clamp(*volume, 0, 100);
            self->m_loading = false;
            self->refresh();
        });
    }
    refresh();
}

bool VoiceVolumeRow::isActive() const
{
    // Saving does not count here, so the slider stays enabled while a save is under way.
    return m_goals && m_goals->isBackendReady() && !m_loading;
}

void VoiceVolumeRow::refresh()
{
    const VoiceRowsStyle style;
    const bool active = isActive();
    QString description;
    if (!m_goals || !m_goals->isBackendReady())
        description = QStringLiteral("Launch the game to adjust the volume.");
    else if (m_loading)
        description = QStringLiteral("Loading…");
    else if (m_saving)
        description = QStringLiteral("Saving…");
    else
        description = QStringLiteral("How loud the coach speaks.");
    m_description->setText(description);
    m_value->setText(QString::number(std::lround(m_volume)) + QLatin1Char('%'));
    m_value->setStyle(AppTextStyles::number().withColor(active ? style.value : style.valueInactive));
    const QRgb icon = active ? style.icon : style.iconInactive;
    m_mute->setColor(icon);
    m_loud->setColor(icon);
    m_slider->setEnabled(active);
    // A refresh can come from the provider in the middle of a drag; setting the value then would
    // pull the handle away from the user.
    if (!m_slider->isSliderDown()) {
        // Without the blocker setValue() would emit valueChanged and write the rounded number
        // back: a stored 37.5 would turn into 38 just by being shown.
        const QSignalBlocker quiet(m_slider);
        m_slider->setValue(int(std::lround(m_volume)));
        m_slider->update();
    }
}

void VoiceVolumeRow::save(int volume)
{
    if (!m_goals || !m_goals->isBackendReady())
        return;
    m_saving = true;
    refresh();
    QPointer<VoiceVolumeRow> self(this);
    // Copied out of the row so that the volume is stored even if the row is gone when the callback
    // runs. Unlike self it is a plain pointer, so the service has to outlive the call.
    StorageService *storage = m_storage;
    m_goals->setKestroVolume(volume, [self, storage, volume] {
        // Kept only once the coach call is over, so the next coach start restores what it heard.
        if (storage) {
            // A failed write is only logged; the code below must still run to end the saving
            // state.
            try {
                storage->cacheString(QString::fromLatin1(kVolumeKey), QString::number(volume));
            } catch (const std::exception &error) {
                qDebug().noquote() << "[Settings] Failed to save volume:" << error.what();
            }
        }
        // Tested after the write, because only the steps below need the row.
        if (!self)
            return;
        self->m_saving = false;
        self->refresh();
    });
}

} // namespace kestrevan
