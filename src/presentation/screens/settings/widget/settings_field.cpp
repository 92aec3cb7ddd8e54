#include "presentation/screens/settings/widget/settings_field.h"

#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/theme/ui_scale.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/screens/settings/widget/accent_caret.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/motion/shake.h"

#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>
#include <type_traits>

namespace kestrevan {

namespace {

bool nonEmpty(const std::optional<QString> &text)
{
    return text && !text->isEmpty();
}

// An editor (QLineEdit or QPlainTextEdit) with the accent caret.
template <typename Editor> class CaretEditor final : public Editor {
public:
    CaretEditor(const QString &text, QRgb caretColor) : Editor(text), m_caret(AccentCaret::install(this, caretColor)) {}

    AccentCaret *caret() const { return m_caret; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        Editor::paintEvent(event);
        if constexpr (std::is_same_v<Editor, QLineEdit>) {
            // The line control's cursor box reaches 5 px left of the cursor and is one line high.
            const QRect box = this->cursorRect();
            QPainter painter(this);
            m_caret->paint(painter, QRect(box.left() + 5, box.top(), 1, box.height() - 1));
        } else {
            QPainter painter(this->viewport());
            m_caret->paint(painter, this->cursorRect());
        }
    }

private:
    AccentCaret *m_caret;
};

} // namespace

// The input in the theme's look: fill and cut border by state, the editor inside the content
// padding. It watches the editor's focus and the pointer to know its states.
class SettingsField::InputFrame final : public QWidget {
public:
    explicit InputFrame(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_Hover);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // The height of the editor's lines; the units changed.
    void setContentHeight(double contentHeight)
    {
        m_contentHeight = contentHeight;
        updateGeometry();
        if (m_editor)
            m_editor->setGeometry(rect().marginsRemoved(padding()));
    }

    void setEditor(QWidget *editor, double contentHeight)
    {
        m_editor = editor;
        m_contentHeight = contentHeight;
        editor->setParent(this);
        editor->installEventFilter(this);
        updateGeometry();
    }

    void setError(bool error)
    {
        m_states.setFlag(WidgetState::Error, error);
        update();
    }

    WidgetStates states() const
    {
        WidgetStates s = m_states;
        s.setFlag(WidgetState::Disabled, !isEnabled());
        s.setFlag(WidgetState::Focused, m_editor && m_editor->hasFocus());
        s.setFlag(WidgetState::Hovered, underMouse());
        return s;
    }

    QMargins padding() const
    {
        const QMarginsF p = zoomed(AppTheme::darkTheme()->input.contentPadding);
        return QMargins(static_cast<int>(std::round(p.left())), static_cast<int>(std::round(p.top())),
                        static_cast<int>(std::round(p.right())), static_cast<int>(std::round(p.bottom())));
    }

    QSize sizeHint() const override
    {
        const QMargins p = padding();
        return {zoomedPx(200), static_cast<int>(std::ceil(m_contentHeight)) + p.top() + p.bottom()};
    }
    QSize minimumSizeHint() const override { return {minimumContentWidth(), sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (m_editor)
            m_editor->setGeometry(rect().marginsRemoved(padding()));
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const InputStyle &input = AppTheme::darkTheme()->input;
        const WidgetStates s = states();
        const CutInputBorder border = input.borderFor(s).scaled(UiScale::instance().zoom());
        const QRectF box = rect();
        if (input.filled)
            painter.fillPath(border.outerPath(box), QColor::fromRgba(input.fillColor(s)));
        border.paint(painter, box, &m_paths);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_editor && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            update();
        return QWidget::eventFilter(watched, event);
    }

    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave ||
            event->type() == QEvent::EnabledChange)
            update();
        return QWidget::event(event);
    }

private:
    int minimumContentWidth() const { return padding().left() + padding().right() + zoomedPx(20); }

    QPointer<QWidget> m_editor;
    double m_contentHeight = 0;
    WidgetStates m_states;
    CutPathCache m_paths;
};

