#include "presentation/widgets/common/wrap_layout.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <vector>

using namespace kestrevan;

namespace {

struct WrapRunRow {
    Qt::Alignment alignment;
    int width;
    std::vector<int> lefts;
};

TEST(WrapLayoutTest, RunsSitAtTheirAlignment)
{
    // Four 50-px items 10 apart: three on the first run and one on the second at width 180.
    const WrapRunRow rows[] = {
        {Qt::AlignLeft, 200, {0, 60, 120, 0}},
        {Qt::AlignRight, 200, {30, 90, 150, 150}},
        {Qt::AlignHCenter, 200, {15, 75, 135, 75}},
        {Qt::AlignRight, 180, {10, 70, 130, 130}},
    };
    for (const WrapRunRow &row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.alignment) << " at " << row.width);
        QWidget host;
        auto *layout = new WrapLayout(10, 4, &host);
        layout->setRunAlignment(row.alignment);
        std::vector<QWidget *> items;
        for (int i = 0; i < 4; ++i) {
            auto *item = new QWidget;
            item->setFixedSize(50, 20);
            layout->addWidget(item);
            items.push_back(item);
        }
        layout->setGeometry(QRect(0, 0, row.width, 100));
        std::vector<int> lefts;
        for (QWidget *item : items)
            lefts.push_back(item->x());
        EXPECT_EQ(lefts, row.lefts);
        EXPECT_EQ(items[3]->y(), 24);
    }
}

} // namespace
