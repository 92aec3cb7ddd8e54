#pragma once

#include "data/models/lessons/lesson_review_model.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/motion_aids/hover_intent.h"

#include <QPixmap>
#include <QVariantMap>

#include <functional>

namespace kestrevan {

class CustomButton;
class DisplayText;

namespace pga_lesson {

class LessonTag;
class MapPanel;

// The route drawing and the first two moments of a lesson, over the map picture.
class CinematicOverlay final : public QWidget {
    Q_OBJECT

public:
    explicit CinematicOverlay(const QList<LessonMoment> &moments, QWidget *parent = nullptr);

    QList<LessonTag *> momentTags() const { return m_tags; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<LessonTag *> m_tags;
    QPixmap m_route; // drawn once per size
};

// The lesson-ready banner: the laning window, the lesson count and "See review"; the whole panel
// opens the lesson viewer.
class CinematicBanner final : public PressableWidget, public HoverIntent {
    Q_OBJECT

public:
    using Open = std::function<void(const QString &location, const QVariantMap &extra)>;

    static inline const QString kNewTag = QStringLiteral("NEW · REPLAY");
    static inline const QString kHeadline = QStringLiteral("See your laning the way the coach saw it.");
    static inline const QString kSeeReview = QStringLiteral("See review");
    static constexpr double kContentMaxWidth = 620;
    static constexpr double kBodyMaxWidth = 480;

    CinematicBanner(LessonReviewModel review, QString matchId, Open open, QWidget *parent = nullptr);

    const LessonReviewModel &review() const { return m_review; }
    // Pushes the lesson viewer's route for the match with the review's page URL.
    void open();

    // The window's minutes: the start rounded down, the end to the nearest minute.
    static qint64 startMinute(const LessonReviewModel &review);
    static qint64 endMinute(const LessonReviewModel &review);

    MapPanel *panel() const { return m_panel; }
    LessonTag *windowTag() const { return m_windowTag; }
    DisplayText *body() const { return m_body; }
    DisplayText *count() const { return m_count; }
    DisplayText *countNoun() const { return m_noun; }
    CustomButton *button() const { return m_button; }
    CinematicOverlay *overlay() const { return m_overlay; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void hoverApplied() override;

private:
    LessonReviewModel m_review;
    QString m_matchId;
    Open m_open;
    MapPanel *m_panel;
    CinematicOverlay *m_overlay;
    LessonTag *m_windowTag;
    DisplayText *m_body;
    DisplayText *m_count;
    DisplayText *m_noun;
    CustomButton *m_button;
};

} // namespace pga_lesson
} // namespace kestrevan
