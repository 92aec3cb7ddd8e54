#pragma once

#include "core/theme/text_style.h"

#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

// Plain text for the display components: wrapped at word boundaries up to `maxLines` (the last
// line cut with an ellipsis; 1 never wraps), aligned, and optionally no wider than `maxWidth`.
// The style is a function read at layout and paint time, so a zoom change re-sizes the text.
class DisplayText : public QWidget {
    Q_OBJECT

public:
    using StyleFn = std::function<TextStyle()>;

    DisplayText(const QString &text, StyleFn style, Qt::Alignment alignment = Qt::AlignLeft, int maxLines = 0,
                QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    TextStyle style() const { return m_style(); }
    Qt::Alignment alignment() const { return m_alignment; }
    int maxLines() const { return m_maxLines; }
    // At most this wide (logical pixels at zoom 1).
    void setMaxWidth(std::optional<double> maxWidth);

    // The lines shown at `width`, after wrapping, the line limit and the ellipsis.
    QStringList linesFor(int width) const;
    // The same for any text and style: what a view that measures text as this one draws it uses.
    static QStringList wrapLines(const QString &text, const TextStyle &style, int width, int maxLines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int usableWidth(int width) const;

    QString m_text;
    StyleFn m_style;
    Qt::Alignment m_alignment;
    int m_maxLines;
    std::optional<double> m_maxWidth;
};

} // namespace kestrevan
