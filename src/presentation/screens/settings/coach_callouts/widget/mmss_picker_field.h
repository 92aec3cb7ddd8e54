#pragma once

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class CustomButton;
class InfoHint;
class SettingsField;

struct MmssPickerFieldOptions {
    // Shown in capitals above the box; also the wheel dialog's title.
    QString label{};
    // The "m:ss" text the box starts with.
    QString text{};
    // The largest minute the minute wheel offers.
    int maxMinutes = 90;
    bool enabled = true;
    // Explained by an information hint beside the label.
    std::optional<QString> info{};
    // Small text under the box.
    std::optional<QString> footnote{};
    std::function<void(const QString &text)> onChanged{};
};

// A game-clock time or a duration as free "m:ss" text, with a clock button that opens the
// minutes-and-seconds wheels. It keeps whatever the user types: its owner parses and checks the
// text when it saves. A disabled field takes no typing, its clock does nothing and it is drawn at
// 45 %.
class MmssPickerField : public QWidget {
    Q_OBJECT

public:
    static constexpr int kInfoGap = 4;
    static constexpr double kClockSize = 16;
    static constexpr double kClockButtonSide = 28;
    static inline const QString kHint = QStringLiteral("m:ss");
    static inline const QString kClockTooltip = QStringLiteral("Pick time");

    explicit MmssPickerField(MmssPickerFieldOptions options, QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    const MmssPickerFieldOptions &options() const { return m_options; }
    SettingsField *field() const { return m_field; }
    CustomButton *clockButton() const { return m_clock; }
    // None without an explanation.
    InfoHint *infoHint() const { return m_info; }
    // 1 when enabled, 0.45 when disabled.
    double contentOpacity() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Opens the wheels at the box's time (none read as 0) and writes a picked time back.
    void openWheelPicker();
    void placeOverlays();

    MmssPickerFieldOptions m_options;
    SettingsField *m_field;
    CustomButton *m_clock;
    InfoHint *m_info = nullptr;
};

} // namespace kestrevan
