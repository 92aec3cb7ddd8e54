#include "presentation/widgets/common/arranged.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>

using namespace kestrevan;

namespace {

// A child with a size hint the test changes; with an area it wraps, its height following its width.
class Block final : public QWidget {
public:
    Block(QSize hint, int area, QWidget *parent) : QWidget(parent), m_hint(hint), m_area(area) {}

    void setHint(QSize hint)
    {
        m_hint = hint;
        updateGeometry();
    }
    QSize sizeHint() const override { return m_hint; }
    bool hasHeightForWidth() const override { return m_area > 0; }
    int heightForWidth(int width) const override { return m_area / std::max(1, width); }

private:
    QSize m_hint;
    int m_area;
};

// Two blocks stacked at the full width: a wrapping one over a fixed one.
class Column final : public Arranged<QWidget> {
public:
    Column() : top(new Block({50, 10}, 2000, this)), bottom(new Block({80, 20}, 0, this)) {}

    Block *top;
    Block *bottom;

protected:
    int preferredWidth() const override
    {
        return std::max(top->sizeHint().width(), bottom->sizeHint().width());
    }
    int arrange(int width, bool apply) const override
    {
        const int first = preferredHeight(top, width);
        const int second = preferredHeight(bottom, width);
        if (apply) {
            top->setGeometry(0, 0, width, first);
            bottom->setGeometry(0, first, width, second);
        }
        return first + second;
    }
};

} // namespace

TEST(ArrangedTest, AnswersFromItsArrangementAndPlacesItsChildrenOnResizeAndOnANewHint)
{
    Column column;
    EXPECT_TRUE(column.hasHeightForWidth());
    // The wrapping block takes 2000 / width; the fixed one its hint.
    EXPECT_EQ(column.heightForWidth(100), 20 + 20);
    EXPECT_EQ(column.heightForWidth(200), 10 + 20);
    EXPECT_EQ(column.sizeHint(), QSize(80, 2000 / 80 + 20));
    EXPECT_EQ(column.minimumSizeHint(), QSize(0, 0));

    column.resize(100, 40);
    column.show();
    EXPECT_EQ(column.top->geometry(), QRect(0, 0, 100, 20));
    EXPECT_EQ(column.bottom->geometry(), QRect(0, 20, 100, 20));

    column.resize(200, 30);
    EXPECT_EQ(column.bottom->geometry(), QRect(0, 10, 200, 20));

    // A child's new hint comes back as a layout request: the column places its children again.
    column.bottom->setHint({300, 35});
    QCoreApplication::sendPostedEvents(&column, QEvent::LayoutRequest);
    EXPECT_EQ(column.bottom->geometry(), QRect(0, 10, 200, 35));
    EXPECT_EQ(column.sizeHint(), QSize(300, 2000 / 300 + 35));
}
