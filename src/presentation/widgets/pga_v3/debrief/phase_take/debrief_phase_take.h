#pragma once

#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/pga_v3/adapter/pga_v3_data_adapter.h"

#include <QWidget>

namespace kestrevan {

class DebriefPhaseLeft;
class DebriefPhaseProof;
struct PGADetailsModel;

// One phase take of the Debrief: the coach's verdict and insights beside the proof card, on the
// dark block shared with the other takes. Wide (more than 1000 px inside the block) the two sit in
// a row, a mirrored take with the card first; narrow they stack.
class DebriefPhaseTake final : public Arranged<QWidget> {
    Q_OBJECT

public:
    static constexpr double kWideAbove = 1000;
    static constexpr double kSideInset = 24;
    static constexpr double kOuterInset = 24;
    static constexpr double kInnerInset = 16;
    static constexpr double kDividerInset = 24;
    static constexpr double kCorner = 2;
    static constexpr double kRowGap = 40;
    static constexpr double kStackGap = 24;

    DebriefPhaseTake(int index, const PgaV3PhaseTake &take, bool mirrored, const PGADetailsModel &details, bool first,
                     bool last, QWidget *parent = nullptr);

    bool isFirst() const { return m_first; }
    bool isLast() const { return m_last; }
    bool isMirrored() const { return m_mirrored; }
    // Whether the take is laid out as a row at `width`.
    static bool isWideAt(int width);
    // Whether the proof card stands left of the text now.
    bool showsMirrored() const;

    DebriefPhaseLeft *left() const { return m_left; }
    DebriefPhaseProof *proof() const { return m_proof; }

protected:
    int preferredWidth() const override;
    int arrange(int width, bool apply) const override;
    void paintEvent(QPaintEvent *event) override;

private:
    int innerWidth(int width) const;

    bool m_mirrored;
    bool m_first;
    bool m_last;
    DebriefPhaseLeft *m_left;
    DebriefPhaseProof *m_proof;
};

} // namespace kestrevan
