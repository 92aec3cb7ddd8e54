#pragma once

#include "core/theme/text_style.h"

#include <QWidget>

#include <functional>

namespace kestrevan {

// One line of plain text that shrinks to fit its width instead of being cut.
class DebriefFitText final : public QWidget {
    Q_OBJECT

public:
    using StyleFn = std::function<TextStyle()>;

    DebriefFitText(const QString &text, StyleFn style, Qt::Alignment alignment = Qt::AlignLeft,
                   QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setStyleFn(StyleFn style);
    // The style as drawn at `width`: the full size when the text fits, else scaled down.
    TextStyle fittedStyle(int width) const;
    // `style` scaled down so that `text` fits in `width`, keeping its line box.
    static TextStyle fit(const TextStyle &style, const QString &text, double width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    StyleFn m_style;
    Qt::Alignment m_alignment;
};

} // namespace kestrevan
