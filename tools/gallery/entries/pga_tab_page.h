// An analysis tab in a scroll area, as the analysis screen holds it.
#pragma once

#include "page_surface.h"

#include <QMargins>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace kestrevan::gallery {

// The tab `view` within `margins`, scrolled so that the part `target` gives (when it gives one)
// stands at the top.
class PgaTabScrollPage final : public PageSurface {
public:
    // Takes `view` over.
    PgaTabScrollPage(QWidget *view, QMargins margins, std::function<QWidget *()> target = {})
        : m_view(view), m_target(std::move(target))
    {
        m_scroll = new QScrollArea(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setWidgetResizable(true);
        m_scroll->viewport()->setAutoFillBackground(false);
        auto *content = new PageSurface;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(margins);
        column->addWidget(m_view);
        column->addStretch(1);
        m_scroll->setWidget(content);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_scroll);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        PageSurface::resizeEvent(event);
        if (!m_target)
            return;
        // After the layout pass that this resize starts.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (QWidget *part = m_target())
                    m_scroll->verticalScrollBar()->setValue(part->mapTo(m_view, QPoint()).y());
            },
            Qt::QueuedConnection);
    }

private:
    QWidget *m_view;
    std::function<QWidget *()> m_target;
    QScrollArea *m_scroll;
};

} // namespace kestrevan::gallery
