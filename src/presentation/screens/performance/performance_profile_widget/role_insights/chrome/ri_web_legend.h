#pragma once

#include "core/theme/text_style.h"

#include <QLineF>
#include <QList>
#include <QWidget>

namespace kestrevan {

class DisplayText;
class WrapLayout;

// The legend's dashed benchmark mark: 3-px dashes every 5 px along the middle of its box, the
// last one cut at the right edge.
class RiBenchmarkSamplePainter {
public:
    static constexpr double kDash = 3;
    static constexpr double kPeriod = 5;
    static constexpr double kStroke = 1;

    // The dashes for a box of `size`, at the UI zoom.
    static QList<QLineF> dashes(QSizeF size);
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const RiBenchmarkSamplePainter &) const { return false; }
};

// One legend entry: an 18 × 2 sample, 6 px, then its text, which wraps in the room left.
class RiWebLegendEntry : public QWidget {
    Q_OBJECT

public:
    enum class Kind { you, benchmark };

    RiWebLegendEntry(Kind kind, const QString &text, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    QWidget *sample() const { return m_sample; }
    DisplayText *label() const { return m_label; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    Kind m_kind;
    QWidget *m_sample;
    DisplayText *m_label;
};

// The legend under a web: the two entries, centred and wrapping 24 px apart with 4 px between
// runs; 4 px; then the note on inverted stats, centred. `riWebLegendHeight` measures exactly this
// layout without building it, so the two change together.
class RiWebLegend : public QWidget {
    Q_OBJECT

public:
    static constexpr double kSampleWidth = 18;
    static constexpr double kSampleHeight = 2;
    static constexpr double kSampleGap = 6;
    static constexpr double kEntrySpacing = 24;
    static constexpr double kRunSpacing = 4;
    static constexpr double kNoteGap = 4;

    static QString youText();
    static QString benchmarkText();
    static QString noteText();
    // The legend's text style: the small body style in the legend colour, at the UI zoom.
    static TextStyle textStyle();
    // The height this legend needs at `width`, measured from its texts.
    static int measureHeight(int width, const TextStyle &style);

    explicit RiWebLegend(QWidget *parent = nullptr);

    QList<RiWebLegendEntry *> entries() const { return m_entries; }
    QWidget *entriesBox() const { return m_entriesBox; }
    DisplayText *note() const { return m_note; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_entriesBox;
    WrapLayout *m_wrap;
    QList<RiWebLegendEntry *> m_entries;
    DisplayText *m_note;
};

// The legend's height at `width` for the current style and zoom. One process-wide slot keeps the
// last answer: the same width, style and zoom are measured once.
double riWebLegendHeight(double width);
// Measurements made since the start, for checks of the slot.
int riWebLegendHeightMeasures();

} // namespace kestrevan
