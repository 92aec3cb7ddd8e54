#pragma once

#include "presentation/widgets/motion/animation_value.h"
#include "presentation/widgets/motion/foreground_animation_gate.h"

#include <QList>
#include <QPainterPath>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace kestrevan {

class AnchoredTooltip;
class Clock;
class TourProvider;
class TourStop;
class TourWelcomeModal;

// The breathing glow around one hole: two blurred fills outside the hole and a 2-wide line on its
// edge. The glow breathes only while the application is in the foreground. It takes no input.
class SpotlightBorder final : public QWidget, protected ForegroundAnimationGate {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kBreathPeriod{1800};
    static constexpr double kGlowRoom = 100; // the glow may reach this far outside the hole

    explicit SpotlightBorder(QWidget *parent = nullptr);
    ~SpotlightBorder() override;

    void setHole(const QRectF &hole);
    QRectF hole() const { return m_hole; }
    // The breath value 0..1 the glow is painted with.
    double breath() const { return m_breath.value(); }
    bool isBreathing() const { return m_breath.isRepeating(); }
    using ForegroundAnimationGate::appIsForeground;

protected:
    QList<AnimationValue *> gatedControllers() override { return {&m_breath}; }
    void restartGatedAnimations() override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRectF m_hole;
    AnimationValue m_breath;
};

struct TourOverlayServices {
    TourProvider *tour = nullptr; // required; outlives the overlay
    // Replaces the current location.
    std::function<void(const QString &location)> go{};
    Clock *clock = nullptr; // default: the process clock
};

// The guided tour over the whole main layout: a dark backdrop with a clear hole at each anchor of
// the current stop, a breathing glow round each hole, and the stop's card. Before the card of a
// stop whose anchor may sit below the fold it waits (up to 60 × 100 ms) for the anchor, scrolls it
// into view and only then shows holes and card; an anchor that never comes gives a card without
// a hole. After every frame it checks that the anchors have not moved and follows them.
//
// Input: on an action-driven stop every press outside the card goes to whatever lies beneath, so
// the user can use the real anchor; on other stops the backdrop swallows it. With no tour the
// overlay and the layers that only carry it take no input at all.
class TourOverlay final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kScrollChecks = 60;
    static constexpr std::chrono::milliseconds kScrollCheckInterval{100};
    static constexpr std::chrono::milliseconds kScrollDuration{240};
    static constexpr double kScrollAlignment = 0.1;
    static constexpr double kHoleMargin = 2;
    static constexpr double kHoleRadius = 2;
    static constexpr double kLayoutTolerance = 0.5;

    explicit TourOverlay(TourOverlayServices services, QWidget *parent = nullptr);
    ~TourOverlay() override;

    // The backdrop: the whole overlay with a rounded hole per rect (even-odd), empty rects left out.
    static QPainterPath backdropPath(QSizeF size, const QList<QRectF> &holes);
    static QRgb backdropColor();
    // An anchor's box grown by the hole margin and clamped into the overlay.
    static QRectF padAndClamp(const QRectF &anchor, QSizeF size);
    // Same length, and every edge of every pair within the layout tolerance.
    static bool rectListsClose(const QList<QRectF> &a, const QList<QRectF> &b);
    // Stops 7, 15, 18, 20 and 24 open a new screen: their cards offer no Back.
    static bool isScreenBoundaryStop(int index);

    std::optional<int> shownStop() const { return m_shownStop; }
    std::optional<int> lastScrolledStop() const { return m_lastScrolledStop; }
    bool isWaitingForScroll() const { return m_waitingForScroll; }
    const QList<QRectF> &holeRects() const { return m_holeRects; }
    int buildCount() const { return m_buildCount; }
    bool layoutCheckArmed() const { return m_checkArmed; }
    // The card on screen: a tooltip card, the welcome card, or null.
    QWidget *card() const;
    QWidget *arrow() const;
    QList<SpotlightBorder *> borders() const;
    bool passesInputThrough() const { return testAttribute(Qt::WA_TransparentForMouseEvents); }

    // Compares the anchors with the holes drawn and rebuilds when one moved (run after frames).
    void checkAnchorLayout();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void clearShown();
    void buildCard(const TourStop &stop);
    void placeCard();
    void syncBorders();
    QList<QRectF> resolveAllAnchorRects(const TourStop &stop, QSizeF size) const;
    std::optional<QRectF> rectFor(QObject *element, QSizeF size) const;
    QWidget *anchorWidget(const TourStop &stop) const;
    void ensureLayoutCheck();
    void setPassThrough(bool passThrough);
    bool forwardBeneath(QEvent *event);
    QWidget *widgetBeneath(QPoint overlayPos);

    void startScrollTask(int stopIndex);
    void scrollCheck(int stopIndex, int checksDone);
    void scrollIntoView(QWidget *anchor, int stopIndex);
    void scrollAreaStep(const QList<QPointer<QAbstractScrollArea>> &areas, QPointer<QWidget> anchor, int stopIndex,
                        qsizetype i);
    void scrollDone(int stopIndex);
    void afterNextTurn(std::function<void()> work);

    TourOverlayServices m_services;
    Clock *m_clock;

    std::optional<int> m_lastScrolledStop;
    bool m_waitingForScroll = false;
    std::optional<int> m_shownStop;
    std::optional<QSizeF> m_overlaySize;
    QList<QRectF> m_holeRects;
    bool m_checkArmed = false;
    bool m_checkQueued = false;
    bool m_rebuildQueued = false;
    bool m_actionDriven = false;
    bool m_passThrough = true;
    int m_buildCount = 0;

    // What the card was built for: the stop, and whether it is the mini tour.
    std::optional<std::pair<int, bool>> m_cardKey;
    QPointer<TourWelcomeModal> m_welcome;
    QPointer<AnchoredTooltip> m_tooltip;
    QList<QPointer<SpotlightBorder>> m_borders;
    QPointer<QWidget> m_forwardTarget;
};

} // namespace kestrevan
