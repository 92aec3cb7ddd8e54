#pragma once

#include "data/models/role_insights/role_insights_enums.h"

#include <QPainterPath>
#include <QWidget>

namespace kestrevan {

class DisplayText;
class PerfMeter;

// The locked view's padlock: shackle, body and keyhole as one stroked path on a 48-unit grid.
class RoleInsightsLockPainter {
public:
    // The path for a canvas of `size`; the stroke is 2 units wide.
    static QPainterPath path(QSizeF size);
    static double strokeWidth(QSizeF size) { return 2 * size.width() / 48; }
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const RoleInsightsLockPainter &) const { return false; }
};

// What a locked role shows in place of its insights: a padlock, a title, how many qualifying
// games the window holds against the games that unlock the role, and a meter of that progress.
class RoleInsightsLocked : public QWidget {
    Q_OBJECT

public:
    static constexpr double kLockSize = 48;
    static constexpr double kBodyMaxWidth = 420;
    static constexpr double kMeterWidth = 260;
    static constexpr double kMeterHeight = 4;
    static constexpr double kPadding = 24;
    static constexpr double kInnerMinHeight = 552;
    static constexpr double kMinHeight = 600;

    RoleInsightsLocked(RiRole role, int games, int minGames, int window, QWidget *parent = nullptr);

    RiRole role() const { return m_role; }
    int games() const { return m_games; }
    int minGames() const { return m_minGames; }
    int window() const { return m_window; }
    DisplayText *titleText() const { return m_title; }
    DisplayText *bodyText() const { return m_body; }
    PerfMeter *meter() const { return m_meter; }

    static QString countSentence(RiRole role, int games, int minGames, int window);
    static QString remainder(int games, int minGames);
    static QString title(RiRole role);
    static QString body(RiRole role, int games, int minGames, int window);
    // games / minGames; 0 when minGames ≤ 0 (the meter clamps it to 0 … 1).
    static double progress(int games, int minGames);

private:
    RiRole m_role;
    int m_games;
    int m_minGames;
    int m_window;
    DisplayText *m_title;
    DisplayText *m_body;
    PerfMeter *m_meter;
};

} // namespace kestrevan
