#pragma once

#include "data/models/callout_clash.h"

#include <QFuture>
#include <QWidget>

#include <optional>

namespace kestrevan {

// One overlapping callout in the "Times overlap" dialog: its time in amber in a 52-wide column,
// then its label on one line, cut with an ellipsis.
class CalloutClashRow : public QWidget {
    Q_OBJECT

public:
    static constexpr double kTimeColumn = 52;

    explicit CalloutClashRow(CalloutClash clash, QWidget *parent = nullptr);

    const CalloutClash &clash() const { return m_clash; }
    QString timeText() const;
    // The label as it fits the row now.
    QString visibleLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CalloutClash m_clash;
};

inline constexpr int kCalloutClashRowsShown = 6;

// The dialog's body for `count` clashes.
QString calloutClashMessage(qsizetype count);

// Lists the overlapping callouts and asks what to do: true keeps the overlap ("Keep overlap"),
// false goes back to change the time ("Change time"), none when dismissed otherwise. At most 6
// rows, then "and N more".
QFuture<std::optional<bool>> showCalloutClashDialog(QWidget *context, const QList<CalloutClash> &clashes);

} // namespace kestrevan
