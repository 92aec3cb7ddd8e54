#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class CoachPatchService;
class CustomButton;
class ResultLineController;
class SettingsGroup;
class SettingsSwitch;
class StyledText;

// A label and a value in one line: the label in a 120 px column, the value in the rest, cut with
// an ellipsis when it does not fit.
class PatchInfoRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kLabelWidth = 120;

    PatchInfoRow(const QString &label, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    void setValue(const QString &value);
    // The value as painted at the current width.
    QString shownValue() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_value;
};

// The "COACH PATCHES" settings group: the coach's plugin-patch status and the controls of the patch
// channel (check now, beta track, reset). It reads everything from the patch service and shows the
// outcome of each check once.
class CoachPatchWidget : public QWidget {
    Q_OBJECT

public:
    // Reads and drives `service`; relative times are against the project clock's wall time.
    explicit CoachPatchWidget(CoachPatchService &service, QWidget *parent = nullptr);
    ~CoachPatchWidget() override;

    SettingsGroup *group() const { return m_group; }
    CustomButton *checkButton() const { return m_checkButton; }
    CustomButton *resetButton() const { return m_resetButton; }
    SettingsSwitch *betaSwitch() const { return m_switch; }
    ResultLineController *resultLine() const { return m_result; }
    PatchInfoRow *infoRow(const QString &label) const;
    StyledText *warningText() const { return m_warning; }
    StyledText *errorText() const { return m_error; }
    StyledText *restartNote() const { return m_restartNote; }
    StyledText *versionNoteText() const { return m_versionNote; }
    StyledText *betaSubtitle() const { return m_betaSubtitle; }
    bool controlsEnabled() const;

    // The label the check button carries in the service's state.
    static QString checkButtonLabel(int state);

private:
    void refresh();
    void rebuildButtons(bool enabled, const QString &checkLabel);
    void onEnvToggle(bool on);
    void onResetPatches();
    void maybeShowCheckOutcome();

    QPointer<CoachPatchService> m_service;
    ResultLineController *m_result;
    SettingsGroup *m_group = nullptr;
    QList<PatchInfoRow *> m_infoRows;
    StyledText *m_versionNote = nullptr;
    StyledText *m_warning = nullptr;
    StyledText *m_error = nullptr;
    StyledText *m_restartNote = nullptr;
    StyledText *m_betaSubtitle = nullptr;
    SettingsSwitch *m_switch = nullptr;
    QWidget *m_checkSlot = nullptr;
    QWidget *m_resetSlot = nullptr;
    CustomButton *m_checkButton = nullptr;
    CustomButton *m_resetButton = nullptr;
    std::optional<std::pair<bool, QString>> m_builtButtons;
};

} // namespace kestrevan
