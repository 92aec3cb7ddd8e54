#include "presentation/widgets/coach_callouts/callout_icon.h"

#include "presentation/widgets/custom/svg_icon.h"

#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kestrevan {

namespace {

const QHash<int, QString> &calloutGlyphTable()
{
    using namespace callout_icons;
    static const QHash<int, QString> table = [] {
        const std::pair<int, const char *> glyphs[] = {
            {add, "add"},
            {remove, "remove"},
            {check, "check"},
            {close, "close"},
            {search, "search"},
            {accessTime, "access-time"},
            {infoOutline, "info-outline"},
            {arrowDropDown, "arrow-drop-down"},
            {volumeUpOutlined, "volume-up-outlined"},
            {recordVoiceOverOutlined, "record-voice-over-outlined"},
            {alarmAddOutlined, "alarm-add-outlined"},
            {ruleOutlined, "rule-outlined"},
            {warningAmber, "warning-amber"},
        };
        QHash<int, QString> paths;
        for (const auto &[codePoint, name] : glyphs)
            paths.insert(codePoint, QStringLiteral(":/assets/icons/callouts/%1.svg").arg(QLatin1String(name)));
        return paths;
    }();
    return table;
}

// The font's code points of the icons the project's own set has.
const QHash<int, QString> &calloutFallbackTable()
{
    static const QHash<int, QString> table = [] {
        const std::pair<int, const char *> icons[] = {
            {0xe5cc, "chevron-right"}, {0xe5c4, "arrow-back"}, {0xe5d8, "arrow-up"},
            {0xe5db, "arrow-down"},    {0xe86c, "check-circle"}, {0xe001, "error-outline"},
            {0xe2c8, "folder-open"},   {0xe2c9, "folder-off"},   {0xe899, "lock-outline"},
            {0xe7fd, "person"},        {0xe5d5, "refresh"},      {0xe8b8, "Settings"},
            {0xe627, "sync"},
        };
        QHash<int, QString> paths;
        for (const auto &[codePoint, name] : icons)
            paths.insert(codePoint, QStringLiteral(":/assets/icons/%1.svg").arg(QLatin1String(name)));
        return paths;
    }();
    return table;
}

} // namespace

CalloutIcon::CalloutIcon(int icon, double size, QRgb color, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_color(color)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString CalloutIcon::glyphPath(int icon)
{
    return calloutGlyphTable().value(icon);
}

QString CalloutIcon::fallbackPath(int icon)
{
    return calloutFallbackTable().value(icon);
}

QString CalloutIcon::sourceFor(int icon)
{
    const QString glyph = glyphPath(icon);
    return glyph.isEmpty() ? fallbackPath(icon) : glyph;
}

bool CalloutIcon::paint(QPainter &painter, const QRectF &box, int icon, QRgb color)
{
    const QString source = sourceFor(icon);
    return !source.isEmpty() && SvgIcon::paint(painter, box, source, color);
}

void CalloutIcon::setColor(QRgb color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QSize CalloutIcon::sizeHint() const
{
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void CalloutIcon::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min({m_size, double(width()), double(height())});
    QRectF box(0, 0, side, side);
    box.moveCenter(QRectF(rect()).center());
    paint(painter, box, m_icon, m_color);
}

} // namespace kestrevan
