#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

namespace kestrevan {

class ScLabelWithTip;

// A titled card of the scorecard: the surface with a 16 px inset, the title row (with an info tip
// for a non-empty tooltip), 12 px, then `child`, which the card takes over.
class ScCard : public QWidget {
    Q_OBJECT

public:
    static constexpr double kInset = 16;
    static constexpr double kHeaderGap = 12;

    ScCard(const QString &title, const std::optional<QString> &tooltip, QWidget *child,
           QWidget *parent = nullptr);

    ScLabelWithTip *header() const { return m_header; }
    QWidget *child() const { return m_child; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    ScLabelWithTip *m_header;
    QPointer<QWidget> m_child;
};

} // namespace kestrevan
