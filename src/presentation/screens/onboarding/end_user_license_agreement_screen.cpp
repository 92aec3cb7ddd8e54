/*
 * Asks the user to accept the terms and the privacy policy, with telemetry as an optional third
 * choice, before moving on to the set-up route. The first show or paint queues the start step,
 * which either looks up a consent already recorded and leaves at once, or builds the form.
 * Continue records the choice with the consent service, then copies it to the local store, waits
 * for the store to be written and only then navigates. The saving and failed flags drive the
 * button and the error line, so each change to them is followed by a refresh of both.
 */
#include "presentation/screens/onboarding/end_user_license_agreement_screen.h"

#include "core/auth/auth_source.h"
#include "core/config/app_config.h"
#include "core/errors/error_text.h"
#include "core/errors/stack_trace.h"
#include "core/navigation/app_route_paths.h"
#include "core/navigation/route_extras.h"
#include "core/navigation/routing_table.h"
#include "core/services/consent/consent_service.h"
#include "core/services/storage_service.h"
#include "core/services/telemetry_service.h"
#include "core/theme/ds_type.h"
#include "core/theme/onboarding_styles.h"
#include "core/theme/palette.h"
#include "core/theme/ui_scale.h"
#include "core/utils/future_result.h"
#include "presentation/providers/auth_provider.h"
#include "presentation/widgets/common/zoomed_layout.h"
#include "presentation/widgets/custom/custom_button.h"
#include "presentation/widgets/custom/styled_text.h"
#include "presentation/widgets/display/header_band.h"
#include "presentation/widgets/display/kestrevan_mark.h"
#include "presentation/widgets/motion/cross_fade_switcher.h"
#include "presentation/widgets/motion/motion_curves.h"
#include "presentation/widgets/motion/reveal_group.h"
#include "presentation/widgets/status/kestrevan_loader.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

namespace kestrevan {

namespace {

void log(const QString &line)
{
    qDebug().noquote() << line;
}

// The box, its gap to the label and the row's vertical padding, at zoom 1.
constexpr double kBox = 18;
constexpr double kBoxGap = 12;
constexpr double kRowPadding = 14;

// An empty line where the error line is not shown.
class NoLine final : public QWidget {
public:
    QSize sizeHint() const override { return {0, 0}; }
};

// Shared by both directions of the switch, so the error line and the blank that replaces it fade
// for the same time.
SwitchTransition errorTransition()
{
    SwitchTransition t;
    t.inDuration = EndUserLicenseAgreementScreen::kErrorFade;
    t.outDuration = EndUserLicenseAgreementScreen::kErrorFade;
    t.inCurve = MotionCurves::enter();
    t.outCurve = MotionCurves::standardAccelerate();
    return t;
}

// A column no wider than its limit, centred in whatever width it is given.
class CentredColumn final : public QWidget {
public:
    CentredColumn(QWidget *content, double maxWidth) : m_content(content), m_maxWidth(maxWidth)
    {
        // Reparenting hands the content to this column. No layout places it, which is why
        // resizeEvent sets its geometry.
        content->setParent(this);
    }
    QSize sizeHint() const override
    {
        // The preferred width is the limit at the current zoom, and the height is measured for
        // that same width so that wrapped text fits.
        const int w = columnWidth(int(std::lround(zoomed(m_maxWidth))));
        return {w, contentHeight(w)};
    }
    bool hasHeightForWidth() const override { return true; }
    // Measured for the width the content will really get: with a limit of 400 and 1000 on offer,
    // the answer is the height at 400. Using 1000 would come out too short for text that wraps.
    int heightForWidth(int width) const override { return contentHeight(columnWidth(width)); }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // With 1000 available and a limit of 600, the content is 600 wide and starts at x = 200;
        // below the limit it takes the full width from x = 0.
        const int w = columnWidth(width());
        m_content->setGeometry((width() - w) / 2, 0, w, contentHeight(w));
    }

private:
    int contentHeight(int width) const
    {
        // A negative answer means the content's height does not depend on its width, so its size
        // hint is used instead.
        const int height = m_content->heightForWidth(width);
        return height >= 0 ? height : m_content->sizeHint().height();
    }

