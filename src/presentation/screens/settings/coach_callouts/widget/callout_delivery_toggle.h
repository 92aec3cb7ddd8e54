#pragma once

#include <QWidget>

#include <functional>

namespace kestrevan {

class CalloutTitleBlock;
class SettingsSwitch;

// A delivery option of a prompt: the title over the subtitle, taking the free width, then 12 of
// space and a switch. A toggle takes the new value and reports it.
class CalloutDeliveryToggle : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSwitchGap = 12;

    static inline const QString kChimeTitle = QStringLiteral("Play a chime first");
    static inline const QString kChimeSubtitle = QStringLiteral("The rune ping plays just before the voice.");
    static inline const QString kQuietTitle = QStringLiteral("Wait for a calm moment");
    static inline const QString kQuietSubtitle =
        QStringLiteral("Holds briefly while you take damage, so it never interrupts a fight.");

    CalloutDeliveryToggle(const QString &title, const QString &subtitle, bool value,
                          std::function<void(bool value)> onChanged, QWidget *parent = nullptr);

    bool value() const;
    void setValue(bool value);
    SettingsSwitch *switchControl() const { return m_switch; }
    CalloutTitleBlock *texts() const { return m_texts; }

private:
    CalloutTitleBlock *m_texts;
    SettingsSwitch *m_switch;
    std::function<void(bool)> m_onChanged;
};

} // namespace kestrevan
