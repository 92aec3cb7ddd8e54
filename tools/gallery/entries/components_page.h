#pragma once

#include "theme_page.h"

#include <QList>

namespace kestrevan::gallery {

// A gallery page of live components: real widgets placed by `arrange` (run again on every resize,
// after the scaler has taken the new size) with painted captions. Animations are instant, so
// every widget shows the end state of what it was put into.
class ComponentsPage : public ThemePage {
public:
    explicit ComponentsPage(QString title, QWidget *parent = nullptr);

protected:
    // Places the children below the heading; captions are cleared before each run.
    virtual void arrange() = 0;

    // A caption drawn at `topLeft` (page coordinates).
    void caption(QPointF topLeft, const QString &text);
    void caption(QPointF topLeft, const QString &text, const TextStyle &style);
    // Where content starts, below the heading.
    double contentTop() const;
    // Lays `widgets` out in one full-width column below the heading, each under its caption and
    // as tall as it asks for at that width, `gap` apart.
    void arrangeCaptionedColumn(const QList<QWidget *> &widgets, const QStringList &captions, double gap);

    void paintPage(QPainter &painter) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Caption {
        QPointF topLeft;
        QString text;
        TextStyle style;
    };
    QString m_title;
    QList<Caption> m_captions;
};

} // namespace kestrevan::gallery
