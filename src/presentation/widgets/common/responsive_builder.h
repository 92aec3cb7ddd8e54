#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace kestrevan {

// Shows one of up to three views by its own width: desktop from 1200, tablet from 600 (else
// desktop), mobile below (else tablet, else desktop). Each layout pass is remembered in
// ResponsiveUtil; a view is built again only when the choice changes.
class ResponsiveBuilder : public QWidget {
    Q_OBJECT

public:
    // Builds the view; `context` is this builder, which takes ownership.
    using Builder = std::function<QWidget *(QWidget *context)>;
    enum class Choice { None, Desktop, Tablet, Mobile };

    explicit ResponsiveBuilder(Builder desktop, Builder tablet = {}, Builder mobile = {}, QWidget *parent = nullptr);

    QWidget *currentView() const { return m_view; }
    // Which builder made the current view.
    Choice currentChoice() const { return m_choice; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    Choice choose(double width) const;
    const Builder &builder(Choice choice) const;

    Builder m_desktop;
    Builder m_tablet;
    Builder m_mobile;
    QPointer<QWidget> m_view;
    Choice m_choice = Choice::None;
};

} // namespace kestrevan
