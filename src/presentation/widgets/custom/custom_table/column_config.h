#pragma once

#include <QList>
#include <QMargins>
#include <QString>

#include <functional>

class QWidget;

namespace kestrevan {

// One column of a table.
struct ColumnConfig {
    // Header text, shown upper-cased.
    QString label;
    // The column's share of the row width, for the header cell and every row cell alike.
    int flex = 1;
    // The header label's alignment; row cells place themselves.
    Qt::Alignment alignment = Qt::AlignLeft;
    // Room around the header label only, in logical pixels at zoom 1.
    QMargins padding{};

    friend bool operator==(const ColumnConfig &, const ColumnConfig &) = default;
};

// Makes one row's cell views, in column order; a table calls it when the row is laid out.
using TableRowBuilder = std::function<QList<QWidget *>()>;

} // namespace kestrevan