SettingsField::SettingsField(SettingsFieldOptions options, QWidget *parent)
    : QWidget(parent), m_style(AppTheme::darkTheme()->settings.field), m_options(std::move(options))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_label = new StyledText(m_options.label, AppTextStyles::eyebrow(), this);
    m_label->setObjectName(QStringLiteral("settings-field-label"));
    column->addWidget(m_label);
    addZoomedSpacing(column, kGap);

    m_frame = new InputFrame(nullptr);
    const InputStyle &input = AppTheme::darkTheme()->input;
    const TextStyle style =
        m_options.mono ? AppTextStyles::code() : AppTextStyles::body().withColor(input.textColor);
    const QColor textColor = QColor::fromRgba(style.color.value_or(input.textColor));
    // The frame paints the field; the editor itself stays clear.
    QPalette pal;
    pal.setColor(QPalette::Base, QColor::fromRgba(tokens::clear));
    pal.setColor(QPalette::Window, QColor::fromRgba(tokens::clear));
    pal.setColor(QPalette::Text, textColor);
    pal.setColor(QPalette::PlaceholderText, QColor::fromRgba(input.hint.color.value_or(tokens::textMuted)));
    pal.setColor(QPalette::Highlight, QColor::fromRgba(input.selectionColor));
    pal.setColor(QPalette::HighlightedText, textColor);
    const int lines = std::max(1, m_options.maxLines);
    if (lines == 1) {
        auto *line = new CaretEditor<QLineEdit>(m_options.text, input.cursorColor);
        m_caret = line->caret();
        m_line = line;
        m_line->setFrame(false);
        m_line->setFont(style.font());
        m_line->setPalette(pal);
        m_line->setTextMargins(0, 0, 0, 0);
        connect(m_line, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (m_options.onChanged)
                m_options.onChanged(text);
        });
        m_frame->setEditor(m_line, style.lineHeight());
    } else {
        auto *text = new CaretEditor<QPlainTextEdit>(m_options.text, input.cursorColor);
        m_caret = text->caret();
        m_text = text;
        m_text->setFrameShape(QFrame::NoFrame);
        m_text->setFont(style.font());
        m_text->setPalette(pal);
        m_text->viewport()->setAutoFillBackground(false);
        m_text->document()->setDocumentMargin(0);
        m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
            QString text = m_text->toPlainText();
            if (m_options.maxLength && text.size() > *m_options.maxLength) {
                // The limit holds for typing and pasting alike.
                QTextCursor cursor = m_text->textCursor();
                const int position = std::min(cursor.position(), *m_options.maxLength);
                text.truncate(*m_options.maxLength);
                const QSignalBlocker block(m_text);
                m_text->setPlainText(text);
                cursor = m_text->textCursor();
                cursor.setPosition(position);
                m_text->setTextCursor(cursor);
            }
            if (m_options.onChanged)
                m_options.onChanged(text);
        });
        m_frame->setEditor(m_text, lines * style.lineHeight());
    }
    if (QWidget *e = editor())
        e->setObjectName(QStringLiteral("settings-field-input"));

    m_shake = new Shake(m_frame, m_shakeCount, Shake::kAmplitude, Shake::kDuration, this);
    m_shake->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(m_shake);

    m_error = new StyledText(QString(), AppTextStyles::small().withColor(m_style.error), this);
    m_helper = new StyledText(QString(), AppTextStyles::small(), this);
    column->addSpacing(kGap);
    column->addWidget(m_error);
    column->addWidget(m_helper);

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    applyEditorOptions();
    applyLook();
    // The texts and the editor's font were taken from the type tokens: take them again.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this, lines] {
        const TextStyle style = m_options.mono ? AppTextStyles::code() : AppTextStyles::body();
        editor()->setFont(style.font());
        m_frame->setContentHeight(lines * style.lineHeight());
        applyLook();
    });
}

SettingsField::~SettingsField() = default;

QWidget *SettingsField::editor() const
{
    return m_line ? static_cast<QWidget *>(m_line) : static_cast<QWidget *>(m_text);
}

bool SettingsField::isInError() const
{
    return nonEmpty(m_options.error);
}

Qt::InputMethodHints SettingsField::keyboardType() const
{
    if (m_options.keyboardType)
        return *m_options.keyboardType;
    return m_options.maxLines <= 1 ? Qt::ImhNone : Qt::ImhMultiLine;
}

QString SettingsField::text() const
{
    return m_line ? m_line->text() : m_text->toPlainText();
}

void SettingsField::setText(const QString &text)
{
    if (m_line)
        m_line->setText(text);
    else
        m_text->setPlainText(text);
}

StyledText *SettingsField::messageText() const
{
    if (!m_error->isHidden())
        return m_error;
    if (!m_helper->isHidden())
        return m_helper;
    return nullptr;
}

WidgetStates SettingsField::inputStates() const
{
    return m_frame->states();
}

void SettingsField::setOptions(SettingsFieldOptions options)
{
    const std::optional<QString> previous = m_options.error;
    // The text belongs to the editor now; a rebuild does not reset it.
    options.text = text();
    m_options = std::move(options);
    if (nonEmpty(m_options.error) && m_options.error != previous) {
        ++m_shakeCount;
        m_shake->setTrigger(m_shakeCount);
    }
    m_label->setText(m_options.label);
    applyEditorOptions();
    applyLook();
}

void SettingsField::setError(std::optional<QString> error)
{
    SettingsFieldOptions next = m_options;
    next.error = std::move(error);
    setOptions(std::move(next));
}

void SettingsField::applyEditorOptions()
{
    QWidget *e = editor();
    e->setEnabled(m_options.enabled);
    m_frame->setEnabled(m_options.enabled);
    e->setInputMethodHints(keyboardType());
    if (m_line) {
        m_line->setPlaceholderText(m_options.hint.value_or(QString()));
        m_line->setMaxLength(m_options.maxLength.value_or(32767));
    } else {
        m_text->setPlaceholderText(m_options.hint.value_or(QString()));
    }
}

void SettingsField::applyLook()
{
    const bool error = isInError();
    m_label->setStyle(AppTextStyles::eyebrow().withColor(error ? m_style.error : m_style.label));
    m_error->setStyle(AppTextStyles::small().withColor(m_style.error));
    m_helper->setStyle(AppTextStyles::small());
    m_frame->setError(error);
    m_error->setText(error ? *m_options.error : QString());
    m_error->setVisible(error);
    const bool helper = !error && nonEmpty(m_options.helper);
    m_helper->setText(helper ? *m_options.helper : QString());
    m_helper->setVisible(helper);
    // The gap under the input only stands with a line under it.
    if (auto *column = qobject_cast<QVBoxLayout *>(layout())) {
        const int index = column->indexOf(m_error) - 1;
        if (QLayoutItem *gap = column->itemAt(index); gap && gap->spacerItem()) {
            gap->spacerItem()->changeSize(0, (error || helper) ? zoomedPx(kGap) : 0, QSizePolicy::Minimum,
                                          QSizePolicy::Fixed);
            column->invalidate();
        }
    }
}

void SettingsField::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_focusedOnce && m_options.autofocus) {
        m_focusedOnce = true;
        editor()->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace kestrevan
