#pragma once

#include "presentation/widgets/motion/motion_curves.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace kestrevan {

// How a switch looks: how long and on which curve a child enters and leaves, and how far it is
// moved down for its curved value (0 gone … 1 in place).
struct SwitchTransition {
    std::chrono::milliseconds inDuration{0};
    std::chrono::milliseconds outDuration{0};
    MotionCurve inCurve;
    MotionCurve outCurve;
    // Vertical offset of a child in logical pixels; none: no movement.
    std::function<double(double value, bool leaving, double height)> offset;
};

// A stack that cross-fades between successive children: the new child enters (its animation runs
// forward over the incoming duration) while the previous one leaves (its animation runs back to 0
// over the outgoing duration, from where it stands) and is deleted when it is gone. Leaving
// children stand below, in the order they left, the current child on top. Children are placed by
// the alignment at their natural size (the whole width or height along an axis where they ask
// to expand). While a child moves it is painted from a fresh picture of itself each frame.
class CrossFadeSwitcher : public QWidget {
    Q_OBJECT

public:
    explicit CrossFadeSwitcher(Qt::Alignment alignment = Qt::AlignCenter, QWidget *parent = nullptr);
    ~CrossFadeSwitcher() override;

    // Shows `child` (taken over). A child with the identity of the current one (the same
    // non-empty key, or the same widget when both keys are empty) takes its place without a
    // transition; any other child enters while the current one leaves.
    void switchTo(QWidget *child, const QString &key, const SwitchTransition &transition);

    QWidget *currentChild() const;
    QString currentKey() const;
    // Every child on the stack, bottom first (leaving ones, then the current one).
    QList<QWidget *> stackedChildren() const;
    QList<QWidget *> leavingChildren() const;
    // A stacked child's curved value (0 gone … 1 in place), opacity and vertical offset; -1 / 0
    // for a widget not on the stack.
    double valueOf(const QWidget *child) const;
    double opacityOf(const QWidget *child) const { return valueOf(child); }
    double offsetOf(const QWidget *child) const;
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    struct Entry;

    Entry *find(const QWidget *child) const;
    QRect restRect(const Entry &entry) const;
    void place(Entry &entry);
    void refresh(Entry &entry);
    double curvedValue(const Entry &entry) const;
    // Deletes children that finished leaving.
    void purge();
    void schedulePurge();

    Qt::Alignment m_alignment;
    std::vector<std::unique_ptr<Entry>> m_entries;
    bool m_purgeScheduled = false;
};

} // namespace kestrevan
