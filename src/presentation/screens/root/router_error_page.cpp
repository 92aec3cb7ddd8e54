/*
 * Builds the page that stands in for a screen: a title, a message and a Home button, stacked in a
 * centred column of limited width. Two factories choose the texts, one from the router's error
 * state and one from a match that has no screen, and both hand the caller's home action on to the
 * button.
 */
#include "presentation/screens/root/router_error_page.h"

#include "core/navigation/app_router.h"
#include "core/theme/app_dimensions.h"
#include "core/theme/color_tokens.h"
#include "core/theme/ds_type.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace kestrevan {

namespace {

QString titleFor(RouterError::Kind kind)
{
    switch (kind) {
    case RouterError::Kind::NoRoute:
        return QStringLiteral("Page Not Found");
    case RouterError::Kind::RedirectLimit:
        return QStringLiteral("Too Many Redirects");
    case RouterError::Kind::RedirectFailed:
        return QStringLiteral("Page Could Not Open");
    }
    // Reached only by a value outside the cases above. The switch has no default, so a compiler
    // can warn when a new kind is left out.
    return QStringLiteral("Page Not Found");
}

} // namespace

RouterErrorPage::RouterErrorPage(const QString &title, const QString &message, std::function<void()> onHome,
                                 QWidget *parent)
    : QWidget(parent), m_title(new StyledText(title)), m_message(new StyledText(message)),
      m_home(CustomButton::outlined(std::move(onHome), {QStringLiteral("Home")}))
{
    m_title->followStyle([] { return DsType::headline().withColor(tokens::textStrong); });
    m_message->followStyle([] { return DsType::body().withColor(tokens::textBody); });
    setObjectName(QStringLiteral("routerErrorPage"));
    m_title->setObjectName(QStringLiteral("title"));
    m_message->setObjectName(QStringLiteral("message"));

    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The labels were made without a parent; adding them to this layout makes content their parent
    // and owner.
    column->addWidget(m_title);
    // Both gaps start at zero and get their height in the follow callback below, which keeps
    // pointers to them. The layout owns the items, so the pointers hold as long as the column
    // does.
    auto *titleGap = new QSpacerItem(0, 0);
    column->addSpacerItem(titleGap);
    column->addWidget(m_message);
    auto *messageGap = new QSpacerItem(0, 0);
    column->addSpacerItem(messageGap);
    column->addWidget(m_home, 0, Qt::AlignLeft);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addWidget(content, 0, Qt::AlignHCenter);
    outer->addStretch();

    // The spacing tokens are read again whenever the units change.
    UiScale::follow(this, [content, column, titleGap, messageGap, outer] {
        content->setMaximumWidth(zoomedPx(kMaxContentWidth));
        titleGap->changeSize(0, int(AppDimensions::spaceMd()), QSizePolicy::Minimum, QSizePolicy::Fixed);
        messageGap->changeSize(0, int(AppDimensions::spaceXl()), QSizePolicy::Minimum, QSizePolicy::Fixed);
        // A spacer that is already in a layout does not announce its new size; without this call
        // the column could keep its cached measures.
        column->invalidate();
        const int inset = int(AppDimensions::paddingXl());
        outer->setContentsMargins(inset, inset, inset, inset);
    });
}

RouterErrorPage *RouterErrorPage::forError(const RouterState &state, std::function<void()> onHome)
{
    // A state may have no error when the router simply has no match; the page then takes its title
    // and message from a default RouterError.
    const RouterError error = state.error.value_or(RouterError{});
    return new RouterErrorPage(titleFor(error.kind), error.message, std::move(onHome));
}

RouterErrorPage *RouterErrorPage::forMissingScreen(const RouteMatch &match, std::function<void()> onHome)
{
    // A match at /session gives the message "/session has no screen in this build yet."
    return new RouterErrorPage(
        QStringLiteral("Page Not Available"),
        QStringLiteral("%1 has no screen in this build yet.").arg(match.matchedLocation), std::move(onHome));
}

QString RouterErrorPage::title() const
{
    return m_title->text();
}

QString RouterErrorPage::message() const
{
    return m_message->text();
}

void RouterErrorPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(tokens::surfacePage));
}

} // namespace kestrevan