    int columnWidth(int available) const { return std::min(available, int(std::lround(zoomed(m_maxWidth)))); }

    QWidget *m_content;
    double m_maxWidth;
};

} // namespace

// ---- row ----

ConsentRow::ConsentRow(const QString &prefix, const QString &link, bool required, QWidget *parent)
    : PressableWidget(PressableSurfaceParams{.enabled = false}, parent), m_prefix(prefix), m_link(link),
      m_required(required)
{
    setObjectName(required ? QStringLiteral("eula.row.required") : QStringLiteral("eula.row.optional"));
    setAccessibleName(label());
    setAccessibleDescription(required ? QStringLiteral("Required") : QStringLiteral("Optional"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and the hand cursor would
    // not appear on hovering over the link.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Every measure of the row is scaled by the zoom, so a change of units needs a new size hint
    // as well as a repaint.
    connect(&UiScale::instance(), &UiScale::unitsChanged, this, [this] {
        updateGeometry();
        update();
    });
}

// Setting the same value again emits nothing. The flag is stored before the signal goes out,
// because the screen's slot reads isChecked() to decide on the button.
void ConsentRow::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
    emit toggled(checked);
}

// Centred vertically at the left edge. At zoom 1, a row 46 high puts the 18 box at y = (46 - 18) /
// 2 = 14, which equals the row padding.
QRectF ConsentRow::boxRect() const
{
    const double box = zoomed(kBox);
    return {0, (height() - box) / 2.0, box, box};
}

// The hit area of the linked words, which has to stay in step with where paintContent draws them:
// same font, same left edge and the prefix width added. A row without a link gives an empty
// rectangle, which contains no point, so the whole row ticks the box.
QRectF ConsentRow::linkRect() const
{
    if (m_link.isEmpty())
        return {};
    const QFontMetricsF metrics(DsType::body().font());
    // At zoom 1 the label starts at 18 + 12 = 30; a prefix 90 wide then puts the link at x = 120.
    const double left = zoomed(kBox + kBoxGap) + metrics.horizontalAdvance(m_prefix);
    const double line = metrics.height();
    return {left, (height() - line) / 2.0, metrics.horizontalAdvance(m_link), line};
}

QSize ConsentRow::sizeHint() const
{
    const TextStyle style = DsType::body();
    const QFontMetricsF metrics(style.font());
    const double text = metrics.horizontalAdvance(label());
    // The taller of text line and box sets the height, so neither is cut when the other is small.
    // At zoom 1 a line of 18 or less gives 18 + 2 * 14 = 46.
    const double line = std::max(style.lineHeight(), zoomed(kBox));
    return {int(std::ceil(zoomed(kBox + kBoxGap) + text)), int(std::ceil(line + 2 * zoomed(kRowPadding)))};
}

void ConsentRow::paintContent(QPainter &painter, const QRectF &)
{
    const ConsentRowStyle &st = consentRowStyle();
    // The rule under the row.
    painter.fillRect(QRectF(0, height() - 1, width(), 1), QColor::fromRgba(st.rule));

    // The half-pixel inset centres the 1-pixel border on a pixel instead of smearing it over two:
    // a box from 0 to 18 is drawn from 0.5 to 17.5.
    const QRectF box = boxRect().adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = zoomed(3);
    if (m_checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(st.checkedBox));
        painter.drawRoundedRect(box, radius, radius);
        QPen tick(QColor::fromRgba(st.tick), zoomed(2), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        painter.setBrush(Qt::NoBrush);
        // The tick's points are fractions of the box side, so it scales with the zoom. For a side
        // of 17 its lowest point lies at about (7.3, 11.9) from the box corner.
        const QPointF o = box.topLeft();
        const double s = box.width();
        painter.drawPolyline(QPolygonF{o + QPointF(0.25 * s, 0.52 * s), o + QPointF(0.43 * s, 0.70 * s),
                                       o + QPointF(0.76 * s, 0.32 * s)});
    } else {
        painter.setPen(QPen(QColor::fromRgba(hasFocus() ? st.boxBorderFocused : st.boxBorder), 1));
        painter.setBrush(QColor::fromRgba(st.box));
        painter.drawRoundedRect(box, radius, radius);
    }

    const TextStyle style = DsType::body();
    QFont font = style.font();
    const QFontMetricsF metrics(font);
    // drawText takes a baseline, not a top edge. In a row 46 high, a font of height 16 and ascent
    // 12 gives (46 - 16) / 2 + 12 = 27.
    const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
    const double left = zoomed(kBox + kBoxGap);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(st.text));
    painter.drawText(QPointF(left, baseline), m_prefix);
    if (!m_link.isEmpty()) {
        font.setUnderline(true);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(st.link));
        // The offset comes from the metrics taken before the underline was set, the same ones
        // linkRect uses; an underline does not alter the advance.
        painter.drawText(QPointF(left + metrics.horizontalAdvance(m_prefix), baseline), m_link);
    }
}

