#pragma once

#include <QWidget>

#include <functional>

namespace kestrevan {

class CustomButton;
class StyledText;
struct RouteMatch;
struct RouterState;

// The router's default page: what a location shows that matches no route, a redirect chain past
// its limit, a redirect that failed, and a route whose screen is not in the build yet. A title,
// the reason as plain text, and a way home.
class RouterErrorPage final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxContentWidth = 560;

    RouterErrorPage(const QString &title, const QString &message, std::function<void()> onHome,
                    QWidget *parent = nullptr);

    // The page for the router's error state.
    static RouterErrorPage *forError(const RouterState &state, std::function<void()> onHome);
    // The page for a route whose screen is not registered.
    static RouterErrorPage *forMissingScreen(const RouteMatch &match, std::function<void()> onHome);

    QString title() const;
    QString message() const;
    CustomButton *homeButton() const { return m_home; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    StyledText *m_title;
    StyledText *m_message;
    CustomButton *m_home;
};

} // namespace kestrevan
