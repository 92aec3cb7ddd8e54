#pragma once

#include "core/callout_rules/condition_drafts.h"
#include "core/theme/conditional_rule_styles.h"
#include "core/theme/text_style.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class SettingsField;
class StyledText;

struct ConditionPillOptions {
    QString text{};
    TextStyle (*style)() = nullptr;
    // A leading icon (code point) of `iconSize`, or none.
    std::optional<int> icon{};
    double iconSize = 14;
    // The drop-down arrow after the text.
    bool arrow = false;
    // The pill takes the free width and cuts its text with an ellipsis.
    bool expands = false;
    std::function<void()> onTap{};
};

// The sentence's pills: a cut box (4 × 7) filled and outlined as the editor's style says, 8 × 4
// around an optional icon, the text on one line and an optional drop-down arrow. No splash.
class ConditionPill final : public PressableWidget {
    Q_OBJECT

public:
    static constexpr double kPadH = 8;
    static constexpr double kPadV = 4;
    static constexpr double kGap = 4;
    static constexpr double kArrowSize = 18;

    explicit ConditionPill(ConditionPillOptions options, QWidget *parent = nullptr);

    const QString &text() const { return m_options.text; }
    void setText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;

private:
    ConditionPillOptions m_options;
    ConditionalRuleStyle m_style;
};

// The phrase menu: one 48-high row per phrase on the menu fill, closed by a choice, a click
// outside or Escape.
class PhraseMenu final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kItemHeight = 48;
    static constexpr double kMinWidth = 160;

    PhraseMenu(const QStringList &labels, std::function<void(int index)> onChosen, QWidget *parent = nullptr);

    // Rows in order.
    QList<PressableWidget *> items() const { return m_items; }
    void popupUnder(const QWidget *anchor);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QList<PressableWidget *> m_items;
};

struct ConditionRowOptions {
    DraftCondition condition{};
    int index = 0;
    // More than one condition: the row offers its remove icon.
    bool removable = false;
    std::function<void()> onPickSubject{};
    std::function<void(int phraseIndex)> onPhrase{};
    // The condition's own value text, as typed or picked.
    std::function<void(const QString &text)> onValue{};
    std::function<void()> onRemove{};
};

// One condition as a sentence: "If" (or "and if"), the subject's determiner, the subject pill,
// the phrase pill and the value (a duration pill or a number field with its unit), then a remove
// icon while there is more than one condition.
class ConditionSentenceRow final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kNumberWidth = 84;
    static constexpr double kRemoveSize = 16;
    static constexpr int kSpacing = 8;
    static inline const QString kIf = QStringLiteral("If");
    static inline const QString kAndIf = QStringLiteral("and if");
    static inline const QString kMenuTooltip = QStringLiteral("Change condition");
    static inline const QString kWheelTitle = QStringLiteral("Pick a duration");

    explicit ConditionSentenceRow(ConditionRowOptions options, QWidget *parent = nullptr);

    // "val_<row index>_<kind>_<subject key>": the number field's identity.
    static QString valueKey(int index, const DraftCondition &condition);
    // What the duration pill shows: the value, else the phrase's default, else "0:00".
    static QString durationText(const DraftCondition &condition);

    ConditionPill *subjectPill() const { return m_subject; }
    ConditionPill *phrasePill() const { return m_phrase; }
    ConditionPill *durationPill() const { return m_duration; }
    SettingsField *numberField() const { return m_number; }
    PressableWidget *removeButton() const { return m_remove; }
    StyledText *leadText() const { return m_lead; }
    // The open phrase menu, if any.
    PhraseMenu *menu() const { return m_menu; }

    void openPhraseMenu();
    void pickDuration();

private:
    ConditionRowOptions m_options;
    StyledText *m_lead;
    ConditionPill *m_subject;
    ConditionPill *m_phrase = nullptr;
    ConditionPill *m_duration = nullptr;
    SettingsField *m_number = nullptr;
    PressableWidget *m_remove = nullptr;
    QPointer<PhraseMenu> m_menu;
};

} // namespace kestrevan
