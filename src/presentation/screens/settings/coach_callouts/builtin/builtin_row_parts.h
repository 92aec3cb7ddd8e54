#pragma once

#include "core/theme/builtin_callout_styles.h"
#include "core/theme/cut_shape_border.h"
#include "presentation/screens/settings/widget/settings_accessibility.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;

namespace kestrevan {

class CalloutPhraseLine;
class StyledText;
class WrapLayout;

// A cut box (28 × 28 unless told) with a centred icon (14 px unless told). Without ripple; it is
// one accessible button that carries its label and its enabled state.
class StepperButton : public PressableWidget, public SettingsButtonNode {
    Q_OBJECT

public:
    static constexpr double kSide = 28;
    static constexpr double kIconSize = 14;

    StepperButton(int icon, const QString &label, std::function<void()> onTap, QWidget *parent = nullptr,
                  double side = kSide, double iconSize = kIconSize);

    QRgb iconColor() const;

    bool nodeEnabled() const override { return isEnabled(); }
    QString nodeLabel() const override { return accessibleName(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    BuiltinCalloutStyle m_style;
    int m_icon;
    std::function<void()> m_onTap;
    double m_side;
    double m_iconSize;
};

// A value in the number style in a cut box 28 high, 8 of space on each side, optionally of a
// fixed width. Without ripple; tappable only with a callback.
class CutValueBox : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kHeight = 28;
    static constexpr double kPadding = 8;

    CutValueBox(const QString &value, std::function<void()> onTap, std::optional<double> width = std::nullopt,
                QWidget *parent = nullptr);

    const QString &value() const { return m_value; }
    bool isTappable() const { return static_cast<bool>(m_onTap); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    BuiltinCalloutStyle m_style;
    QString m_value;
    std::function<void()> m_onTap;
    std::optional<double> m_width;
};

// Adds `item` to a row of a built-in rule, centred in the height of its run.
void addBuiltinCentred(WrapLayout *wrap, QWidget *item);

// Draws the fill and hairline of a stepper button or value box.
void paintBuiltinCutBox(QPainter &painter, const QRectF &rect, const BuiltinCalloutStyle &style);

// A timed rule's time between a minus and a plus button; a tap on the value picks a time.
class TimeStepper : public QWidget {
    Q_OBJECT

public:
    static constexpr int kGap = 4;
    static constexpr double kValueWidth = 64;
    static constexpr int kStep = 15;
    static inline const QString kEarlier = QStringLiteral("Fifteen seconds earlier");
    static inline const QString kLater = QStringLiteral("Fifteen seconds later");

    // `onNudge` gets −15 or +15; both callbacks are left out while `saving`.
    TimeStepper(int seconds, bool saving, std::function<void(int step)> onNudge, std::function<void()> onEdit,
                QWidget *parent = nullptr);

    StepperButton *minus() const { return m_minus; }
    StepperButton *plus() const { return m_plus; }
    CutValueBox *valueBox() const { return m_value; }

private:
    StepperButton *m_minus;
    CutValueBox *m_value;
    StepperButton *m_plus;
};

struct RuleRowContent {
    bool enabled = true;
    QString name{};
    // Taken over.
    QList<QWidget *> tags{};
    QString spokenText{};
    std::optional<QString> detail{};
    // Taken over; may be none.
    QWidget *conditionLine = nullptr;
    // Taken over, 8 apart.
    QList<QWidget *> controls{};
};

// One built-in rule laid out: the text column (the name and its tags, the condition line, the
// spoken words with their detail) dimmed to 0.6 while the callout is off, 16 of space, then the
// controls.
class RuleRowLayout : public QWidget {
    Q_OBJECT

public:
    static constexpr int kTagSpacing = 8;
    static constexpr int kTagRunSpacing = 4;
    static constexpr int kLineGap = 4;
    static constexpr int kControlsGap = 16;
    static constexpr int kControlSpacing = 8;
    static inline const QString kNameKey = QStringLiteral("callout-row-name");

    explicit RuleRowLayout(RuleRowContent content, QWidget *parent = nullptr);

    StyledText *nameText() const { return m_name; }
    const QList<QWidget *> &tags() const { return m_tags; }
    // The tags' texts as shown; an information hint gives an empty text.
    QStringList tagTexts() const;
    QWidget *conditionLine() const { return m_conditionLine; }
    CalloutPhraseLine *phraseLine() const { return m_phrase; }
    const QList<QWidget *> &controls() const { return m_controls; }
    // The text column's opacity.
    double textOpacity() const;

private:
    StyledText *m_name;
    QList<QWidget *> m_tags;
    QWidget *m_conditionLine;
    CalloutPhraseLine *m_phrase;
    QList<QWidget *> m_controls;
    QGraphicsOpacityEffect *m_fade = nullptr;
};

} // namespace kestrevan
