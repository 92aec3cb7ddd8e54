#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kestrevan {

class SettingsChip;
class SettingsRow;
class StyledText;
class SweepRelay;
class UiScaleController;

// The "Text and UI size" row: the five zoom steps as chips. It follows the zoom however it
// changes (the keyboard shortcuts too) and says how to return to the default size.
class UiSizeRow : public QWidget {
    Q_OBJECT

public:
    static inline const QString kHint = QStringLiteral(
        "Larger sizes show their full effect when the window is maximised. Ctrl + = is bigger, Ctrl + - is "
        "smaller.");

    explicit UiSizeRow(UiScaleController &zoom, QWidget *parent = nullptr);

    // The first description line for the controller's state.
    static QString describe(const UiScaleController &zoom);

    SettingsRow *row() const { return m_row; }
    StyledText *descriptionText() const { return m_description; }
    const QList<SettingsChip *> &chips() const { return m_chips; }

private:
    void chooseStep(int index);
    void refresh();

    QPointer<UiScaleController> m_zoom;
    StyledText *m_description;
    QList<SettingsChip *> m_chips;
    SweepRelay *m_relay;
    SettingsRow *m_row;
};

} // namespace kestrevan
