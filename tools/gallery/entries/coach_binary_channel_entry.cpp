// The "Experimental coach builds" row in its four looks: off, on, just saved and a failed save.
#include "../gallery_registry.h"
#include "components_page.h"

#include "core/errors/error_sink.h"
#include "core/services/key_value_box.h"
#include "core/services/storage_service.h"
#include "presentation/screens/settings/coach/coach_binary_channel_widget.h"
#include "presentation/screens/settings/widget/settings_kit.h"
#include "presentation/screens/settings/widget/settings_switch.h"

#include <QCoreApplication>
#include <QHash>
#include <QPromise>
#include <QTemporaryDir>

#include <stdexcept>

namespace kestrevan::gallery {
namespace {

// A box in memory whose writes can be made to fail.
class FixtureBox final : public KeyValueBox {
public:
    FixtureBox(std::optional<QString> track, bool failWrites) : m_failWrites(failWrites)
    {
        if (track)
            m_values.insert(QStringLiteral("coach_binary_track"), *track);
    }
    QString name() const override { return QStringLiteral("update_settings"); }
    std::optional<QJsonValue> get(const QString &key) const override
    {
        // Tells a missing key from a stored null: value() alone would give a null QJsonValue for
        // both.
        return m_values.contains(key) ? std::optional(m_values.value(key)) : std::nullopt;
    }
    QStringList keys() const override { return m_values.keys(); }
    void put(const QString &key, const QJsonValue &value) override
    {
        // Thrown before the insert, so a failed write leaves the old value in place.
        if (m_failWrites)
            throw std::runtime_error("disk full");
        m_values.insert(key, value);
    }
    void remove(const QStringList &keys) override
    {
        for (const QString &key : keys)
            m_values.remove(key);
    }
    void clear() override { m_values.clear(); }
    void compact() override {}

private:
    bool m_failWrites;
    QHash<QString, QJsonValue> m_values;
};

class NoReports final : public ErrorSink {
public:
    void recordError(const QString &, const QString &, const std::optional<QString> &) override {}
    void setCustomKey(const QString &, const QJsonValue &) override {}
};

// A store over fixture boxes, in a folder of its own (each store holds its folder's lock).
struct FixtureStore {
    // Only the update settings box gets the track and the failing writes; every other box the
    // service asks for starts empty and accepts writes.
    FixtureStore(std::optional<QString> track, bool failWrites)
        : storage(reports, {folder.path(), [track, failWrites](const QString &, const QString &name) {
                                const bool settings =
                                    name == QLatin1String(StorageService::kUpdateSettingsBox);
                                return std::make_unique<FixtureBox>(settings ? track : std::nullopt,
                                                                    settings && failWrites);
                            }})
    {
        storage.initialize();
    }

    // The order of these members matters: storage is built from the folder's path and the reports,
    // so it must come after both, and it is destroyed before the folder is removed.
    QTemporaryDir folder;
    NoReports reports;
    StorageService storage;
};

// Stands in for the confirmation dialog with a future that is already finished on return. The
// result has to be added before finish(), as later ones are ignored.
QFuture<bool> alwaysConfirm(QWidget *, const QString &, const QString &)
{
    QPromise<bool> promise;
    promise.start();
    promise.addResult(true);
    promise.finish();
    return promise.future();
}

// Each add() builds a separate store, so a write or a failure in one row cannot show in another.
class CoachBinaryChannelPage final : public ComponentsPage {
public:
    CoachBinaryChannelPage() : ComponentsPage(QStringLiteral("Settings · experimental coach builds"))
    {
        add(QStringLiteral("OFF (PRODUCTION)"), std::nullopt, false, false);
        add(QStringLiteral("ON (STORED \"Staging\")"), QStringLiteral("Staging"), false, false);
        add(QStringLiteral("SAVED AFTER CONFIRMING"), std::nullopt, false, true);
        // Here the confirmed change runs into FixtureBox::put(), which throws "disk full".
        add(QStringLiteral("SAVE FAILED"), std::nullopt, true, true);
        // The confirmed changes land on a later turn of the event loop.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

protected:
    void arrange() override
    {
        // add() appends to both lists together, so the group and the caption at one index belong
        // to each other.
        arrangeCaptionedColumn({m_groups.begin(), m_groups.end()}, m_captions, 24);
    }

private:
    void add(const QString &caption, std::optional<QString> track, bool failWrites, bool toggle)
    {
        auto store = std::make_shared<FixtureStore>(std::move(track), failWrites);
        auto *panel = new CoachBinaryChannelWidget(store->storage, alwaysConfirm);
        m_stores.append(store);
        m_groups.append(new SettingsGroup(QStringLiteral("COACH"), {panel}, this));
        m_captions.append(caption);
        // The confirmation is immediate, but the change has not landed when this returns; the
        // constructor's event loop turns see to that.
        if (toggle)
            panel->toggle()->activate();
    }

    // Keeps each store alive after add() returns, as its panel still works on the storage in it.
    QList<std::shared_ptr<FixtureStore>> m_stores;
    QList<SettingsGroup *> m_groups;
    QStringList m_captions;
};

// Constructed before main() runs, so the page is given as a factory: widgets need the application
// object to exist first.
const Registration kEntry({
    QStringLiteral("settings_coach_binary_channel"),
    QStringLiteral("The experimental coach builds row: off, on, saved and a failed save"),
    kWindowSizes,
    [] { return std::make_unique<CoachBinaryChannelPage>(); },
});

} // namespace
} // namespace kestrevan::gallery
