#include "presentation/screens/auth/sign_in_wordmark.h"

#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/svg_icon.h"
#include "presentation/widgets/display/kestrevan_mark.h"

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
        return box.height() > 0 ? box.width() / box.height() : 9.6;
    }();
    return aspect;
}

} // namespace

SignInWordmark::SignInWordmark(QWidget *parent)
    : QWidget(parent), m_mark(new KestrevanMark(kMarkSize, kColor, false, this)),
      m_name(new SvgIconView(kNameLogo, kColor, this))
{
    setObjectName(QStringLiteral("sign-in-wordmark"));
    setAccessibleName(QStringLiteral("Kestrevan"));
    // The pair is one element: its parts are not announced on their own.
    m_mark->setAccessibleName(QString());
    m_name->setAccessibleName(QString());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        place();
    });
}

QSize SignInWordmark::sizeHint() const
{
    const QSize mark = m_mark->sizeHint();
    const double nameHeight = zoomed(kNameHeight);
    const int width = mark.width() + zoomedPx(kGap) + qCeil(nameHeight * nameAspect());
    return {width, qMax(mark.height(), qCeil(nameHeight))};
}

void SignInWordmark::resizeEvent(QResizeEvent *)
{
    place();
}

void SignInWordmark::place()
{
    const QSize mark = m_mark->sizeHint();
    m_mark->setGeometry(0, (height() - mark.height()) / 2, mark.width(), mark.height());
    const double nameHeight = zoomed(kNameHeight);
    const QSize name(qCeil(nameHeight * nameAspect()), qCeil(nameHeight));
    m_name->setGeometry(mark.width() + zoomedPx(kGap), (height() - name.height()) / 2, name.width(), name.height());
}

} // namespace kestrevan