void ConsentRow::mouseMoveEvent(QMouseEvent *event)
{
    setCursor(linkRect().contains(event->position()) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

// The flag passes the release position on to onActivated, which has no event to look at. It
// therefore has to be set before the base class handles the release.
void ConsentRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The linked words open their page; the rest of the row ticks the box.
    m_releaseOnLink = event->button() == Qt::LeftButton && linkRect().contains(event->position());
    PressableWidget::mouseReleaseEvent(event);
    // Cleared at once, so an activation that does not come from a release on the link toggles the
    // box instead of opening the page.
    m_releaseOnLink = false;
}

void ConsentRow::onActivated()
{
    if (m_releaseOnLink)
        emit linkActivated();
    else
        setChecked(!m_checked);
}

// ---- screen ----

EndUserLicenseAgreementScreen::EndUserLicenseAgreementScreen(bool isReconsent, EulaScreenServices services,
                                                             QWidget *parent)
    : QWidget(parent), m_isReconsent(isReconsent), m_with(std::move(services)), m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("endUserLicenseAgreementScreen"));
    // The product-mark loader alone while the existing consent is looked up.
    auto *loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new KestrevanLoader(40), 0, Qt::AlignCenter);
    m_stack->addWidget(loading);
}

EndUserLicenseAgreementScreen::~EndUserLicenseAgreementScreen() = default;

// The first paint queues the start step instead of calling it, so the form is not built in the
// middle of painting. Later paints just fill the background.
void EndUserLicenseAgreementScreen::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(licenseScreenStyle().background));
    if (m_painted)
        return;
    m_painted = true;
    QMetaObject::invokeMethod(this, &EndUserLicenseAgreementScreen::start, Qt::QueuedConnection);
}

void EndUserLicenseAgreementScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page covered by its own children may get no paint of its own: the frame being drawn
    // for this show is queued ahead of this call.
    QMetaObject::invokeMethod(this, &EndUserLicenseAgreementScreen::start, Qt::QueuedConnection);
}

// Fills the gaps the caller left: values handed in win, and the defaults come from the auth
// provider and the app configuration. It has to run before steamId() and needsReconsent() are
// used, as m_auth is set here.
void EndUserLicenseAgreementScreen::resolveServices()
{
    m_auth = m_with.auth;
    if (!m_with.clearReconsentRequired) {
        // The cast gives null when the auth source is not an AuthProvider, and the default
        // callback then does nothing.
        QPointer<AuthProvider> provider(qobject_cast<AuthProvider *>(m_with.auth));
        m_with.clearReconsentRequired = [provider] {
            if (provider)
                provider->clearReconsentRequired();
        };
    }
    if (m_with.termsOfUseUrl.isEmpty())
        m_with.termsOfUseUrl = QUrl(AppConfig::termsOfUseUrl());
    if (m_with.privacyPolicyUrl.isEmpty())
        m_with.privacyPolicyUrl = QUrl(AppConfig::privacyPolicyUrl());
}

QString EndUserLicenseAgreementScreen::steamId() const
{
    return m_auth ? m_auth->steamId() : QString();
}

void EndUserLicenseAgreementScreen::start()
{
    // Both the show and the paint can queue this call, and a later show queues it again; the flag
    // lets the first one through.
    if (m_started)
        return;
    m_started = true;
    resolveServices();
    // The lookup is skipped when consent has to be given again. A recorded consent would otherwise
    // send the user straight on, without the updated documents ever being shown.
    const bool reconsentRequired = m_auth && m_auth->needsReconsent();
    if (!reconsentRequired && !m_isReconsent)
        checkExistingConsent();
    else
        showForm();
}

