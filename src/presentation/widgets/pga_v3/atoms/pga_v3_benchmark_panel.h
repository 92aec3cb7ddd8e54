#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kestrevan {

class PgaV3InfoBox;
class PgaV3Label;

// The frame of a match's score and its benchmark bars: "KESTREVAN SCORE", the score out of ten
// with an optional note on how it is scored, then a label and the bars stacked full width.
class PgaV3BenchmarkPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr double kInset = 16;
    static constexpr double kScoreGap = 4;
    static constexpr double kNoteGap = 14;
    static constexpr double kBarsGap = 12;
    static constexpr double kBarsLabelGap = 8;
    static constexpr double kBarSpacing = 8;
    static inline const QString kHeading = QStringLiteral("Kestrevan Score");
    static inline const QString kNoteTitle = QStringLiteral("How you are scored");
    static inline const QString kSuffix = QStringLiteral("  /10");

    // Takes over `bars`.
    PgaV3BenchmarkPanel(double score, const QString &scoringNote, const QString &barsLabel, const QList<QWidget *> &bars,
                        QWidget *parent = nullptr);

    // The score as shown: two decimals.
    QString scoreText() const { return m_scoreText; }
    // The note box; none when the note is blank.
    PgaV3InfoBox *noteBox() const { return m_note; }
    PgaV3Label *barsLabel() const { return m_barsLabel; }
    QList<QWidget *> bars() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Placement {
        QRect heading;
        QRectF scoreLine;
        QRect note;
        QRect barsLabel;
        QList<QRect> bars;
        int height = 0;
    };
    Placement place(int width) const;
    double scoreLineWidth() const;
    double scoreLineHeight() const;

    QString m_scoreText;
    PgaV3Label *m_heading;
    PgaV3InfoBox *m_note = nullptr;
    PgaV3Label *m_barsLabel;
    QList<QPointer<QWidget>> m_bars;
    QRectF m_scoreLine;
};

} // namespace kestrevan
