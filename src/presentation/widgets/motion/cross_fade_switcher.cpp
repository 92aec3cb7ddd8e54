#include "presentation/widgets/motion/cross_fade_switcher.h"

#include "presentation/widgets/common/arranged.h"
#include "presentation/widgets/motion/animation_value.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrevan {

namespace {

constexpr QPoint kParkingSpot(-100000, -100000);

std::chrono::milliseconds share(std::chrono::milliseconds total, double fraction)
{
    return std::chrono::milliseconds(std::lround(static_cast<double>(total.count()) * std::clamp(fraction, 0.0, 1.0)));
}

} // namespace

struct CrossFadeSwitcher::Entry {
    QPointer<QWidget> widget;
    QString key;
    AnimationValue controller;
    SwitchTransition transition;
    bool leaving = false;
    // The curved value when it began to leave: a leaving child never shows more than it did.
    double leaveCap = 1.0;
    QPixmap picture;
};

CrossFadeSwitcher::CrossFadeSwitcher(Qt::Alignment alignment, QWidget *parent)
    : QWidget(parent), m_alignment(alignment)
{
}

CrossFadeSwitcher::~CrossFadeSwitcher()
{
    for (auto &entry : m_entries)
        entry->controller.setOnUpdate(nullptr);
}

void CrossFadeSwitcher::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    for (auto &entry : m_entries)
        place(*entry);
}

CrossFadeSwitcher::Entry *CrossFadeSwitcher::find(const QWidget *child) const
{
    for (const auto &entry : m_entries) {
        if (entry->widget == child)
            return entry.get();
    }
    return nullptr;
}

void CrossFadeSwitcher::switchTo(QWidget *child, const QString &key, const SwitchTransition &transition)
{
    Entry *current = m_entries.empty() || m_entries.back()->leaving ? nullptr : m_entries.back().get();
    if (current) {
        const bool same = key.isEmpty() && current->key.isEmpty() ? child == current->widget
                                                                  : key == current->key;
        if (same) {
            if (child != current->widget) {
                delete current->widget.data();
                current->widget = child;
                if (child) {
                    child->setParent(this);
                    child->show();
                }
            }
            current->transition = transition;
            place(*current);
            updateGeometry();
            return;
        }
        current->leaveCap = curvedValue(*current);
        current->leaving = true;
        current->transition.outDuration = transition.outDuration;
        current->transition.outCurve = transition.outCurve;
        const double from = current->controller.value();
        Entry *leaving = current;
        current->controller.start(from, 0.0, share(transition.outDuration, from), Easing::linear(),
                                  [this, leaving] {
                                      if (leaving->controller.value() <= 0.0)
                                          schedulePurge();
                                  });
    }

    auto entry = std::make_unique<Entry>();
    Entry *incoming = entry.get();
    entry->widget = child;
    entry->key = key;
    entry->transition = transition;
    entry->controller.setOnUpdate([this, incoming] { refresh(*incoming); });
    if (child) {
        child->setParent(this);
        child->show();
    }
    m_entries.push_back(std::move(entry));
    // The very first child stands in place from the start.
    if (!current && m_entries.size() == 1)
        incoming->controller.jumpTo(1.0);
    else
        incoming->controller.start(0.0, 1.0, transition.inDuration);
    for (auto &e : m_entries)
        refresh(*e);
    purge();
    updateGeometry();
}

QWidget *CrossFadeSwitcher::currentChild() const
{
    if (m_entries.empty() || m_entries.back()->leaving)
        return nullptr;
    return m_entries.back()->widget;
}

QString CrossFadeSwitcher::currentKey() const
{
    if (m_entries.empty() || m_entries.back()->leaving)
        return {};
    return m_entries.back()->key;
}

QList<QWidget *> CrossFadeSwitcher::stackedChildren() const
{
    QList<QWidget *> out;
    for (const auto &entry : m_entries)
        out.append(entry->widget);
    return out;
}

QList<QWidget *> CrossFadeSwitcher::leavingChildren() const
{
    QList<QWidget *> out;
    for (const auto &entry : m_entries) {
        if (entry->leaving)
            out.append(entry->widget);
    }
    return out;
}

double CrossFadeSwitcher::curvedValue(const Entry &entry) const
{
    const double t = entry.controller.value();
    if (entry.leaving)
        return std::min(entry.leaveCap, entry.transition.outCurve.transform(t));
    return entry.transition.inCurve.transform(t);
}

double CrossFadeSwitcher::valueOf(const QWidget *child) const
{
    const Entry *entry = find(child);
    return entry ? curvedValue(*entry) : -1.0;
}

