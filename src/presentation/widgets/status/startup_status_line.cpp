/*
 * Shows one line of startup status, cleaned up for reading. setStatus() keeps the raw text,
 * derives the display text through plain() and hides the widget when nothing is left. Size and
 * painting then work from the derived text, which is shortened to the width at paint time.
 */
#include "presentation/widgets/status/startup_status_line.h"

#include "core/theme/ds_type.h"
#include "core/theme/status_styles.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace kestrevan {

namespace {

const QString kEllipsis = QStringLiteral("…");

TextStyle lineStyle()
{
    return DsType::small().withColor(startupStatusLineStyle().text);
}

} // namespace

// For example, "[Boot] [db] opening store ..." loses both tags, then the dots with the space
// before them, and returns as "Opening store…".
QString StartupStatusLine::plain(const QString &raw)
{
    static const QRegularExpression leadingTags(QStringLiteral("^(?:\\s*\\[[^\\]\\n]*\\]\\s*)+"));
    // Needs at least two dots or the single ellipsis character, so the full stop in "Done." stays.
    static const QRegularExpression trailingEllipsis(QStringLiteral("(?:\\s*(?:\\.{2,}|…))+\\s*$"));

    QString text = raw.trimmed();
    text.remove(leadingTags);
    text = text.trimmed();
    const QRegularExpressionMatch ending = trailingEllipsis.match(text);
    const bool hadEllipsis = ending.hasMatch();
    if (hadEllipsis) {
        text.truncate(ending.capturedStart());
        // Trim the right end only.
        qsizetype end = text.size();
        while (end > 0 && text.at(end - 1).isSpace())
            --end;
        text.truncate(end);
    }
    // A status of only tags or dots ends up empty here; the check must come before the first
    // character is read.
    if (text.isEmpty())
        return {};
    text[0] = text.at(0).toUpper();
    if (hadEllipsis)
        text += kEllipsis;
    return text;
}

StartupStatusLine::StartupStatusLine(const QString &status, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("startup-status-line"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
    setStatus(status);
}

void StartupStatusLine::setStatus(const QString &status)
{
    m_status = status;
    m_text = plain(status);
    // No text, no space: a hidden widget takes none in a layout.
    if (m_text.isEmpty()) {
        // Records that the hiding was done here, so a new text does not reveal a line that other
        // code hid while it had text.
        m_hiddenWhileEmpty = true;
        hide();
    } else if (m_hiddenWhileEmpty) {
        m_hiddenWhileEmpty = false;
        // Without a parent, show() would open the line as a window of its own.
        if (parentWidget())
            show();
    }
    setAccessibleName(m_text);
    updateGeometry();
    update();
}

QSize StartupStatusLine::sizeHint() const
{
    if (m_text.isEmpty())
        return {0, 0};
    const QSizeF size = TextPainter::size(lineStyle(), m_text);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

QSize StartupStatusLine::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the line below its text width; paintEvent() then elides the
    // end.
    return {0, sizeHint().height()};
}

void StartupStatusLine::paintEvent(QPaintEvent *)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const TextStyle style = lineStyle();
    const QString shown = QFontMetricsF(style.font()).elidedText(m_text, Qt::ElideRight, width());
    TextPainter::draw(painter, rect(), Qt::AlignCenter, shown, style);
}

} // namespace kestrevan