// Ends in one of two ways: a consent found and adopted leads to the set-up route, and anything
// else, including a missing service or an exception while adopting, leads to the form.
void EndUserLicenseAgreementScreen::checkExistingConsent()
{
    if (!m_with.consent) {
        showForm();
        return;
    }
    // Kept for the callback, so the acceptance is stored for the account that was asked about even
    // if the signed-in one changes meanwhile.
    const QString id = steamId();
    // No time limit: the form waits for the answer. Nothing arrives once the screen is gone.
    m_with.consent->getConsentSnapshot(id, this, [this, id](const ConsentSnapshot &snapshot) {
        if (snapshot.lookup != ConsentLookup::hasConsent) {
            showForm();
            return;
        }
        try {
            // The account's recorded choice becomes the local one.
            const bool telemetry = snapshot.telemetryConsent.value_or(false);
            // A consent with no telemetry answer clears the stored choice instead of storing a
            // refusal, so "not answered" stays distinct from "no". Telemetry itself is switched
            // off in both cases.
            if (m_with.storage) {
                if (snapshot.telemetryConsent)
                    m_with.storage->setTelemetrySelected(telemetry);
                else
                    m_with.storage->clearTelemetrySelected();
            }
            if (m_with.telemetry)
                m_with.telemetry->setEnabled(telemetry);
            if (m_with.storage)
                m_with.storage->acceptEulaForSteamId(id);
        } catch (...) {
            log(QStringLiteral("[EULA] Failed to adopt the existing consent: ") + errorText(std::current_exception()));
            showForm();
            return;
        }
        if (m_with.go)
            m_with.go(routes::gsiSetup);
    });
}

void EndUserLicenseAgreementScreen::showForm()
{
    m_checking = false;
    if (m_form) {
        m_stack->setCurrentWidget(m_form->parentWidget() ? m_form->parentWidget() : m_form);
        return;
    }
    // Fixed when the form is built, so the heading does not change when Continue clears the
    // re-consent requirement.
    m_reconsentVariant = m_isReconsent || (m_auth && m_auth->needsReconsent());

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("eula.column"));
    auto *layout = new QVBoxLayout(column);
    setZoomedMargins(layout, QMargins(0, 48, 0, 48));
    layout->setSpacing(0);

    layout->addWidget(new HeaderBand(
        m_reconsentVariant ? QStringLiteral("We've updated our terms") : QStringLiteral("Before we get started"),
        m_reconsentVariant ? QStringLiteral("Review and accept the updated documents to keep using Kestrevan.")
                           : QStringLiteral("Review and accept these to start using Kestrevan."),
        QStringLiteral("eula.header"), QStringLiteral("Terms and consent"),
        new KestrevanMark(32, licenseScreenStyle().mark, true), HeaderBand::Alignment::Center));
    addZoomedSpacing(layout, 28);

    // The order matters: refreshButton and onContinue read rows 0 and 1 as the required ones and
    // row 2 as the telemetry choice.
    m_rows[0] = new ConsentRow(QStringLiteral("I agree to the "), QStringLiteral("Terms of Use"), true);
    m_rows[1] = new ConsentRow(QStringLiteral("I have read the "), QStringLiteral("Privacy Policy"), true);
    m_rows[2] = new ConsentRow(QStringLiteral("I consent to telemetry to help improve Kestrevan"), QString(), false);
    for (ConsentRow *row : m_rows)
        connect(row, &ConsentRow::toggled, this, &EndUserLicenseAgreementScreen::refreshButton);
    // The address is read from m_with at the click, and the row's toggle signal is not involved,
    // so opening a document never ticks its box.
    connect(m_rows[0], &ConsentRow::linkActivated, this, [this] { openUrl(m_with.termsOfUseUrl); });
    connect(m_rows[1], &ConsentRow::linkActivated, this, [this] { openUrl(m_with.privacyPolicyUrl); });
    RevealGroupOptions rowsReveal;
    rowsReveal.onceKey = QStringLiteral("eula.rows");
    layout->addWidget(new RevealGroup({m_rows[0], m_rows[1], m_rows[2]}, rowsReveal));
    addZoomedSpacing(layout, 24);

    // The button gets a layout of its own because refreshButton replaces the widget; the slot
    // keeps its place between the rows and the error line.
    m_buttonSlot = new QVBoxLayout;
    m_buttonSlot->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_buttonSlot);

    m_error = new CrossFadeSwitcher(Qt::AlignLeft | Qt::AlignTop);
    m_error->setObjectName(QStringLiteral("eula.errorSlot"));
    addZoomedSpacing(layout, 12);
    layout->addWidget(m_error);
    addZoomedSpacing(layout, 12);

    auto *footnote = new StyledText(QStringLiteral("You can update your telemetry preference anytime in Settings."));
    footnote->followStyle([] { return DsType::small(); });
    footnote->setObjectName(QStringLiteral("eula.footnote"));
    layout->addWidget(footnote, 0, Qt::AlignHCenter);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("eula.scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The page has to grow with the viewport, or the stretches above and below the column would
    // have no spare height to share.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setAutoFillBackground(false);
    auto *centred = new CentredColumn(column, kMaxWidth);
    centred->setAutoFillBackground(false);
    // Centred vertically while the column is shorter than the page.
    auto *page = new QWidget;
    auto *pageLayout = new QVBoxLayout(page);
    setZoomedMargins(pageLayout, QMargins(24, 0, 24, 0));
    pageLayout->addStretch(1);
    pageLayout->addWidget(centred);
    pageLayout->addStretch(1);
    // QScrollArea::setWidget turns on the page's background filling, so switching it off has to
    // come after this call.
    scroll->setWidget(page);
    // Transparent all the way down, over the screen's own background.
    page->setAutoFillBackground(false);
    m_form = column;
    m_stack->addWidget(scroll);
    m_stack->setCurrentWidget(scroll);
    // Called last, once rows, button slot and error slot exist: the first refresh creates the
    // button and the second puts the empty line in place.
    refreshButton();
    refreshError();
}

