/*
 * Builds a plain window which says that another copy is already running and offers a way to quit.
 * It uses Qt's stock widgets and a small palette of fixed colours. The outer widget sets the
 * palette, locale and size, and the inner screen lays out the icon, the texts and the quit row.
 * The quit button only calls the action it was given, while a separate function ends the process
 * at once.
 */
#include "presentation/screens/error/storage_locked_screen.h"

#include "core/theme/color_tokens.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <cstdio>
#include <unistd.h>

namespace kestrevan {

namespace {

// Plain text is forced because QLabel otherwise guesses the format: a lock name containing
// something like <b> would be read as markup instead of being shown as it is.
QLabel *textLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

StorageLockedScreen::StorageLockedScreen(const QString &lockName, QWidget *parent) : QWidget(parent)
{
    auto *outer = new QHBoxLayout(this);
    m_content = new QWidget(this);
    m_content->setMaximumWidth(kMaxContentWidth);
    m_content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    outer->addStretch();
    // Takes the spare width up to its maximum; beyond that the stretches on both sides share the
    // rest, which keeps the column centred.
    outer->addWidget(m_content, 1);
    outer->addStretch();

    auto *column = new QVBoxLayout(m_content);
    column->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    column->addStretch();

    auto *icon = new QLabel(m_content);
    icon->setObjectName(QStringLiteral("warningIcon"));
    // An amber warning triangle with its mark, drawn the same on every platform style.
    const qreal ratio = devicePixelRatioF();
    // Sized in physical pixels and then tagged with the ratio, so drawing stays in 48 by 48 units.
    // At ratio 2 the pixmap is 96 by 96 pixels and the icon stays sharp.
    QPixmap warning(QSize(48, 48) * ratio);
    warning.setDevicePixelRatio(ratio);
    warning.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is handed to the label.
        QPainter painter(&warning);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath triangle;
        triangle.moveTo(24, 4);
        triangle.lineTo(46, 43);
        triangle.lineTo(2, 43);
        triangle.closeSubpath();
        const QColor amber = QColor::fromRgba(tokens::plain::warning);
        // The outline is 3 wide and reaches 1.5 past the corners, so the base spans 0.5 to 47.5
        // and still fits the 48 wide pixmap. The round joins soften the corners.
        painter.setPen(QPen(amber, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(amber);
        painter.drawPath(triangle);
        // Drawn in the window colour, so the mark looks cut out of the triangle. The round cap
        // turns the single point into a dot 4 across, from 35 to 39, below a stroke that ends at
        // 32.
        painter.setPen(QPen(QColor::fromRgba(tokens::plain::window), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(24, 17), QPointF(24, 30));
        painter.drawPoint(QPointF(24, 37));
    }
    icon->setPixmap(warning);
    icon->setFixedSize(48, 48);
    column->addWidget(icon);
    column->addSpacing(16);

    auto *title = textLabel(QStringLiteral("Kestrevan is already running"), m_content);
    title->setObjectName(QStringLiteral("title"));
    QFont headline = title->font();
    // Scaled from the inherited font, so the title follows the system's size: 10 points become 15.
    headline.setPointSizeF(headline.pointSizeF() * 1.5);
    title->setFont(headline);
    column->addWidget(title);
    column->addSpacing(12);

    column->addWidget(textLabel(QStringLiteral("Another copy of Kestrevan is open on this computer and is using the "
                                               "local database. Two copies can't run at the same time."),
                                m_content));
    column->addSpacing(16);
    auto *tryHeading = textLabel(QStringLiteral("What to try:"), m_content);
    QFont bold = tryHeading->font();
    bold.setBold(true);
    tryHeading->setFont(bold);
    column->addWidget(tryHeading);
    column->addSpacing(4);
    column->addWidget(textLabel(
        QStringLiteral("1. Look for an existing Kestrevan window (check every workspace)."), m_content));
    column->addWidget(textLabel(QStringLiteral("2. Quit it via its window's close button, or Ctrl+Q."), m_content));
    column->addWidget(textLabel(QStringLiteral("3. Then try opening Kestrevan again."), m_content));
    column->addSpacing(24);

    auto *row = new QHBoxLayout;
    m_quit = new QPushButton(style()->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Quit"), m_content);
    m_quit->setObjectName(QStringLiteral("quit"));
    m_quit->setFlat(true);
    m_quit->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid palette(mid); border-radius: 4px; padding: 6px 14px; }"));
    // Without an action a click does nothing.
    connect(m_quit, &QPushButton::clicked, this, [this] {
        if (m_quitAction)
            m_quitAction();
    });
    row->addWidget(m_quit);
    row->addSpacing(12);
    m_note = textLabel(QStringLiteral("(box: ") + lockName + QLatin1Char(')'), m_content);
    // Undoes the wrapping set by the helper, to keep the note on one line beside the button.
    m_note->setWordWrap(false);
    QFont small = m_note->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_note->setFont(small);
    // A disabled label takes its text colour from the Disabled group, which the window's palette
    // sets below.
    m_note->setEnabled(false); // dimmed
    row->addWidget(m_note);
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
}

// _exit skips destructors and exit handlers and does not flush the C streams, so both are flushed
// first or buffered output would be lost. Nothing after the call runs.
void StorageLockedScreen::exitNow()
{
    // At once: no close sequence, no coach stop, no analytics.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(0);
}

// Sets only the roles listed here. Mid is among them because the quit button's style sheet draws
// its border with palette(mid).
QPalette KestrevanStorageLockedApp::standardDarkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor::fromRgba(tokens::plain::window));
    palette.setColor(QPalette::WindowText, QColor::fromRgba(tokens::plain::text));
    palette.setColor(QPalette::Base, QColor::fromRgba(tokens::plain::field));
    palette.setColor(QPalette::Text, QColor::fromRgba(tokens::plain::text));
    palette.setColor(QPalette::Button, QColor::fromRgba(tokens::plain::window));
    palette.setColor(QPalette::ButtonText, QColor::fromRgba(tokens::plain::text));
    palette.setColor(QPalette::Mid, QColor::fromRgba(tokens::plain::mid));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(tokens::plain::textDisabled));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor::fromRgba(tokens::plain::textDisabled));
    return palette;
}

KestrevanStorageLockedApp::KestrevanStorageLockedApp(const QString &lockName, QWidget *parent)
    : QWidget(parent), m_screen(new StorageLockedScreen(lockName, this))
{
    setWindowTitle(QStringLiteral("Kestrevan"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // The screen already exists as a child at this point; Qt passes the palette and the locale on
    // to children that have not set their own.
    setPalette(standardDarkPalette());
    setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(m_screen);
    resize(720, 520);
}

} // namespace kestrevan
