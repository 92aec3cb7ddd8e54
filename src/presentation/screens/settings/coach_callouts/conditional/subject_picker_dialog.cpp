/*
 * Lets the user pick what a condition is about from a searchable list of catalog items and facts
 * in collapsible groups. showSubjectPicker() opens the dialog and turns its result into an
 * optional draft; tapping an option closes the dialog with that option's draft. Typed text goes
 * through setSearch() to rebuildList(), which filters and groups the catalog anew, replaces the
 * whole list widget and carries over which groups were open. Group headers and options share a
 * base row that handles hover, padding and taps and leaves the content to paintRow().
 */
#include "presentation/screens/settings/coach_callouts/conditional/subject_picker_dialog.h"

#include "core/callout_rules/condition_phrases.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/text_painter.h"
#include "core/theme/ui_scale.h"
#include "presentation/screens/settings/coach_callouts/widget/callout_text_button.h"
#include "presentation/screens/settings/widget/settings_field.h"
#include "presentation/widgets/coach_callouts/callout_icon.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_dialog.h"
#include "presentation/widgets/custom/dialog_route.h"
#include "presentation/widgets/custom/interaction_states.h"
#include "presentation/widgets/custom/styled_text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace kestrevan {

namespace {

// Only `enabled` differs from the defaults; SubjectPickerRow draws its own hover fill.
PressableSurfaceParams pickerInertSurface()
{
    PressableSurfaceParams params;
    params.enabled = false;
    return params;
}

// The picker's content keeps its fixed size; the dialog would otherwise measure its column.
class PickerFixedBox final : public QWidget {
public:
    bool hasHeightForWidth() const override { return false; }
    // setFixedSize() also sets the minimum size, so this hands back exactly the fixed size. The
    // default hint would be computed from the layout's content instead.
    QSize sizeHint() const override { return minimumSize(); }
};

// Both the order and the spelling matter. The position is a group's rank in _group(), and
// _titleCase() sends a name that does not match exactly to "Other".
const QStringList &pickerFixedGroups()
{
    static const QStringList groups{QStringLiteral("Items"), QStringLiteral("Hero"), QStringLiteral("Player"),
                                    QStringLiteral("Map")};
    return groups;
}

} // namespace

SubjectPickerRow::SubjectPickerRow(std::function<void()> onTap, QWidget *parent)
    : PressableWidget(pickerInertSurface(), parent), m_style(conditionalRuleStyle()), m_onTap(std::move(onTap))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SubjectPickerRow::paintContent(QPainter &painter, const QRectF &rect)
{
    // The fill covers the whole row including its padding and comes first, so that the content is
    // painted over it.
    if (states().has(WidgetState::Hovered))
        painter.fillRect(rect, QColor::fromRgba(m_style.hover));
    const double pad = zoomed(kPadding);
    paintRow(painter, rect.adjusted(pad, pad, -pad, -pad));
}

void SubjectPickerRow::onActivated()
{
    if (m_onTap)
        m_onTap();
}

SubjectOptionRow::SubjectOptionRow(QString label, std::function<void()> onTap, QWidget *parent)
    : SubjectPickerRow(std::move(onTap), parent), m_label(std::move(label))
{
    // The label is painted, not held in a child widget, and may be shortened on screen, so the
    // full text is given here for assistive tools.
    setAccessibleName(m_label);
}

QSize SubjectOptionRow::sizeHint() const
{
    const TextStyle style = AppTextStyles::control();
    const double pad = zoomed(kPadding);
    // The height is what counts in the list, since the row's vertical policy is Fixed; the width
    // may shrink below the label, which paintRow() then shortens.
    return {static_cast<int>(std::ceil(TextPainter::width(style, m_label) + 2 * pad)),
            static_cast<int>(std::ceil(style.lineHeight() + 2 * pad))};
}

void SubjectOptionRow::paintRow(QPainter &painter, const QRectF &inner)
{
    const TextStyle style = AppTextStyles::control();
    // The list does not scroll sideways, so a label wider than the row ends in an ellipsis instead
    // of being cut off.
    const QString shown = QFontMetricsF(style.font()).elidedText(m_label, Qt::ElideRight, inner.width());
    TextPainter::draw(painter, inner, Qt::AlignLeft | Qt::AlignVCenter, shown, style);
}

class CollapsibleGroup::Header final : public SubjectPickerRow {
public:
    // The tap callback keeps a raw pointer to the group, which holds because the header is the
    // group's child and goes with it. The group's title must be set before this runs, as it is
    // read here.
    Header(CollapsibleGroup *group) : SubjectPickerRow([group] { group->toggle(); }, group), m_group(group)
    {
        setObjectName(QStringLiteral("subject-group-header"));
        setAccessibleName(group->title());
    }

