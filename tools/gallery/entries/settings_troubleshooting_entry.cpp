// The "TROUBLESHOOTING" group: sending a report, with a reference, and refused by the hourly limit.
#include "../gallery_registry.h"
#include "components_page.h"

#include "data/repositories/settings_repository.h"
#include "presentation/providers/settings_provider.h"
#include "presentation/screens/settings/troubleshooting/troubleshooting_group.h"

#include <QCoreApplication>
#include <QTimer>

namespace kestrevan::gallery {
namespace {

// Answers with a reference on the next turn, or never.
class FixtureDiagnosticsRepository final : public SettingsRepository {
public:
    explicit FixtureDiagnosticsRepository(bool answers) : m_answers(answers) {}

    // With m_answers false, done is not called at all, which holds the group in its sending state
    // for the picture.
    void uploadDiagnostics(const QString &, QObject *context, UploadDone done) override
    {
        if (!m_answers)
            return;
        // The zero timer fires on a later turn of the event loop, so the caller has returned
        // before done runs, as with a real request. The callback is copied into the lambda, and Qt
        // drops the call if context is destroyed first.
        QTimer::singleShot(0, context, [done] {
            done(DiagnosticsUploadResult::success(DiagnosticsUploadResponse{QStringLiteral("KV-7Q2M9"), {}}));
        });
    }

private:
    bool m_answers;
};

class TroubleshootingPage final : public ComponentsPage {
public:
    TroubleshootingPage() : ComponentsPage(QStringLiteral("Settings · troubleshooting"))
    {
        add(QStringLiteral("SENDING"), false, 1);
        add(QStringLiteral("WITH A REFERENCE"), true, 1);
        add(QStringLiteral("FIVE REPORTS THIS HOUR, THEN A SIXTH TAP"), true, 6);
    }

protected:
    void arrange() override { arrangeCaptionedColumn(m_groups, m_captions, 16); }

private:
    // A new provider per group keeps the groups independent: the six taps of the third do not
    // count towards the limit of the first two. The taps happen here in the constructor, so the
    // page is shown with the outcome in place.
    void add(const QString &caption, bool answers, int taps)
    {
        SettingsProvider::Dependencies with;
        with.makeRepository = [answers](const QString &) {
            return std::make_shared<FixtureDiagnosticsRepository>(answers);
        };
        auto *provider = new SettingsProvider(with);
        provider->setParent(this);
        // The token has to be set before the first tap, so that the provider acts for a signed-in
        // user.
        provider->updateAuth(QStringLiteral("gallery-token"));
        TroubleshootingServices services;
        services.settings = provider;
        auto *group = new TroubleshootingGroup(services, this);
        // The turns between taps let the zero timer deliver its answer before the next tap. With
        // six taps, five reports are answered and the sixth meets the limit. For the repository
        // that does not answer, the turns simply pass.
        for (int i = 0; i < taps; ++i) {
            group->reportIssue();
            for (int turn = 0; turn < 3; ++turn)
                QCoreApplication::processEvents();
        }
        m_groups.append(group);
        m_captions.append(caption);
    }

    QList<QWidget *> m_groups;
    QStringList m_captions;
};

const Registration kEntry({
    QStringLiteral("settings_troubleshooting"),
    QStringLiteral("The troubleshooting rows: sending, with a reference and past the hourly limit"),
    kWindowSizes,
    [] { return std::make_unique<TroubleshootingPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
