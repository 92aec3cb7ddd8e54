#pragma once

#include "data/models/role_insights/role_insights_data.h"
#include "presentation/screens/settings/widget/settings_accessibility.h"
#include "presentation/widgets/custom/pressable_tap.h"

#include <functional>

namespace kestrevan {

class DisplayText;
class HeroPortrait;
class PerfTag;

// One of the player's most-played heroes in the explorer's quick pick: the portrait, a "Most
// played" tag, the hero's name and its games and wins. Selected, it takes the accent border and
// fill; a tap picks the hero.
class RiHeroCard : public PressableTap, public SettingsButtonNode {
    Q_OBJECT

public:
    static constexpr double kPortraitHeight = 74;
    static constexpr double kPortraitAspect = 71.0 / 94.0;
    static constexpr double kPortraitIcon = 18;
    static constexpr double kPadding = 8;
    static constexpr double kColumnGap = 10;
    static constexpr double kTagGap = 4;

    RiHeroCard(const RiHeroTally &tally, bool selected, std::function<void(int heroId)> onPick,
               QWidget *parent = nullptr);

    int heroId() const { return m_tally.heroId; }
    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    QString heroName() const;
    QString gamesText() const;
    QString winsText() const;
    HeroPortrait *portrait() const { return m_portrait; }
    // The border and fill painted for `states`; no fill unless selected.
    QRgb borderColor(WidgetStates states) const;
    std::optional<QRgb> fillColor() const;

    bool nodeEnabled() const override { return true; }
    std::optional<bool> nodeSelected() const override { return m_selected; }
    QString nodeLabel() const override { return heroName(); }

private:
    PressableTapOptions optionsFor(bool selected);

    RiHeroTally m_tally;
    bool m_selected;
    std::function<void(int)> m_onPick;
    HeroPortrait *m_portrait;
    DisplayText *m_name;
    PerfTag *m_games;
    PerfTag *m_wins;
};

} // namespace kestrevan
