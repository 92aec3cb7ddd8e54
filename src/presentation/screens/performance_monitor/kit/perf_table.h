#pragma once

#include "presentation/screens/performance_monitor/kit/perf_cell.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;

namespace kestrevan {
class DisplayText;
}

namespace kestrevan::perf_monitor {

// The colour of a tone: amber, red, or `plain` for none.
QRgb perfToneColor(PerfTone tone, QRgb plain);

// A compact monospaced table: upper-cased headers, columns sized by flex weights, cells padded
// 4 × 6 and vertically centred, a hairline under every row. Plain cells are painted on one line
// (cut with an ellipsis when too long); selectable cells are text labels that wrap. Setting rows
// equal to the current ones costs a comparison and nothing else.
class PerfTable final : public QWidget {
    Q_OBJECT

public:
    static constexpr double kCellPadX = 4;
    static constexpr double kCellPadY = 6;
    static constexpr double kCellFontSize = 11;
    static constexpr double kIconSize = 14;
    static constexpr double kIconGap = 4;

    PerfTable(const QStringList &headers, const QList<double> &flex, QWidget *parent = nullptr);
    ~PerfTable() override;

    void setRows(QList<QList<PerfCell>> rows);
    const QList<QList<PerfCell>> &rows() const { return m_rows; }
    const QStringList &headers() const { return m_headers; }
    // The x and width of each column at the current width.
    QList<QRectF> columnRects() const;
    // The top and height of each body row at the current width (the header row excluded).
    QList<QRectF> rowRects() const;
    // The label showing a selectable cell, or none.
    QLabel *labelAt(int row, int column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Layout;

    const Layout &layoutFor(int width) const;
    void placeLabels();

    QStringList m_headers;
    QList<double> m_flex;
    QList<QList<PerfCell>> m_rows;
    QList<QLabel *> m_labels; // selectable cells, in row order, reused across updates
    mutable std::unique_ptr<Layout> m_layout;
};

// The line a section shows in place of an empty table.
class PerfEmpty final : public QWidget {
    Q_OBJECT

public:
    explicit PerfEmpty(const QString &text, QWidget *parent = nullptr);
    DisplayText *text() const { return m_text; }

private:
    DisplayText *m_text;
};

} // namespace kestrevan::perf_monitor
