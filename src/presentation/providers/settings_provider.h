#pragma once

#include "data/repositories/settings_repository.h"
#include "presentation/providers/change_notifier.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace kestrevan {

class Clock;

// What the settings provider works with, as the composition root fills it. Without a repository
// factory no report can be sent; without a clock the limit reads the process clock.
struct SettingsProviderDependencies {
    std::function<std::shared_ptr<SettingsRepository>(const QString &token)> makeRepository{};
    Clock *clock = nullptr;
};

// The settings screen's state: the diagnostics report upload and its limit of five reports an
// hour. The limit counts the successful uploads of this run; a restart forgets them. The provider
// is made once per run, so its list is the run's list.
class SettingsProvider final : public ChangeNotifier {
    Q_OBJECT

public:
    using Dependencies = SettingsProviderDependencies;

    static constexpr int kReportsPerHour = 5;
    static inline const QString kUploadFailed = QStringLiteral("Upload failed. Please try again.");

    explicit SettingsProvider(Dependencies dependencies = {});
    ~SettingsProvider() override;

    // A token other than the held one gets a repository of its own (an empty one too: the
    // upload then fails with the server's answer). The same token changes nothing.
    void updateAuth(const QString &token);

    // Sends one report with the held token. Does nothing while one is being sent or before any
    // token arrived. Does not check the limit: the row does.
    void uploadDiagnostics();
    // Five reports or more were sent less than a whole hour ago. Forgets the older ones.
    bool isRateLimited();

    QString token() const { return m_token; }
    bool hasRepository() const { return m_repository != nullptr; }
    bool isUploading() const { return m_uploading; }
    std::optional<QString> errorText() const { return m_error; }
    std::optional<QString> ticketId() const { return m_ticketId; }
    int uploadsCounted() const { return int(m_uploadTimes.size()); }

private:
    QDateTime now() const;

    Dependencies m_deps;
    QString m_token;
    std::shared_ptr<SettingsRepository> m_repository;
    bool m_uploading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_ticketId;
    QList<QDateTime> m_uploadTimes;
};

} // namespace kestrevan
