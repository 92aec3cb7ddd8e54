#pragma once

#include <QWidget>

#include <optional>

namespace kestrevan {

struct TextStyle;
class DisplayText;
class ScInfoTip;

// A text followed, for a non-empty tooltip, by 6 px and an info tip: the heading of a card or a
// stat card, and the label of a key-value row. The text takes the width it needs up to the row's,
// less the tip; the tip sits level with its first line.
class ScLabelWithTip : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTipGap = 6;

    // Takes over `text`.
    ScLabelWithTip(DisplayText *text, const std::optional<QString> &tooltip, QWidget *parent = nullptr);

    DisplayText *textWidget() const { return m_text; }
    // None when the tooltip is absent or empty.
    ScInfoTip *infoTip() const { return m_tip; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int tipSpace() const;
    int naturalTextWidth() const;
    int textWidthFor(int width) const;

    DisplayText *m_text;
    ScInfoTip *m_tip = nullptr;
};

// How far below the top of its line box one line of `style` has its baseline, as `TextPainter`
// draws it: for texts of two styles that stand on one baseline.
double scBaselineIn(const TextStyle &style);

// The heading row of a card or a stat card: the title upper-cased in the kit's label style.
ScLabelWithTip *scTitleRow(const QString &title, const std::optional<QString> &tooltip,
                           QWidget *parent = nullptr);

// A small upper-cased sub-heading with 12 px above and 8 px below it.
class ScSubhead : public QWidget {
    Q_OBJECT

public:
    static constexpr double kAbove = 12;
    static constexpr double kBelow = 8;

    explicit ScSubhead(const QString &text, QWidget *parent = nullptr);

    DisplayText *textWidget() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    DisplayText *m_text;
};

} // namespace kestrevan