// Builds a new button whenever its text or enabled state has to change, and does nothing before
// the form exists.
void EndUserLicenseAgreementScreen::refreshButton()
{
    if (!m_buttonSlot)
        return;
    // The telemetry row does not count here, since it is optional.
    const bool enabled = m_rows[0]->isChecked() && m_rows[1]->isChecked() && !m_saving;
    const QString text = m_saving ? QStringLiteral("Saving…") : QStringLiteral("Continue");
    // Nothing to do when the button already matches. Toggling telemetry with both required rows
    // ticked ends here, and the button keeps its focus.
    if (m_button && m_button->text() == text && m_button->isEnabled() == enabled)
        return;
    // Read before the old button is hidden, because hiding a widget takes its focus away.
    const bool hadFocus = m_button && m_button->hasFocus();
    if (m_button) {
        m_buttonSlot->removeWidget(m_button);
        m_button->hide();
        // Deletion is deferred because this can run inside the old button's own click: onContinue
        // calls refreshButton while that button is still handling it.
        m_button->deleteLater();
    }
    m_button = CustomButton::primary(enabled ? std::function<void()>([this] { onContinue(); }) : nullptr,
                                     {.text = text, .isFullWidth = true});
    m_button->setObjectName(QStringLiteral("eula.continue"));
    m_buttonSlot->addWidget(m_button);
    // Keyboard focus passes to the replacement only if it is enabled, as a disabled widget cannot
    // take it.
    if (hadFocus && enabled)
        m_button->setFocus();
}

// The switcher's key tells the error line from the blank one, so the result is null while no
// failure is shown.
QWidget *EndUserLicenseAgreementScreen::recordErrorLine() const
{
    return m_error && m_error->currentKey() == kRecordErrorKey ? m_error->currentChild() : nullptr;
}

void EndUserLicenseAgreementScreen::refreshError()
{
    if (!m_error)
        return;
    if (!m_recordFailed) {
        m_error->switchTo(new NoLine, QStringLiteral("none"), errorTransition());
        return;
    }
    auto *line = new StyledText(kRecordErrorText);
    line->followStyle([] { return DsType::small().withColor(licenseScreenStyle().error); });
    line->setObjectName(kRecordErrorKey);
    m_error->switchTo(line, kRecordErrorKey, errorTransition());
}

