#pragma once

#include "core/theme/text_style.h"

#include <QList>
#include <QWidget>

namespace kestrevan::pga_lesson {

// A small tag of the lesson banner: runs of text in their own styles on the tag fill, inside a
// 1 px border with corner radius 2, insets 6 × 3.
class LessonTag final : public QWidget {
    Q_OBJECT

public:
    struct Run {
        QString text;
        TextStyle style;
    };

    LessonTag(QList<Run> runs, QRgb border, QWidget *parent = nullptr);

    // The runs' texts joined.
    QString text() const;
    QRgb border() const { return m_border; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<Run> m_runs;
    QRgb m_border;
};

} // namespace kestrevan::pga_lesson
