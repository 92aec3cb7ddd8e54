#pragma once

#include <QWidget>

#include <optional>

namespace kestrevan {

// The coach's remark: the accent product mark (20, with glow), 8 px, and a column with the
// eyebrow "KESTREVAN COACH" and, when given, `detail` on one line. When given, `evidence`
// follows 8 px below, in `DsType.body`, under the whole row.
class CoachLine : public QWidget {
    Q_OBJECT

public:
    static constexpr double kMarkSize = 20;
    static inline const QString kEyebrow = QStringLiteral("KESTREVAN COACH");

    explicit CoachLine(std::optional<QString> detail = std::nullopt, std::optional<QString> evidence = std::nullopt,
                       QWidget *parent = nullptr);

    bool showsDetail() const { return m_detail && !m_detail->isEmpty(); }
    bool showsEvidence() const { return m_evidence && !m_evidence->isEmpty(); }
    // Where the evidence paragraph sits at the current width; empty without one.
    QRectF evidenceRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double rowHeight() const;
    QStringList evidenceLines(double width) const;

    std::optional<QString> m_detail;
    std::optional<QString> m_evidence;
};

} // namespace kestrevan
