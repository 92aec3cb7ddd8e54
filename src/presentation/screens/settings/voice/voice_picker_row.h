#pragma once

#include "presentation/screens/settings/rows/row_status.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace kestrevan {

class ButtonSlot;
class CustomButton;
class GoalSettingProvider;
class SettingsRow;
class StyledText;
class VoiceOption;
template <class Base> class Dimmable;

// A voice the coach offers.
struct VoiceEntry {
    QString id;
    QString name;
    QString description;
};

// The "Voice" row: the coach's voice, a list to pick another one and a preview of each. Voices and
// the current one come from the coach when the row is built; nothing about them is stored here.
class VoicePickerRow : public QWidget {
    Q_OBJECT

public:
    static inline const QString kDefaultVoice = QStringLiteral("fin");
    static inline const QString kTryLater = QStringLiteral("Please try again later");
    static inline const QString kNotChanged =
        QStringLiteral("The voice was not changed. Check the coach is running and try again.");

    VoicePickerRow(GoalSettingProvider &goals, SettingsLogEvent logEvent, QWidget *parent = nullptr);

    bool isOpen() const { return m_open; }
    bool isLoading() const { return m_loading; }
    bool isSaving() const { return m_saving; }
    QString selectedId() const { return m_selected; }
    const QList<VoiceEntry> &voices() const { return m_voices; }
    std::optional<QString> pendingPreview() const { return m_pendingPreview; }
    std::optional<QString> failedPreview() const { return m_failedPreview; }
    // The name of the first voice with this id; the id itself when there is none.
    QString displayName(const QString &id) const;
    // The button is active: the coach is ready and the voices are loaded.
    bool isActive() const;

    SettingsRow *row() const { return m_row; }
    RowStatus *status() const { return m_status; }
    Dimmable<CustomButton> *button() const { return m_button; }
    // The list's options while it is shown; the empty text when there are no voices.
    QList<VoiceOption *> options() const { return m_options; }
    StyledText *emptyText() const { return m_empty; }

    // Shows a loaded list without asking the coach, for the gallery: the voices, the selected one,
    // the preview states and whether the list is open.
    void showForPreview(QList<VoiceEntry> voices, const QString &selected, std::optional<QString> pending,
                        std::optional<QString> failed, bool open);

    // What a tap does: on the button, on an option and on an option's preview area.
    void toggleOpen();
    void chooseVoice(const QString &id);
    void previewVoice(const QString &id);

private:
    void refresh();
    void rebuildButton();
    void rebuildList();
    void refreshOptions();
    bool isReady() const;

    QPointer<GoalSettingProvider> m_goals;
    SettingsLogEvent m_logEvent;
    bool m_open = false;
    bool m_loading = true;
    bool m_saving = false;
    QString m_selected = kDefaultVoice;
    QList<VoiceEntry> m_voices;
    std::optional<QString> m_pendingPreview;
    std::optional<QString> m_failedPreview;
    RowStatus *m_status;
    ButtonSlot *m_buttonSlot;
    Dimmable<CustomButton> *m_button = nullptr;
    std::optional<QString> m_buttonLabel;
    QWidget *m_list;
    QVBoxLayout *m_listLayout;
    bool m_listShown = false;
    QList<VoiceOption *> m_options;
    StyledText *m_empty = nullptr;
    SettingsRow *m_row;
};

} // namespace kestrevan
