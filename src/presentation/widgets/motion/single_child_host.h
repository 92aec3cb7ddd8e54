#pragma once

#include <QMargins>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

namespace kestrevan {

// A widget that holds one child and places it inside its padding; its size hints, height for
// width and size policy are the child's plus the padding. The motion wrappers build on it.
//
// Qt paints every widget on its own, so a wrapper cannot fade or move a live child. Instead the
// wrapper "parks" the child out of view while an effect runs and paints a fresh picture of it on
// every frame; the child stays visible to Qt (focus, accessibility, its own animations), it is
// only not drawn where it normally stands.
class SingleChildHost : public QWidget {
    Q_OBJECT

public:
    explicit SingleChildHost(QWidget *child = nullptr, QWidget *parent = nullptr);
    ~SingleChildHost() override;

    QWidget *child() const { return m_child; }
    // Takes over `child`; the previous child is deleted.
    void setChild(QWidget *child);

    void setPadding(const QMargins &padding);
    QMargins padding() const { return m_padding; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    // Where the child stands at rest: by default everything inside the padding.
    virtual QRect childRestRect() const;
    // Puts the child where it belongs now (its rest rect, or parked).
    void placeChild();

    void setChildParked(bool parked);
    bool isChildParked() const { return m_parked; }
    // The child as it paints now, at the device pixel ratio of this widget.
    QPixmap renderChild() const;

    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void adoptChild(QWidget *child);

    QPointer<QWidget> m_child;
    QMargins m_padding;
    bool m_parked = false;
};

} // namespace kestrevan
