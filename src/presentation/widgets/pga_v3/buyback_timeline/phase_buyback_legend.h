#pragma once

#include "data/models/pga_detailed/buyback_readiness.h"

#include <QList>
#include <QWidget>

namespace kestrevan {

class PhaseBuybackLegendEntry;

// The counts of each kind of death, in a row that wraps and sits at the right end: "Buyback
// ready" and "No buyback" always, then the used count.
class PhaseBuybackLegend : public QWidget {
    Q_OBJECT

public:
    static constexpr double kEntryGap = 16;
    static constexpr double kLineGap = 4;

    struct Counts {
        int ready = 0;
        int exposed = 0;
        int used = 0;
    };

    explicit PhaseBuybackLegend(const QList<DeathLog> &deaths, QWidget *parent = nullptr);

    Counts counts() const { return m_counts; }
    static Counts countsFor(const QList<DeathLog> &deaths);
    // The entries' texts left to right, e.g. {"Buyback ready", "2"}.
    QList<QStringList> entryTexts() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QRect> entryRects(int width) const;

    Counts m_counts;
    QList<PhaseBuybackLegendEntry *> m_entries;
};

} // namespace kestrevan
