#pragma once

#include "core/navigation/routing_table.h"
#include "presentation/widgets/custom/pressable_widget.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QStackedLayout;
class QVBoxLayout;

namespace kestrevan {

class AuthSource;
class ConsentService;
class CrossFadeSwitcher;
class CustomButton;
class StorageService;
class TelemetryService;

// What the terms screen works with; the composition root fills it. Absent services are not
// used; empty document pages are the configured ones.
struct EulaScreenServices {
    AuthSource *auth = nullptr;
    std::function<void()> clearReconsentRequired{};
    ConsentService *consent = nullptr;
    StorageService *storage = nullptr;
    TelemetryService *telemetry = nullptr;
    std::function<void(const QString &location)> go{};
    // Opens a document page; false when it could not.
    std::function<bool(const QUrl &url)> openUrl{};
    QUrl termsOfUseUrl{};
    QUrl privacyPolicyUrl{};
};

// One row of the terms form: a check box and its label, whose linked words (if any) open their
// page instead of ticking the box when clicked; a thin rule under it. The keyboard ticks the box.
class ConsentRow final : public PressableWidget {
    Q_OBJECT

public:
    ConsentRow(const QString &prefix, const QString &link, bool required, QWidget *parent = nullptr);

    bool isChecked() const { return m_checked; }
    void setChecked(bool checked);
    bool isRequired() const { return m_required; }
    QString label() const { return m_prefix + m_link; }
    // Where the linked words are drawn; empty without a link.
    QRectF linkRect() const;
    QRectF boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void toggled(bool checked);
    void linkActivated();

protected:
    void paintContent(QPainter &painter, const QRectF &rect) override;
    void onActivated() override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_prefix;
    QString m_link;
    bool m_required;
    bool m_checked = false;
    // Set during a release that lands on the linked words: that activation opens the page.
    bool m_releaseOnLink = false;
};

// "/end-user-license-agreement": the Terms of Use and Privacy Policy a signed-in user must accept,
// and the optional telemetry consent. An account that already has a consent record moves on
// without seeing the form; Continue records the consent and goes on to "/gsi-setup". The
// re-consent variant (asked for by the sign-in provider or by `isReconsent`) always shows the form.
class EndUserLicenseAgreementScreen final : public QWidget {
    Q_OBJECT

public:
    static inline const QString kRecordErrorKey = QStringLiteral("eula-record-error");
    static inline const QString kRecordErrorText =
        QStringLiteral("Your consent was not saved. Check your connection and select Continue again.");
    static constexpr std::chrono::milliseconds kErrorFade{220};
    static constexpr double kMaxWidth = 520;

    explicit EndUserLicenseAgreementScreen(bool isReconsent = false, EulaScreenServices services = {},
                                           QWidget *parent = nullptr);
    ~EndUserLicenseAgreementScreen() override;

    bool isReconsent() const { return m_isReconsent; }
    bool isChecking() const { return m_checking; }
    bool isSaving() const { return m_saving; }
    bool recordFailed() const { return m_recordFailed; }
    // Whether the form shows the re-consent texts; known once the form is built.
    bool showsReconsentVariant() const { return m_reconsentVariant; }

    // The form's parts, once it is built (nullptr before).
    ConsentRow *termsRow() const { return m_rows[0]; }
    ConsentRow *privacyRow() const { return m_rows[1]; }
    ConsentRow *telemetryRow() const { return m_rows[2]; }
    CustomButton *continueButton() const { return m_button; }
    // The red line while it is shown (a leaving one fades out on its own).
    QWidget *recordErrorLine() const;
    QWidget *form() const { return m_form; }

    // The first-frame step; runs once, on its own after the first paint.
    void start();
    void checkExistingConsent();
    void onContinue();
    // Opens a document page; only http and https links with a host reach the URL opener.
    bool openUrl(const QUrl &url);

    static bool isWebLink(const QUrl &url);
    // The route's re-consent flag: true only for a bool true.
    static bool reconsentFrom(const ScreenArguments &arguments);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void resolveServices();
    void showForm();
    void refreshButton();
    void refreshError();
    QString steamId() const;

    bool m_isReconsent;
    EulaScreenServices m_with;
    QPointer<AuthSource> m_auth;
    bool m_started = false;
    bool m_painted = false;
    bool m_checking = true;
    bool m_saving = false;
    bool m_recordFailed = false;
    bool m_reconsentVariant = false;
    QStackedLayout *m_stack;
    QWidget *m_form = nullptr;
    ConsentRow *m_rows[3] = {nullptr, nullptr, nullptr};
    QVBoxLayout *m_buttonSlot = nullptr;
    CustomButton *m_button = nullptr;
    CrossFadeSwitcher *m_error = nullptr;
};

} // namespace kestrevan
