#pragma once

#include "presentation/screens/settings/hotkeys/hotkey_capture_dialog.h"

#include <QList>
#include <QStringList>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace kestrevan {

class CustomButton;
class HotkeyChipWidget;
class SettingsGroup;
class SettingsRow;
class SettingsTag;
class StyledText;

// The "HOTKEYS" group: the five role-override hotkeys with their key caps, a warning where Dota 2
// uses the same combination, and Edit (the capture dialog) and Reset for each. It shows the
// controller's bindings and follows its changes.
class RoleHotkeysGroup : public QWidget {
    Q_OBJECT

public:
    using Dependencies = HotkeyCaptureDialog::Dependencies;

    // One slot's row as built.
    struct SlotRow {
        QString position;
        SettingsRow *row = nullptr;
        HotkeyChipWidget *caps = nullptr;
        StyledText *collision = nullptr; // null without a collision
        CustomButton *edit = nullptr;
        CustomButton *reset = nullptr;
    };

    static inline const QString kOnline = QStringLiteral("Press your assigned combo during a game to override your role.");
    static inline const QString kOffline =
        QStringLiteral("The coach is offline. You can edit hotkeys once it reconnects.");

    explicit RoleHotkeysGroup(Dependencies dependencies, QWidget *parent = nullptr);

    // The slots in order: position and role label.
    static const QList<std::pair<QString, QString>> &roleSlots();

    SettingsGroup *group() const { return m_group; }
    RowStatus *status() const { return m_status; }
    SettingsTag *detectedTag() const { return m_detected; }
    const QList<SlotRow> &slotRows() const { return m_slotRows; }

    // What Edit and Reset do for a slot.
    void edit(const QString &position);
    void reset(const QString &position);

private:
    static QString roleOf(const QString &position);
    void refresh();
    void rebuildSlots();

    Dependencies m_deps;
    RowStatus *m_status;
    SettingsTag *m_detected;
    QWidget *m_slotsHost;
    QVBoxLayout *m_slotsLayout;
    QList<SlotRow> m_slotRows;
    std::optional<QStringList> m_shown;
    SettingsGroup *m_group;
};

} // namespace kestrevan