double CrossFadeSwitcher::offsetOf(const QWidget *child) const
{
    const Entry *entry = find(child);
    if (!entry || !entry->transition.offset)
        return 0.0;
    const double h = entry->widget ? entry->widget->height() : 0.0;
    return entry->transition.offset(curvedValue(*entry), entry->leaving, h);
}

QRect CrossFadeSwitcher::restRect(const Entry &entry) const
{
    const QWidget *w = entry.widget;
    if (!w)
        return {};
    const QSizePolicy policy = w->sizePolicy();
    const int width = (policy.horizontalPolicy() & QSizePolicy::ExpandFlag)
                          ? this->width()
                          : std::min(this->width(), std::max(0, w->sizeHint().width()));
    const int height = (policy.verticalPolicy() & QSizePolicy::ExpandFlag)
                           ? this->height()
                           : std::min(this->height(), std::max(0, preferredHeight(w, width)));
    int x = 0;
    if (m_alignment & Qt::AlignRight)
        x = this->width() - width;
    else if (m_alignment & Qt::AlignHCenter)
        x = (this->width() - width) / 2;
    int y = 0;
    if (m_alignment & Qt::AlignBottom)
        y = this->height() - height;
    else if (m_alignment & Qt::AlignVCenter)
        y = (this->height() - height) / 2;
    return QRect(x, y, width, height);
}

void CrossFadeSwitcher::place(Entry &entry)
{
    if (!entry.widget)
        return;
    QRect box = restRect(entry);
    const bool atRest = !entry.leaving && entry.controller.value() >= 1.0;
    if (!atRest)
        box.moveTopLeft(kParkingSpot);
    if (entry.widget->geometry() != box)
        entry.widget->setGeometry(box);
}

void CrossFadeSwitcher::refresh(Entry &entry)
{
    place(entry);
    const bool atRest = !entry.leaving && entry.controller.value() >= 1.0;
    if (atRest || !entry.widget || curvedValue(entry) <= 0.0 || entry.widget->width() <= 0 ||
        entry.widget->height() <= 0)
        entry.picture = QPixmap();
    else
        entry.picture = entry.widget->grab();
    update();
}

void CrossFadeSwitcher::schedulePurge()
{
    // Never delete an entry from inside its own animation's callback.
    if (m_purgeScheduled)
        return;
    m_purgeScheduled = true;
    QMetaObject::invokeMethod(this, [this] { purge(); }, Qt::QueuedConnection);
}

void CrossFadeSwitcher::purge()
{
    m_purgeScheduled = false;
    const auto gone = [](const std::unique_ptr<Entry> &e) {
        return e->leaving && !e->controller.isAnimating() && e->controller.value() <= 0.0;
    };
    bool removed = false;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (gone(*it)) {
            (*it)->controller.setOnUpdate(nullptr);
            delete (*it)->widget.data();
            it = m_entries.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed) {
        updateGeometry();
        update();
    }
}

QSize CrossFadeSwitcher::sizeHint() const
{
    QSize size(0, 0);
    for (const auto &entry : m_entries) {
        if (entry->widget)
            size = size.expandedTo(entry->widget->sizeHint());
    }
    return size;
}

QSize CrossFadeSwitcher::minimumSizeHint() const
{
    QSize size(0, 0);
    for (const auto &entry : m_entries) {
        if (entry->widget)
            size = size.expandedTo(entry->widget->minimumSizeHint());
    }
    return size;
}

bool CrossFadeSwitcher::hasHeightForWidth() const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [](const auto &e) { return e->widget && e->widget->hasHeightForWidth(); });
}

int CrossFadeSwitcher::heightForWidth(int width) const
{
    int height = 0;
    for (const auto &entry : m_entries) {
        if (entry->widget)
            height = std::max(height, preferredHeight(entry->widget, width));
    }
    return height;
}

void CrossFadeSwitcher::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const auto &entry : m_entries) {
        if (entry->picture.isNull())
            continue;
        const double value = curvedValue(*entry);
        if (value <= 0.0)
            continue;
        const double dy = entry->transition.offset
                              ? entry->transition.offset(value, entry->leaving, restRect(*entry).height())
                              : 0.0;
        painter.setOpacity(std::min(1.0, value));
        painter.drawPixmap(QPointF(restRect(*entry).topLeft()) + QPointF(0, dy), entry->picture);
    }
}

void CrossFadeSwitcher::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (auto &entry : m_entries)
        place(*entry);
}

bool CrossFadeSwitcher::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        for (auto &entry : m_entries)
            place(*entry);
    }
    return QWidget::event(event);
}

} // namespace kestrevan
