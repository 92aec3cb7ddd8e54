#pragma once

#include <QPointer>
#include <QWidget>

namespace kestrevan {

class GoalSettingProvider;
class SettingsIcon;
class SettingsRow;
class StorageService;
class StyledText;
class ThemedSlider;

// The "Voice volume" row: how loud the coach speaks. The last saved volume is kept under
// `kestro_volume` in the cache, which the coach start also reads, and shown before the coach
// answers; a release of the slider sends the volume to the coach and then keeps it.
class VoiceVolumeRow : public QWidget {
    Q_OBJECT

public:
    static constexpr char kVolumeKey[] = "kestro_volume";
    static constexpr double kDefaultVolume = 50;

    // `storage` may be null (nothing is read or kept).
    VoiceVolumeRow(GoalSettingProvider &goals, StorageService *storage, QWidget *parent = nullptr);

    double volume() const { return m_volume; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    // Ready and loaded; saving does not count.
    bool isActive() const;

    SettingsRow *row() const { return m_row; }
    StyledText *descriptionText() const { return m_description; }
    StyledText *valueText() const { return m_value; }
    ThemedSlider *slider() const { return m_slider; }
    SettingsIcon *muteIcon() const { return m_mute; }
    SettingsIcon *loudIcon() const { return m_loud; }

    // The volume the user let go of: sent to the coach, then kept.
    void save(int volume);

private:
    void refresh();

    QPointer<GoalSettingProvider> m_goals;
    StorageService *m_storage;
    double m_volume = kDefaultVolume;
    bool m_loading = true;
    bool m_saving = false;
    StyledText *m_description;
    StyledText *m_value;
    ThemedSlider *m_slider;
    SettingsIcon *m_mute;
    SettingsIcon *m_loud;
    SettingsRow *m_row;
};

} // namespace kestrevan