// Checks the ticks and the saving flag again instead of relying on the button's state, so a call
// by another route can neither record without both required ticks nor start a second recording
// during the first.
void EndUserLicenseAgreementScreen::onContinue()
{
    if (!m_form || !m_rows[0]->isChecked() || !m_rows[1]->isChecked() || m_saving)
        return;
    // Both flags change before the refreshes, which read them: the button turns to "Saving…" and
    // an error left from an earlier try fades out.
    m_saving = true;
    m_recordFailed = false;
    refreshButton();
    refreshError();

    // Taken now because the rows can still be toggled while the recording runs; what is stored
    // locally has to equal what was sent.
    const QString id = steamId();
    const bool telemetry = m_rows[2]->isChecked();
    QPointer<EndUserLicenseAgreementScreen> self(this);
    // The common end of every failed step. It logs even when the screen has gone; otherwise it
    // drops the saving flag, so that the user can try again, and shows the error line.
    auto fail = [self](const std::exception_ptr &error) {
        log(QStringLiteral("[EULA] Failed to record consent: ") + errorText(error));
        log(QStringLiteral("[EULA] Stack trace: ") + currentStackTrace());
        if (!self)
            return;
        self->m_saving = false;
        self->m_recordFailed = true;
        self->refreshButton();
        self->refreshError();
    };
    if (!m_with.consent) {
        fail(std::make_exception_ptr(std::runtime_error("consent service unavailable")));
        return;
    }
    // The answer is taken even if the screen has gone meanwhile: the consent is recorded then.
    EulaScreenServices with = m_with;
    // The application is the context here, not this screen as in the lookup, so the callback can
    // run after the screen is deleted. Inside it, the screen is reached only through the guarded
    // self and the services through the copy.
    m_with.consent->recordConsent(
        id, telemetry, QCoreApplication::instance(),
        [self, with, id, telemetry, fail](const QString &, const std::exception_ptr &error) {
            if (error) {
                fail(error);
                return;
            }
            // Local state changes only after the service has accepted the record. An exception
            // here is treated like a failed recording, so Continue can be pressed again.
            try {
                if (with.storage)
                    with.storage->setTelemetrySelected(telemetry);
                if (with.telemetry)
                    with.telemetry->setEnabled(telemetry);
                // Without an account id there is nothing to file the acceptance under, so this
                // step is skipped.
                if (with.storage && !id.isEmpty())
                    with.storage->acceptEulaForSteamId(id);
                if (with.clearReconsentRequired)
                    with.clearReconsentRequired();
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            // The store writes later; the next start reads the consent from the disk (error
            // reports start from it), so the screen is left once it is there.
            QFuture<void> written = with.storage ? with.storage->flush() : QtFuture::makeReadyFuture();
            // With no storage the future is already finished, and the same path leads on to the
            // navigation. The lambda is mutable because waitForFinished() is not a const method.
            onFutureResult(written, QCoreApplication::instance(), [self, with, fail, written]() mutable {
                try {
                    written.waitForFinished(); // rethrows what the write failed with
                } catch (...) {
                    fail(std::current_exception());
                    return;
                }
                // Saving stays on: the screen is left.
                if (self && with.go)
                    with.go(routes::gsiSetup);
            });
        });
}

bool EndUserLicenseAgreementScreen::isWebLink(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

// Accepts nothing but a real boolean. A string "true" or a number 1 gives false, although
// QVariant::toBool alone would turn either into true.
bool EndUserLicenseAgreementScreen::reconsentFrom(const ScreenArguments &arguments)
{
    const QVariant flag = arguments.value(route_extras::isReconsent);
    return flag.typeId() == QMetaType::Bool && flag.toBool();
}

// True only when the link passes the check and the handed-in opener reports success; with no
// opener set the result is false.
bool EndUserLicenseAgreementScreen::openUrl(const QUrl &url)
{
    if (!isWebLink(url)) {
        qWarning().noquote() << "[EULA] refused a link that is not http or https";
        return false;
    }
    return m_with.openUrl && m_with.openUrl(url);
}

} // namespace kestrevan
