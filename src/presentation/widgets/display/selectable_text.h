#pragma once

#include "core/theme/text_style.h"

#include <QTextEdit>

namespace kestrevan {

// Plain text the user can select and copy, with the standard text context menu: never edited,
// never rich text, as tall as its text at the width it is given (no scrolling of its own). The
// line height is a factor of the font's size.
class SelectableText : public QTextEdit {
    Q_OBJECT

public:
    explicit SelectableText(const QString &text = {}, const TextStyle &style = {}, double lineHeight = 0,
                            QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return toPlainText(); }
    void setStyle(const TextStyle &style);
    const TextStyle &style() const { return m_style; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyFormat();

    TextStyle m_style;
    double m_lineHeight;
};

} // namespace kestrevan
