#pragma once

#include "core/theme/text_style.h"

#include <QWidget>

#include <functional>

namespace kestrevan {

// Plain text in a `TextStyle`, wrapped at word boundaries, each line in the style's line box
// with the glyphs centred in it (as `TextPainter` draws one line). Never rich text.
class StyledText : public QWidget {
    Q_OBJECT

public:
    explicit StyledText(const QString &text = {}, const TextStyle &style = {}, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return m_text; }
    // A fixed style; it stops following a source.
    void setStyle(const TextStyle &style);
    // The style `source` answers, asked now and again after every change of the UI scale's
    // units, so token styles (which read the units when built) keep up with the zoom.
    void followStyle(std::function<TextStyle()> source);
    const TextStyle &style() const { return m_style; }

    // Lines the text takes at `width`.
    int lineCountFor(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void changed();

    void applyStyle(const TextStyle &style);

    QString m_text;
    TextStyle m_style;
    std::function<TextStyle()> m_source;
    bool m_listening = false;
};

} // namespace kestrevan
