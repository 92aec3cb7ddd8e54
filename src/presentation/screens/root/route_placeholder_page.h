#pragma once

#include <QWidget>

namespace kestrevan {

class StyledText;

// What a route shows until its screen arrives: the route's path, centred on the page colour.
class RoutePlaceholderPage final : public QWidget {
    Q_OBJECT

public:
    explicit RoutePlaceholderPage(const QString &route, QWidget *parent = nullptr);

    QString route() const { return m_route; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_route;
    StyledText *m_label;
};

} // namespace kestrevan
