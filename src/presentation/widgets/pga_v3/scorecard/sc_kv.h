#pragma once

#include "core/scorecard/sc_verdict_engine.h"

#include <QWidget>

#include <optional>

namespace kestrevan {

class DisplayText;
class ScInfoTip;
class ScLabelWithTip;
class ScVerdictBar;
class ScVerdictPill;

// What a key-value row shows.
struct ScKvInput {
    QString label;
    // Already formatted.
    QString value;
    std::optional<QString> tooltip;
    // Shown after the value as " / " and this.
    std::optional<QString> outOf;
    std::optional<ScVerdict> verdict;
    // Picks the caption line (`scCaption`).
    std::optional<QString> scoreKey;
};

// One labelled value of the scorecard: the label (with its info tip) and the verdict pill wrap on
// the left, the value sits on the right in the verdict's colour; below, the verdict meter and the
// stat's caption, each only when there is one.
class ScKv : public QWidget {
    Q_OBJECT

public:
    static constexpr double kPadY = 7;
    static constexpr double kItemGap = 8;
    static constexpr double kLineGap = 4;
    static constexpr double kValueGap = 10;
    static constexpr double kBarGap = 6;
    static constexpr double kCaptionGap = 6;
    static inline const QString kOutOfSeparator = QStringLiteral(" / ");

    explicit ScKv(ScKvInput input, QWidget *parent = nullptr);

    const ScKvInput &input() const { return m_input; }
    // The value's colour: the verdict's, else the primary text colour.
    QRgb valueColor() const;
    QString captionText() const { return m_captionText; }

    ScLabelWithTip *labelWidget() const { return m_label; }
    ScInfoTip *infoTip() const;
    ScVerdictPill *pill() const { return m_pill; }
    ScVerdictBar *bar() const { return m_bar; }
    DisplayText *caption() const { return m_caption; }
    // Where the value text is drawn, in this widget's coordinates.
    QRectF valueRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Layout {
        QRect group;
        QRectF value;
        QRect bar;
        QRect caption;
        int height = 0;
    };
    Layout layoutFor(int width) const;
    double valueWidth() const;
    void place();

    ScKvInput m_input;
    QString m_captionText;
    QWidget *m_group;
    ScLabelWithTip *m_label;
    ScVerdictPill *m_pill = nullptr;
    ScVerdictBar *m_bar = nullptr;
    DisplayText *m_caption = nullptr;
};

} // namespace kestrevan
