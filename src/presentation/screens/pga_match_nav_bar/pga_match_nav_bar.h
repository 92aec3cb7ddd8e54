#pragma once

#include "core/theme/cut_shape_border.h"
#include "core/theme/pga_match_nav_style.h"
#include "data/models/game_analysis/game_analysis_match_model.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/motion/select_sweep_direction.h"
#include "presentation/widgets/motion_aids/hover_intent.h"

#include <QHash>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

namespace kestrevan {

class GameAnalysisProvider;
class SelectSweepFill;
class TourAnchorKey;
class TourProvider;

struct PgaTabChipOptions {
    QString label{};
    bool selected = false;
    std::function<void()> onTap{};
    bool isNew = false;
    EdgeDirection direction = EdgeDirection::Left;
};

// One tab of the match bar: a 32-px cut-corner chip whose selection fill sweeps in from
// `direction`; it glows while selected, lifts on hover only while not selected, and stands out
// in blue while new.
class PgaTabChip final : public PressableWidget {
    Q_OBJECT

public:
    explicit PgaTabChip(PgaTabChipOptions options, QWidget *parent = nullptr);
    ~PgaTabChip() override;

    void setOptions(PgaTabChipOptions options);
    const PgaTabChipOptions &options() const { return m_options; }
    const SelectSweepFill &fill() const { return *m_fill; }

    QRgb backgroundColor() const;
    QRgb labelColor() const;
    QRgb outlineColor() const;
    bool isGlowing() const { return m_options.selected; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void statesChanged(WidgetStates states) override;

private:
    void refreshSurface();

    PgaTabChipOptions m_options;
    SelectSweepFill *m_fill;
    mutable CutPathCache m_paths;
};

// "Prev match" / "Next match": enabled only with a match to open, then hot under the pointer.
class PgaMatchNavBarButton final : public QWidget, public HoverIntent {
    Q_OBJECT

public:
    PgaMatchNavBarButton(const QString &label, bool iconFirst, std::function<void(const GameAnalysisMatchModel &)> onTap,
                         QWidget *parent = nullptr);

    void setMatch(std::optional<GameAnalysisMatchModel> match);
    const std::optional<GameAnalysisMatchModel> &match() const { return m_match; }
    bool isActive() const { return m_match.has_value(); }
    bool isHot() const { return isActive() && hovered(); }
    double opacity() const { return isActive() ? 1.0 : PgaMatchNavStyle::kDisabledOpacity; }
    QRgb contentColor() const { return isHot() ? PgaMatchNavStyle::kHot : PgaMatchNavStyle::kIdle; }
    QRgb outlineColor() const { return isHot() ? PgaMatchNavStyle::kIdle : PgaMatchNavStyle::kIdleOutline; }
    QString displayLabel() const { return m_label.toUpper(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_label;
    bool m_iconFirst;
    std::function<void(const GameAnalysisMatchModel &)> m_onTap;
    std::optional<GameAnalysisMatchModel> m_match;
    mutable CutPathCache m_paths;
};

struct PgaMatchNavBarServices {
    // Its matches give Prev and Next; none disables both.
    GameAnalysisProvider *history = nullptr;
    // Where the tab chips register as the tour's anchors; none registers nothing.
    TourProvider *tour = nullptr;
    std::function<void(const QString &location)> go{};
};

// The bar over the analysis: Prev match, the Debrief and Scorecard chips, Next match, and a
// hairline under it once the body is scrolled. Prev and Next follow the history's own order.
class PgaMatchNavBar final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kVisitedLimit = 500;

    // `scroll` is the body's vertical scroll bar.
    PgaMatchNavBar(PgaMatchNavBarServices services, QScrollBar *scroll, const QString &matchId, int selectedIndex,
                   std::function<void(int index)> onTab, QHash<int, const TourAnchorKey *> anchors,
                   QWidget *parent = nullptr);
    ~PgaMatchNavBar() override;

    // The screen's rebuild: a new scroll bar, match or tab.
    void setState(QScrollBar *scroll, const QString &matchId, int selectedIndex);

    QString matchId() const { return m_matchId; }
    int selectedIndex() const { return m_selectedIndex; }
    std::optional<int> previousIndex() const { return m_previousIndex; }
    bool isScrolled() const { return m_scrolled; }
    QRgb hairlineColor() const { return m_scrolled ? PgaMatchNavStyle::kHairline : 0x00000000; }
    PgaMatchNavBarButton *prevButton() const { return m_prev; }
    PgaMatchNavBarButton *nextButton() const { return m_next; }
    PgaTabChip *debriefChip() const { return m_debrief; }
    PgaTabChip *scorecardChip() const { return m_scorecard; }

    // Goes to the match's analysis; only a match id made of digits is followed.
    void _openMatch(const GameAnalysisMatchModel &match);
    bool _isScrolled() const;

    // The matches whose Scorecard was shown in this run.
    static QSet<QString> &_scorecardVisited();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void _onScroll();
    void rebuild();

    PgaMatchNavBarServices m_services;
    QPointer<QScrollBar> m_scroll;
    QMetaObject::Connection m_scrollConnection;
    QString m_matchId;
    int m_selectedIndex;
    std::function<void(int)> m_onTab;
    std::optional<int> m_previousIndex;
    bool m_scrolled = false;
    PgaMatchNavBarButton *m_prev;
    PgaTabChip *m_debrief;
    PgaTabChip *m_scorecard;
    PgaMatchNavBarButton *m_next;
};

} // namespace kestrevan
