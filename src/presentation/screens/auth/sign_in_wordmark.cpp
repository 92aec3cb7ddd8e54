/*
 * Draws a mark and a name logo side by side, in one colour, as a fixed-size widget. The size hint
 * and the painting compute the same boxes from the zoomed lengths, so a change to one must be
 * matched in the other or the name is cut off.
 */
#include "presentation/screens/auth/sign_in_wordmark.h"

#include "core/theme/onboarding_styles.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/kestrevan_mark.h"

#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

namespace kestrevan {

namespace {

// The name logo's width over its height, from its view box.
double nameAspect()
{
    static const double aspect = [] {
        QSvgRenderer renderer(SignInWordmark::kNameLogo);
        const QSizeF box = renderer.viewBoxF().size();
        // A view box without height would divide by zero, so 9.6 stands in; a name 14 high is then
        // 134.4 wide.
        return box.height() > 0 ? box.width() / box.height() : 9.6;
    }();
    return aspect;
}

} // namespace

SignInWordmark::SignInWordmark(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sign-in-wordmark"));
    setAccessibleName(QStringLiteral("Kestrevan"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The fixed size policy follows the hint, so a zoom change must announce a new hint as well as
    // repaint.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

QSize SignInWordmark::sizeHint() const
{
    const QSizeF mark = KestrevanMark::boxFor(zoomed(kMarkSize));
    const double nameHeight = zoomed(kNameHeight);
    // Rounded up, so that a fractional width never clips the name's right edge.
    return {qCeil(mark.width() + zoomed(kGap) + nameHeight * nameAspect()), qCeil(qMax(mark.height(), nameHeight))};
}

void SignInWordmark::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF mark = KestrevanMark::boxFor(zoomed(kMarkSize));
    KestrevanMark::paint(painter, QRectF(QPointF(0, (height() - mark.height()) / 2), mark),
                         signInWordmarkStyle().color, false);
    const double nameHeight = zoomed(kNameHeight);
    const QRectF name(mark.width() + zoomed(kGap), (height() - nameHeight) / 2, nameHeight * nameAspect(), nameHeight);
    SvgIcon::paint(painter, name, kNameLogo, signInWordmarkStyle().color);
}

} // namespace kestrevan