    QSize sizeHint() const override
    {
        const double pad = zoomed(kPadding);
        return {0, static_cast<int>(std::ceil(std::max(zoomed(kArrowSize), AppTextStyles::eyebrow().lineHeight()) +
                                              2 * pad))};
    }

protected:
    void paintRow(QPainter &painter, const QRectF &inner) override
    {
        const double arrow = zoomed(kArrowSize);
        const QRectF box(inner.left(), inner.center().y() - arrow / 2, arrow, arrow);
        painter.save();
        // Moving the origin to the centre of the box makes the arrow turn in place: down while
        // open, right while closed.
        painter.translate(box.center());
        if (!m_group->isOpen())
            painter.rotate(-90);
        CalloutIcon::paint(painter, QRectF(-arrow / 2, -arrow / 2, arrow, arrow), callout_icons::arrowDropDown,
                           m_style.arrow);
        painter.restore();
        double x = box.right() + zoomed(4);
        const TextStyle title = AppTextStyles::eyebrow().withColor(m_style.groupTitle);
        const QString upper = m_group->title().toUpper();
        TextPainter::draw(painter, QRectF(x, inner.top(), inner.right() - x, inner.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, upper, title);
        // The count follows straight after the title, so the offset is measured on the uppercase
        // text that was drawn and in the same style. In a narrow row the remaining width stops at
        // 0.
        x += TextPainter::width(title, upper) + zoomed(8);
        TextPainter::draw(painter, QRectF(x, inner.top(), std::max(0.0, inner.right() - x), inner.height()),
                          Qt::AlignLeft | Qt::AlignVCenter, QString::number(m_group->count()),
                          AppTextStyles::number().withColor(m_style.groupCount));
    }

private:
    CollapsibleGroup *m_group;
};

// The rows in `children` arrive without a parent and are owned by the options box once its layout
// takes them. `count` is only displayed and is not checked against the number of rows.
CollapsibleGroup::CollapsibleGroup(const QString &title, int count, QList<QWidget *> children, bool initiallyOpen,
                                   QWidget *parent)
    : QWidget(parent), m_title(title), m_count(count), m_open(initiallyOpen)
{
    setObjectName(QStringLiteral("subject-group-") + title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new Header(this);
    column->addWidget(m_header);
    m_options = new QWidget(this);
    auto *options = new QVBoxLayout(m_options);
    options->setSpacing(0);
    setZoomedMargins(options, QMargins(kIndent, 0, 0, 0));
    for (QWidget *child : children)
        options->addWidget(child);
    column->addWidget(m_options);
    m_options->setVisible(m_open);
}

// Options are hidden and not destroyed, so reopening needs no rebuild. The header is repainted
// because its arrow depends on isOpen().
void CollapsibleGroup::toggle()
{
    m_open = !m_open;
    m_options->setVisible(m_open);
    m_header->update();
}

// Carries the widgets from the public constructor to the private one. The base dialog needs its
// finished content as a constructor argument, so the content must be built before the members that
// point into it exist.
struct SubjectPickerDialog::Parts {
    SettingsDialogOptions options;
    SettingsField *field;
    QScrollArea *scroll;
    std::shared_ptr<QPointer<SubjectPickerDialog>> self;
};

// The lambda runs before the base class is constructed, so nothing in it may use `this`.
SubjectPickerDialog::SubjectPickerDialog(FactCatalog catalog, double windowWidth, QWidget *parent)
    : SubjectPickerDialog(
          [windowWidth] {
              // A shared slot for the dialog, empty while the widgets are being built and filled
              // by the private constructor. The search callback holds the slot, and the QPointer
              // in it becomes null when the dialog is destroyed.
              auto self = std::make_shared<QPointer<SubjectPickerDialog>>();
              const double width = contentWidthFor(windowWidth);
              auto *content = new PickerFixedBox;
              // The content is sized in scaled pixels, while `width` itself stays unscaled and is
              // passed on that way in options.width below.
              content->setFixedSize(zoomedPx(width), zoomedPx(kHeight));
              auto *column = new QVBoxLayout(content);
              column->setContentsMargins(0, 0, 0, 0);
              column->setSpacing(0);
              auto *field = new SettingsField({.hint = kSearchHint,
                                               .onChanged = [self](const QString &text) {
                                                   // Text arriving before the dialog has filled the
                                                   // slot, or after it is gone, is ignored.
                                                   if (*self)
                                                       (*self)->setSearch(text);
                                               },
                                               .autofocus = true});
              field->setObjectName(QStringLiteral("subject-search"));
              field->labelText()->hide();
              QLineEdit *line = field->lineEdit();
              const int iconSide = static_cast<int>(std::ceil(zoomed(kSearchIconSize)));
              auto *icon = new CalloutIcon(callout_icons::search, kSearchIconSize, conditionalRuleStyle().arrow, line);
              // A click on the icon reaches the line edit beneath it and places the cursor.
              icon->setAttribute(Qt::WA_TransparentForMouseEvents);
              // The line edit has not been laid out yet, so the icon is centred on its hinted
              // height and not on its current one.
              icon->setGeometry(zoomedPx(8), (line->sizeHint().height() - iconSide) / 2, iconSide, iconSide);
              // The icon starts at the scaled 8 and is iconSide wide, so this margin equals its
              // right edge and typed text does not run beneath it.
              line->setTextMargins(iconSide + zoomedPx(8), 0, 0, 0);
              column->addWidget(field);
              addZoomedSpacing(column, kListGap);
              auto *scroll = new QScrollArea;
              scroll->setObjectName(QStringLiteral("subject-list"));
              scroll->setFrameShape(QFrame::NoFrame);
              // The list takes the width of the viewport, which is what lets the rows stretch and
              // shorten their labels.
              scroll->setWidgetResizable(true);
              scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
              scroll->viewport()->setAutoFillBackground(false);
              column->addWidget(scroll, 1);

              // There is no dialog to capture at this point, so the button closes it through a
              // closer that is bound to the button.
              const CalloutDialogCloser closer;
              CustomButton *cancel = closer.bind(
                  calloutTextButton(QStringLiteral("Cancel"), closer.action(), false, ButtonSize::Medium));
              cancel->setObjectName(QStringLiteral("subject-cancel"));

              SettingsDialogOptions options;
              options.title = kTitle;
              options.content = content;
              options.actions = {cancel};
              // The dialog's width includes its padding on both sides, so that is added to leave
              // the content its full width.
              options.width = width + 2 * SettingsDialog::kPadding;
              return Parts{options, field, scroll, self};
          }(),
          std::move(catalog), parent)
{
}

SubjectPickerDialog::SubjectPickerDialog(Parts parts, FactCatalog catalog, QWidget *parent)
    : SettingsDialog(parts.options, parent), m_catalog(std::move(catalog)), m_field(parts.field),
      m_scroll(parts.scroll)
{
    setObjectName(QStringLiteral("subject-picker-dialog"));
    *parts.self = this;
    // Comes last because it reads the catalog and puts its result into the scroll area, which both
    // have to be set by then.
    rebuildList();
}

double SubjectPickerDialog::contentWidthFor(double windowWidth)
{
    // A share of the window's width, held within the two limits; a small window gets the minimum
    // even where its share is less.
    return std::clamp(windowWidth * kWidthShare, kMinWidth, kMaxWidth);
}

QString SubjectPickerDialog::_titleCase(const QString &group)
{
    // Only the first letter is raised and the rest is kept: "hero" becomes "Hero" and is accepted,
    // while "HERO" stays as it is and ends up in "Other". An empty name goes there too.
    const QString cased = group.isEmpty() ? group : group.left(1).toUpper() + group.mid(1);
    return pickerFixedGroups().contains(cased) ? cased : QStringLiteral("Other");
}

QList<SubjectPickerGroup> SubjectPickerDialog::_group(const FactCatalog &catalog, const QString &search)
{
    // Matching ignores case and outer spaces. An empty search matches every label, since each
    // string contains the empty one.
    const QString q = search.trimmed().toLower();
    QList<SubjectPickerGroup> groups;
    // A group is created with its first entry, so no group is ever empty and a search without
    // matches returns an empty list.
    const auto add = [&groups](const QString &title, SubjectPickerEntry entry) {
        for (SubjectPickerGroup &group : groups)
            if (group.title == title) {
                group.entries.append(std::move(entry));
                return;
            }
        groups.append({title, {std::move(entry)}});
    };
    for (const CatalogItem &item : catalog.items) {
        if (!item.label.toLower().contains(q))
            continue;
        DraftCondition draft;
        draft.kind = DraftConditionKind::item;
        draft.item = item;
        add(QStringLiteral("Items"), {draft, item.label});
    }
    for (const CatalogFact &fact : catalog.facts) {
        // The search runs over the same label that the row shows, so users find a fact by the
        // words they see.
        const QString label = pickerLabelForFact(fact);
        if (!label.toLower().contains(q))
            continue;
        DraftCondition draft;
        draft.fact = fact;
        add(_titleCase(fact.group), {draft, label});
    }
    // The fixed groups lead in their order; the rest keep the order they first got an entry in.
    std::stable_sort(groups.begin(), groups.end(), [](const SubjectPickerGroup &a, const SubjectPickerGroup &b) {
        const auto rank = [](const QString &title) {
            const qsizetype at = pickerFixedGroups().indexOf(title);
            // A title outside the fixed list ranks after all of them: "Items" is 0, "Map" is 3 and
            // "Other" is 4.
            return at < 0 ? pickerFixedGroups().size() : at;
        };
        return rank(a.title) < rank(b.title);
    });
    return groups;
}

void SubjectPickerDialog::setSearch(const QString &text)
{
    // Identical text must not rebuild, as that would replace every row for nothing.
    if (text == m_search)
        return;
    m_search = text;
    rebuildList();
}

QList<CollapsibleGroup *> SubjectPickerDialog::groups() const
{
    // The check covers the first rebuildList(), which asks for the groups before any list has been
    // set.
    return m_list ? m_list->findChildren<CollapsibleGroup *>() : QList<CollapsibleGroup *>{};
}

StyledText *SubjectPickerDialog::noMatches() const
{
    return m_list ? m_list->findChild<StyledText *>(QStringLiteral("subject-no-matches")) : nullptr;
}

void SubjectPickerDialog::rebuildList()
{
    // Groups start closed while the user browses and open as soon as something is typed; while
    // the search stays non-empty (or empty) each group keeps the state the user left it in.
    const bool searching = !m_search.isEmpty();
    // Open states have to be read before the old list is replaced. The key joins the title with
    // the mode the group was built in, such as "grp_Hero_false" while browsing.
    QHash<QString, bool> kept;
    for (CollapsibleGroup *group : groups())
        kept.insert(QStringLiteral("grp_") + group->title() + QLatin1Char('_') +
                        (group->property("searching").toBool() ? QStringLiteral("true") : QStringLiteral("false")),
                    group->isOpen());

    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QList<SubjectPickerGroup> found = _group(m_catalog, m_search);
    if (found.isEmpty()) {
        auto *none = new StyledText(kNoMatches);
        none->setObjectName(QStringLiteral("subject-no-matches"));
        none->followStyle(&AppTextStyles::body);
        column->addStretch(1);
        column->addWidget(none, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else {
        for (const SubjectPickerGroup &group : found) {
            QList<QWidget *> rows;
            for (const SubjectPickerEntry &entry : group.entries) {
                // The draft is copied into the callback because `found` ends with this function
                // while the row lives on. It travels as a QVariant, which showSubjectPicker()
                // unpacks.
                auto *row = new SubjectOptionRow(entry.label, [this, draft = entry.draft] {
                    closeDialogOf(this, QVariant::fromValue(draft));
                });
                row->setObjectName(QStringLiteral("subject-option"));
                rows.append(row);
            }
            const QString key = QStringLiteral("grp_") + group.title + QLatin1Char('_') +
                                (searching ? QStringLiteral("true") : QStringLiteral("false"));
            // The first typed letter looks for "grp_Hero_true", finds nothing kept and falls back
            // to `searching`, so the group opens. The second letter finds that key and keeps the
            // user's choice. Clearing the text goes back to closed groups in the same way. A group
            // that a search filters out is not remembered.
            auto *widget = new CollapsibleGroup(group.title, int(group.entries.size()), rows,
                                                kept.value(key, searching));
            // Stores the mode on the widget so that the next rebuild can form the key of the list
            // being replaced, when m_search has already changed.
            widget->setProperty("searching", searching);
            column->addWidget(widget);
        }
        // Takes up the spare height, so that a few closed groups stay at the top and are not
        // spread over the list.
        column->addStretch(1);
    }
    // The old list may hold the row whose tap brought us here.
    if (QWidget *old = m_scroll->takeWidget())
        old->deleteLater();
    // The old list was taken out first because setWidget() would delete it immediately. The call
    // also switches on the new list's background fill, so turning that off has to come after it.
    m_scroll->setWidget(list);
    // The scroll area fills what it holds with the window colour; the dialog's own fill shows.
    list->setAutoFillBackground(false);
    m_list = list;
}

// The dialog keeps its own copy of the catalog, so the caller's may go away while it is open.
QFuture<std::optional<DraftCondition>> showSubjectPicker(QWidget *context, const FactCatalog &catalog)
{
    DialogRoute::Options route;
    route.barrierColor = AppTheme::darkTheme()->customDialog().barrierColor;
    return DialogRoute::open(context, new SubjectPickerDialog(catalog, conditionalDialogWindowWidth(context)), route)
        .then([](const QVariant &result) -> std::optional<DraftCondition> {
            // Closing without a pick yields a result that holds no draft, which becomes an empty
            // optional.
            if (!result.canConvert<DraftCondition>())
                return std::nullopt;
            return result.value<DraftCondition>();
        });
}

// Gives the window's width in unscaled units, which contentWidthFor() expects: 1500 px at a zoom
// of 1.25 is 1200. A zoom of 0 or less counts as 1, and without a context the design width is
// used.
double conditionalDialogWindowWidth(const QWidget *context)
{
    const QWidget *window = context ? context->window() : nullptr;
    const double zoom = UiScale::instance().zoom();
    return window ? window->width() / (zoom > 0 ? zoom : 1.0) : UiScale::kDesignWidth;
}

} // namespace kestrevan
