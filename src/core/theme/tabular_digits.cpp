#include "core/theme/tabular_digits.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QString>

#include <algorithm>

namespace kestrevan {

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Walks `text` in runs: each digit alone, everything else in maximal runs, calling
// `place(run, x)` with the pen position of the run; returns the total advance.
template <typename Place> double layout(const QFontMetricsF &metrics, QStringView text, Place &&place)
{
    const double cell = TabularDigits::cellWidth(metrics);
    double x = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (isDigit(text[i])) {
            const QString digit(text[i]);
            const double natural = metrics.horizontalAdvance(digit);
            place(QStringView(digit), x + (cell - natural) / 2);
            x += cell;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < text.size() && !isDigit(text[end]))
            ++end;
        const QStringView run = text.mid(i, end - i);
        place(run, x);
        x += metrics.horizontalAdvance(run.toString());
        i = end;
    }
    return x;
}

} // namespace

double TabularDigits::cellWidth(const QFontMetricsF &metrics)
{
    double widest = 0;
    for (char d = '0'; d <= '9'; ++d)
        widest = std::max(widest, metrics.horizontalAdvance(QString(QChar::fromLatin1(d))));
    return widest;
}

double TabularDigits::advance(const QFont &font, QStringView text)
{
    return layout(QFontMetricsF(font), text, [](QStringView, double) {});
}

void TabularDigits::draw(QPainter &painter, QPointF baseline, QStringView text)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    layout(metrics, text, [&](QStringView run, double x) {
        painter.drawText(QPointF(baseline.x() + x, baseline.y()), run.toString());
    });
}

void TabularDigits::addToPath(QPainterPath &path, QPointF baseline, const QFont &font, QStringView text)
{
    layout(QFontMetricsF(font), text, [&](QStringView run, double x) {
        path.addText(QPointF(baseline.x() + x, baseline.y()), font, run.toString());
    });
}

} // namespace kestrevan
