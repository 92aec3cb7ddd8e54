#pragma once

#include <QLayout>
#include <QList>

namespace kestrevan {

// Lays its items out left to right at their size hints and wraps onto a new line when the next
// one would not fit. Gaps are design lengths at zoom 1, drawn at the UI zoom. An item aligned
// Qt::AlignVCenter is centred in the height of its run.
class WrapLayout final : public QLayout {
public:
    WrapLayout(double spacing, double runSpacing, QWidget *parent = nullptr);
    ~WrapLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Centres each item across its line (vertically) instead of on the line's top.
    void setCenteredAcross(bool on) { m_centeredAcross = on; }
    // Where each run sits along its line: Qt::AlignLeft (the default), Qt::AlignHCenter or
    // Qt::AlignRight.
    void setRunAlignment(Qt::Alignment alignment) { m_runAlignment = alignment & Qt::AlignHorizontal_Mask; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    // Places (or only measures, when `apply` is false) the items within `rect`; the height used.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    double m_spacing;
    double m_runSpacing;
    bool m_centeredAcross = false;
    Qt::Alignment m_runAlignment = Qt::AlignLeft;
};

} // namespace kestrevan
