#pragma once

#include "core/theme/builtin_callout_styles.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

namespace kestrevan {

class CustomButton;
class StyledText;

// The keys of the summary strip's figures.
struct CalloutSummaryKeys {
    // "callouts-summary-value-<index>".
    static QString value(int index) { return QStringLiteral("callouts-summary-value-") + QString::number(index); }
};

// Three figures side by side on a dark panel, each its number over a one-line caption, with thin
// dividers between them.
class SummaryStrip : public QWidget {
    Q_OBJECT

public:
    struct Figure {
        int value = 0;
        QString caption{};
    };

    static constexpr int kPaddingHorizontal = 20;
    static constexpr int kPaddingVertical = 16;
    static constexpr int kCaptionGap = 2;
    static inline const QString kKey = QStringLiteral("callouts-summary");

    explicit SummaryStrip(std::array<Figure, 3> figures, QWidget *parent = nullptr);

    StyledText *valueText(int index) const { return m_values.value(index); }
    StyledText *captionText(int index) const { return m_captions.value(index); }
    // The x of each divider, in the strip's coordinates.
    QList<int> dividerPositions() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    BuiltinCalloutStyle m_style;
    QList<QWidget *> m_cells;
    QList<StyledText *> m_values;
    QList<StyledText *> m_captions;
};

// The bar under the lists while changes are staged: how many, "Discard" and "Save changes".
class SaveBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kButtonGap = 8;
    static inline const QString kKey = QStringLiteral("callouts-save-bar");

    SaveBar(int count, bool saving, std::function<void()> onDiscard, std::function<void()> onSave,
            QWidget *parent = nullptr);

    // "<n> unsaved change(s) across all roles. Nothing is applied until you save."
    static QString message(int count);

    StyledText *messageText() const { return m_message; }
    CustomButton *discardButton() const { return m_discard; }
    CustomButton *saveButton() const { return m_save; }

private:
    StyledText *m_message;
    CustomButton *m_discard;
    CustomButton *m_save;
};

} // namespace kestrevan
