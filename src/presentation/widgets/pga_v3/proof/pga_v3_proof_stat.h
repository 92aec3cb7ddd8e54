#pragma once

#include <QWidget>

namespace kestrevan {

class PgaV3ColorBlock;

// One number that backs a verdict: a coloured edge, the label and the stat's name on a wrapping
// line, and the value in the edge's colour (green for a strength, red for a concern).
class PgaV3ProofStat : public QWidget {
    Q_OBJECT

public:
    static constexpr double kEdgeWidth = 2;
    static constexpr double kEdgeGap = 12;
    static constexpr double kWordGap = 10;
    static constexpr double kLineGap = 4;
    static constexpr double kValueGap = 4;
    static inline const QString kEdgeName = QStringLiteral("pga-proof-edge");

    PgaV3ProofStat(const QString &label, const QString &name, const QString &value, bool positive,
                   QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString name() const { return m_name; }
    QString value() const { return m_value; }
    bool isPositive() const { return m_positive; }
    QRgb color() const;
    // Whether the name goes under the label at `width`.
    bool wrapsAt(int width) const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    double columnWidth(int width) const;

    QString m_label;
    QString m_name;
    QString m_value;
    bool m_positive;
    PgaV3ColorBlock *m_edge;
};

} // namespace kestrevan
