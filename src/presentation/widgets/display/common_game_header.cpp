/*
 * Builds a header with a back arrow and title in one row and a subtitle below. The arrow is a
 * private pressable widget that runs the callback given to the constructor. Titles take their text
 * style from functions rather than fixed values, and the gaps go through one ZoomedSpacing object
 * instead of the layouts' own spacing, which is set to 0.
 */
#include "presentation/widgets/display/common_game_header.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/display_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/pressable_widget.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/display_text.h"
#include "presentation/widgets/display/zoomed_spacing.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace kestrevan {

namespace {

// The back arrow: a plain icon that reacts to a click or Enter/Space.
class BackArrow final : public PressableWidget {
public:
    BackArrow(std::function<void()> onBack, QWidget *parent)
        : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_onBack(std::move(onBack))
    {
        setObjectName(QStringLiteral("common-game-header-back"));
        // Reached with the Tab key only; a click activates the arrow without taking the focus.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(QStringLiteral("Back"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // sizeHint() depends on the zoom, and layouts keep the old hint until they are told to ask
        // again.
        connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] { updateGeometry(); });
    }

    QSize sizeHint() const override
    {
        // Rounded to the nearest pixel: a size of 25 at zoom 1.5 is 37.5, so 38. The same value
        // serves both sides and keeps the arrow square.
        const int side = static_cast<int>(std::round(CommonGameHeader::kArrowSize * UiScale::instance().zoom()));
        return {side, side};
    }

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override
    {
        SvgIcon::paint(painter, rect, CommonGameHeader::kBackArrowPath, gameHeaderBackStyle().arrow);
    }
    void onActivated() override
    {
        // The callback may be empty, and calling an empty std::function throws.
        if (m_onBack)
            m_onBack();
    }

private:
    std::function<void()> m_onBack;
};

} // namespace

CommonGameHeader::CommonGameHeader(const QString &title, const QString &subtitle, std::function<void()> onBack,
                                   QWidget *parent)
    : QWidget(parent), m_back(new BackArrow(std::move(onBack), this)),
      m_title(new DisplayText(title, [] { return AppTextStyles::sessionHeading(); }, Qt::AlignLeft, 1, this)),
      m_subtitle(new DisplayText(subtitle, [] { return AppTextStyles::sessionHeadingSubTitle(); }, Qt::AlignLeft, 0, this))
{
    auto *gaps = new ZoomedSpacing(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Created without a parent; addLayout() below hands it to the column, which then owns it.
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(m_back, 0, Qt::AlignVCenter);
    gaps->add(row, 12, ZoomedSpacing::Unit::Width);
    // Together with the stretch of 1, this gives the title all the width the arrow and gap leave,
    // which keeps the arrow at the left edge.
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(m_title, 1, Qt::AlignVCenter);
    column->addLayout(row);
    gaps->add(column, 4, ZoomedSpacing::Unit::Height);
    column->addWidget(m_subtitle);
    gaps->add(column, 4, ZoomedSpacing::Unit::Height);
    // Given more height than it needs, the header stays at the top.
    column->addStretch();
}

} // namespace kestrevan
