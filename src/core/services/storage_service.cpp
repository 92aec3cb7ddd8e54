/*
 * Keeps settings, sign-in data and caches in seven key-value boxes, plus per-feature cache stores
 * opened on request, behind a single-instance lock. initialize() takes the lock, opens the boxes
 * and sets m_initialized last; until then guarded operations return their fallback, while
 * featureCache and whole-box access throw. A typed getter or setter names a row, guardedRead,
 * guardedWrite or guardedRemove turns it into a key and a box, and guarded applies that
 * operation's failure rule. Larger operations run several steps inside one guarded call. Failures
 * of deferred writes arrive later through reportWriteFailure and end in the same report().
 */
#include "core/services/storage_service.h"

#include "core/di/process_instance.h"
#include "core/errors/error_log.h"
#include "core/errors/error_sink.h"
#include "core/errors/error_text.h"
#include "core/errors/file_system_exception.h"
#include "core/errors/stack_trace.h"
#include "core/services/cache_store.h"
#include "core/services/file_key_value_box.h"
#include "core/services/storage_lock.h"
#include "core/services/storage_paths.h"
#include "core/services/storage_settings.h"
#include "core/utils/clock.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <stdexcept>

namespace kestrevan {

using namespace storage;

namespace {

// A row's value read without its operation's rules, for a step inside a larger operation.
template <Kind K>
std::optional<typename Codec<K>::Stored> stored(const KeyValueBox &box, const Setting<K> &row)
{
    // The suffix is empty, so this serves rows that keep a single value, not one per Steam id.
    // What decode cannot turn into a value comes back empty; the row's fallback is not put in its
    // place.
    return Codec<K>::decode(box.get(row.keyFor({})));
}

} // namespace

StorageService::StorageService(ErrorSink &errors) : StorageService(errors, Options{}) {}

// m_clock is chosen from m_options after the parameter has been moved into it, so m_options has to
// be declared before m_clock in the class.
StorageService::StorageService(ErrorSink &errors, Options options)
    : m_errors(errors), m_options(std::move(options)), m_clock(m_options.clock ? *m_options.clock : Clock::instance())
{
}

StorageService::~StorageService()
{
    // Closes the boxes and caches while the lock is still held: members, m_lock among them, are
    // destroyed only after this body has run.
    close();
}

StorageService &StorageService::instance()
{
    return ProcessInstance<StorageService>::get();
}

// Works in the order folder, lock, stale copies, boxes, members. A failure throws and a later call
// starts over, because m_initialized is set at the very end; once it is set, further calls return
// at once.
void StorageService::initialize()
{
    if (m_initialized)
        return;
    const QString directory =
        m_options.directory.isEmpty() ? applicationSupportDirectory() : m_options.directory;
    qDebug().noquote() << "[StorageService] application support directory:" << directory;
    if (directory.isEmpty())
        throw FileSystemException(QStringLiteral("No application-support directory"), QString());
    // mkpath also succeeds when the folder already exists, so a normal restart passes here.
    if (!QDir().mkpath(directory))
        throw FileSystemException(QStringLiteral("Cannot create directory"), directory);

    // A failed open below leaves the lock held, so a retry in this process does not trip over it.
    if (!m_lock)
        m_lock = SingleInstanceLock::acquire(directory);
    // Only the lock's holder writes boxes: a temporary copy found now was left by a crash.
    FileKeyValueBox::removeStaleTemporaryCopies(directory);

    // An opener given in the options replaces openBoxFile altogether, so its boxes get neither the
    // write options nor the recovery report set up there.
    const BoxOpener open =
        m_options.openBox
            ? m_options.openBox
            : BoxOpener([this](const QString &dir, const QString &name) { return openBoxFile(dir, name); });
    // The boxes are opened into locals first. If the fourth open throws, the three already opened
    // are destroyed, the members stay as they were and a retry opens all seven again.
    auto gsi = open(directory, QString::fromLatin1(kGsiBox));
    auto cache = open(directory, QString::fromLatin1(kCacheBox));
    auto eula = open(directory, QString::fromLatin1(kEulaBox));
    auto auth = open(directory, QString::fromLatin1(kAuthBox));
    auto coachUpdater = open(directory, QString::fromLatin1(kCoachUpdaterBox));
    auto updateGuard = open(directory, QString::fromLatin1(kUpdateGuardBox));
    auto updateSettings = open(directory, QString::fromLatin1(kUpdateSettingsBox));

    m_directory = directory;
    // Parent folder of the feature caches: with a store in /data/app and no cache folder given,
    // the feature "builds" lives in /data/app/caches/builds.
    m_cacheDirectory = m_options.cacheDirectory.isEmpty() ? QDir(directory).filePath(QStringLiteral("caches"))
                                                          : m_options.cacheDirectory;
    m_gsiBox = std::move(gsi);
    m_cacheBox = std::move(cache);
    m_eulaBox = std::move(eula);
    m_authBox = std::move(auth);
    m_coachUpdaterBox = std::move(coachUpdater);
    m_updateGuardBox = std::move(updateGuard);
    m_updateSettingsBox = std::move(updateSettings);
    // Set last, since flush() and the work run by guarded dereference the boxes once this is true.
    m_initialized = true;
}

std::unique_ptr<KeyValueBox> StorageService::openBoxFile(const QString &directory, const QString &name) const
{
    FileKeyValueBox::WriteOptions writes;
    // A deferred write happens after put has returned, so its failure cannot reach the catch in
    // guarded; the callback takes it to reportWriteFailure instead. The callback holds `this`, so
    // a box must not outlive the service.
    if (m_options.writeBehind) {
        writes.writes = FileKeyValueBox::Writes::Deferred;
        writes.clock = &m_clock;
        writes.onWriteFailed = [this](const QString &error) { reportWriteFailure(error); };
    }
    auto box = FileKeyValueBox::open(directory, name, writes);
    // An unreadable box file does not stop start-up, but the loss is reported under "initialize"
    // with an empty key. This works although m_initialized is still false, because report() does
    // not check it.
    if (const auto aside = box->recoveredFrom()) {
        const QString message = QStringLiteral("unreadable box file %1 was moved to %2; the box starts empty")
                                    .arg(box->filePath(), *aside);
        qWarning().noquote() << "[StorageService]" << message;
        report(operation("initialize"), message, {});
    }
    return box;
}

// --- writes -------------------------------------------------------------------------------------

QFuture<void> StorageService::flush()
{
    // Before initialize() the box pointers are null, so there is nothing to wait for and a
    // finished future is returned.
    if (!m_initialized)
        return QtFuture::makeReadyFuture();
    QList<QFuture<void>> writes;
    for (const auto *box : {&m_gsiBox, &m_cacheBox, &m_eulaBox, &m_authBox, &m_coachUpdaterBox, &m_updateGuardBox,
                            &m_updateSettingsBox})
        writes.append((*box)->flush());
    for (const auto &[feature, cache] : m_featureCaches)
        writes.append(cache->flush());
    // whenAll finishes once every write has finished, failed or not, so one failure does not cut
    // the others short. The returned future then carries the first failure in list order: the
    // boxes as listed above, then the feature caches.
    return QtFuture::whenAll(writes.begin(), writes.end()).then([](const QList<QFuture<void>> &done) {
        for (QFuture<void> write : done)
            write.waitForFinished(); // rethrows what the write failed with
    });
}

void StorageService::close()
{
    // Does not ask for m_initialized, because the destructor also runs after a failed or missing
    // initialize(); boxes that were never opened are null and skipped.
    for (const auto *box : {&m_gsiBox, &m_cacheBox, &m_eulaBox, &m_authBox, &m_coachUpdaterBox, &m_updateGuardBox,
                            &m_updateSettingsBox}) {
        if (*box)
            (*box)->close();
    }
    for (const auto &[feature, cache] : m_featureCaches)
        cache->close();
}

// Takes failures that surface after the operation behind them may have returned. They are filed
// under "flush" with an empty key, because the callbacks bring only the error text.
void StorageService::reportWriteFailure(const QString &error) const
{
    qWarning().noquote() << "[StorageService] flush failed:" << error;
    report(operation("flush"), error, {});
}

// Creates a feature's cache on first use and returns the same one afterwards. `bounds` counts only
// on the creating call; a later call with other bounds gets the existing store unchanged. The
// store is held by pointer, so the returned reference survives further caches being added.
CacheStore &StorageService::featureCache(const QString &feature, const CacheBounds &bounds)
{
    // The name becomes a folder name below, so the pattern admits no separators or dots:
    // "hero_stats" passes, "../x" and "Hero" throw.
    static const QRegularExpression name(QStringLiteral("^[a-z0-9_]+$"));
    if (!name.match(feature).hasMatch())
        throw std::invalid_argument("StorageService: a feature cache name is lower-case letters, digits and _");
    // Throws where guarded would fall back: the caller needs a real store, and m_cacheDirectory is
    // not settled before initialize().
    if (!m_initialized)
        throw std::logic_error("StorageService: feature cache " + feature.toStdString() + " opened before initialize()");
    auto &cache = m_featureCaches[feature];
    if (!cache) {
        CacheStore::Options options;
        options.directory = QDir(m_cacheDirectory).filePath(feature);
        options.bounds = bounds;
        options.clock = &m_clock;
        options.reportWriteFailure = [this](const QString &error) { reportWriteFailure(error); };
        // Unlike a write failure, a corrupt entry brings its key along, which report() passes on
        // if the operation asks for it.
        options.reportCorruptEntry = [this](const QString &error, const QString &key) {
            report(operation("featureCache"), error, key);
        };
        cache = std::make_unique<CacheStore>(std::move(options));
    }
    return *cache;
}

// Reaches the caches opened through featureCache. The stores are emptied but stay in the map, so
// references handed out earlier remain valid.
void StorageService::clearFeatureCaches()
{
    for (const auto &[feature, cache] : m_featureCaches)
        cache->clear();
}

// --- failure handling ---------------------------------------------------------------------------

void StorageService::report(const Operation &operation, const QString &error, const QString &key) const
{
    // The trace starts in the public operation: this function and the helpers between it and the
    // operation (all named guarded...) are left out.
    static const QStringList helpers{QStringLiteral("kestrevan::StorageService::report"),
                                     QStringLiteral("kestrevan::StorageService::guarded")};
    m_errors.recordError(error, currentStackTrace(helpers), failureReason(operation));
    // A custom key is kept for later reports as well, so it is set only for operations marked for
    // it.
    if (operation.reportsCacheKey)
        m_errors.setCustomKey(QStringLiteral("cache_key"), key);
}

// `work` is a std::function so that this frame has a name in the reported stack trace (an
// instantiation over a lambda of a non-template function would not) and can be skipped there.
template <typename Result>
Result StorageService::guarded(const Operation &operation, const QString &key, Result fallback,
                               const std::type_identity_t<std::function<Result()>> &work) const
{
    Q_ASSERT_X(operation.name, "StorageService", "a row used through an operation it does not have");
    // Comes before the failure rules, so before initialize() even an Unhandled operation answers
    // with the fallback. It also keeps box() away from null pointers.
    if (!m_initialized)
        return fallback;
    // Runs outside the try, so an exception reaches the caller untouched and unreported.
    if (operation.onFailure == OnFailure::Unhandled)
        return work();
    try {
        return work();
    } catch (...) {
        // With a fallback of false, Default returns false silently, ReportRethrow reports and
        // throws again, and what remains reports and returns false.
        if (operation.onFailure == OnFailure::Default)
            return fallback;
        const QString error = errorText(std::current_exception());
        qWarning().noquote() << "[StorageService]" << operation.name << "failed:" << error;
        report(operation, error, key);
        // The bare throw passes on the original exception with its own type, so it has to stay
        // inside this handler.
        if (operation.onFailure == OnFailure::ReportRethrow)
            throw;
        return fallback;
    }
}

// The row's fallback serves twice: as the answer when decode yields nothing, which is no failure
// and is not reported, and as the answer of guarded before initialize() or after a swallowed
// exception.
template <Kind K> auto StorageService::guardedRead(const Setting<K> &row, const QString &keySuffix) const
{
    const QString key = row.keyFor(keySuffix);
    // The return type is spelled out because the two returns may differ in type: the decoded value
    // and the one built from the row's fallback.
    return guarded(row.read, key, ValueOf<K>(row.fallback), [&]() -> ValueOf<K> {
        if (auto value = Codec<K>::decode(box(row.box).get(key)))
            return *value;
        return ValueOf<K>(row.fallback);
    });
}

// The result is true once put has returned, and false before initialize() or when the write's rule
// swallows the exception. With deferred writes, true does not yet mean that the file has been
// written.
template <Kind K, typename Value>
bool StorageService::guardedWrite(const Setting<K> &row, const Value &value, const QString &keySuffix)
{
    const QString key = row.keyFor(keySuffix);
    return guarded(row.write, key, false, [&] {
        box(row.box).put(key, Codec<K>::encode(value));
        return true;
    });
}

// Returns true as soon as remove comes back, without looking whether the key was there.
template <Kind K> bool StorageService::guardedRemove(const Setting<K> &row, const QString &keySuffix)
{
    const QString key = row.keyFor(keySuffix);
    return guarded(row.remove, key, false, [&] {
        box(row.box).remove({key});
        return true;
    });
}

// Dereferences without a check. The pointers are null until initialize() has finished, so call
// this only from work run by guarded, which returns earlier in that case.
KeyValueBox &StorageService::box(Box box) const
{
    switch (box) {
    case Box::Gsi:
        return *m_gsiBox;
    case Box::Cache:
        return *m_cacheBox;
    case Box::Eula:
        return *m_eulaBox;
    case Box::Auth:
        return *m_authBox;
    case Box::CoachUpdater:
        return *m_coachUpdaterBox;
    case Box::UpdateGuard:
        return *m_updateGuardBox;
    case Box::UpdateSettings:
        return *m_updateSettingsBox;
    }
    // Reached only when no case matches. The switch has no default, so compilers can warn when an
    // enumerator lacks a case.
    throw std::logic_error("StorageService: unknown box");
}

// --- gsi_box ------------------------------------------------------------------------------------

bool StorageService::autoHideDuringMatches() const
{
    return guardedRead(kAutoHideDuringMatches);
}
void StorageService::setAutoHideDuringMatches(bool value)
{
    guardedWrite(kAutoHideDuringMatches, value);
}
bool StorageService::coachInBotLobbies() const
{
    return guardedRead(kCoachInBotLobbies);
}
void StorageService::setCoachInBotLobbies(bool value)
{
    guardedWrite(kCoachInBotLobbies, value);
}
bool StorageService::matchLogAutoUpload() const
{
    return guardedRead(kMatchLogAutoUpload);
}
void StorageService::setMatchLogAutoUpload(bool value)
{
    guardedWrite(kMatchLogAutoUpload, value);
}
// Removes the choice instead of storing false, so the next read gives the row's fallback, as if
// nothing had been chosen.
void StorageService::clearMatchLogAutoUpload()
{
    guardedRemove(kMatchLogAutoUpload);
}

std::optional<QString> StorageService::gsiAuthToken() const
{
    return guardedRead(kGsiAuthToken);
}
// Passes on guardedWrite's result so that the caller can tell when the token was not stored; the
// void setters drop it.
bool StorageService::setGsiAuthToken(const QString &token)
{
    return guardedWrite(kGsiAuthToken, token);
}

bool StorageService::isGsiConfigured() const
{
    // One guarded call covers both rows, so a failure falls under isGsiConfigured's own rule. The
    // file is looked up on disk each time: if /cfg/gsi.cfg was recorded and has since been
    // deleted, the answer is false although the flag is still true.
    return guarded(operation("isGsiConfigured"), {}, false, [&] {
        const KeyValueBox &gsi = box(Box::Gsi);
        if (!stored(gsi, kGsiConfigured).value_or(false))
            return false;
        const auto path = stored(gsi, kGsiConfigPath);
        return path && !path->isEmpty() && QFileInfo::exists(*path);
    });
}

void StorageService::markGsiConfigured(const QString &configPath, const QString &installPath)
{
    // All four rows are written by markGsiConfigured, so the first failure stops the rest.
    guardedWrite(kGsiConfigured, true);
    guardedWrite(kDotaInstallPath, installPath);
    guardedWrite(kGsiConfigPath, configPath);
    guardedWrite(kGsiSetupDate, localIsoTimestamp(Clock::instance().wallNow()));
}

std::optional<QString> StorageService::gsiConfigPath() const
{
    return guardedRead(kGsiConfigPath);
}
std::optional<QString> StorageService::dotaInstallPath() const
{
    return guardedRead(kDotaInstallPath);
}
std::optional<QString> StorageService::getGsiSetupDate() const
{
    return guardedRead(kGsiSetupDate);
}

std::optional<double> StorageService::uiScale() const
{
    return guardedRead(kUiScale);
}

// No scale means removing the row, after which uiScale() gives the row's fallback.
void StorageService::setUiScale(std::optional<double> scale)
{
    if (scale)
        guardedWrite(kUiScale, *scale);
    else
        guardedRemove(kUiScale);
}

std::optional<HotkeyBindingModel> StorageService::getHotkeyBindings() const
{
    return guardedRead(kHotkeyBindings);
}
void StorageService::saveHotkeyBindings(const HotkeyBindingModel &model)
{
    guardedWrite(kHotkeyBindings, model);
}

// --- guided tour --------------------------------------------------------------------------------

bool StorageService::isWelcomeTourCompleted() const
{
    return guardedRead(kWelcomeTourCompleted);
}
void StorageService::setWelcomeTourCompleted(bool value)
{
    // A false written here does not outlast clearCacheOnQuit(), which keeps the tour flags only
    // while they are true; the next read then gives the row's fallback.
    guardedWrite(kWelcomeTourCompleted, value);
}
std::optional<QString> StorageService::welcomeTourMode() const
{
    return guardedRead(kWelcomeTourMode);
}
void StorageService::setWelcomeTourMode(const QString &mode)
{
    guardedWrite(kWelcomeTourMode, mode);
}
bool StorageService::isWelcomeTourPausedAtSessionEnd() const
{
    return guardedRead(kWelcomeTourPaused);
}
void StorageService::setWelcomeTourPausedAtSessionEnd(bool value)
{
    guardedWrite(kWelcomeTourPaused, value);
}
bool StorageService::isWelcomeTourSessionEndSeen() const
{
    return guardedRead(kWelcomeTourSessionEndSeen);
}
void StorageService::setWelcomeTourSessionEndSeen(bool value)
{
    guardedWrite(kWelcomeTourSessionEndSeen, value);
}

// --- eula_box -----------------------------------------------------------------------------------

bool StorageService::isTelemetrySelected() const
{
    return guardedRead(kTelemetrySelected);
}
void StorageService::setTelemetrySelected(bool value)
{
    guardedWrite(kTelemetrySelected, value);
}
// Not the same as storing false: with the row gone, isTelemetrySelected() gives the row's fallback
// again. clearAuthSession() uses this to drop the choice.
void StorageService::clearTelemetrySelected()
{
    guardedRemove(kTelemetrySelected);
}

// The Steam id is the key suffix, so each account has its own row. An empty id names no account
// and is answered with false before the store is read.
bool StorageService::isEulaAcceptedForSteamId(const QString &steamId) const
{
    return !steamId.isEmpty() && guardedRead(kEulaAccepted, steamId);
}

// An empty id is ignored silently, which matches the read: that answers false for it anyway.
void StorageService::acceptEulaForSteamId(const QString &steamId)
{
    if (!steamId.isEmpty())
        guardedWrite(kEulaAccepted, true, steamId);
}

void StorageService::resetEulaForSteamId(const QString &steamId)
{
    guardedRemove(kEulaAccepted, steamId);
}

// Follows the scheme of the EULA rows: one row per Steam id, and an empty id counts as not
// complete.
bool StorageService::isSignupCompleteForSteamId(const QString &steamId) const
{
    return !steamId.isEmpty() && guardedRead(kSignupComplete, steamId);
}

void StorageService::markSignupCompleteForSteamId(const QString &steamId)
{
    if (!steamId.isEmpty())
        guardedWrite(kSignupComplete, true, steamId);
}

void StorageService::clearSignupCompleteForSteamId(const QString &steamId)
{
    if (!steamId.isEmpty())
        guardedRemove(kSignupComplete, steamId);
}

// --- auth_box -----------------------------------------------------------------------------------

void StorageService::saveAuthMetadata(const std::optional<QString> &firebaseUid, const QString &steamId)
{
    guardedWrite(kAuthSteamId, steamId);
    // A missing or empty uid removes the row, so that a uid saved for an earlier account does not
    // stay beside the new Steam id.
    if (firebaseUid && !firebaseUid->isEmpty())
        guardedWrite(kAuthFirebaseUid, *firebaseUid);
    else
        guardedRemove(kAuthFirebaseUid);
}

std::optional<QString> StorageService::getAuthSteamId() const
{
    return guardedRead(kAuthSteamId);
}
std::optional<QString> StorageService::getAuthFirebaseUid() const
{
    return guardedRead(kAuthFirebaseUid);
}
std::optional<QString> StorageService::legacyAuthApiKey() const
{
    return guardedRead(kLegacyAuthApiKey);
}
std::optional<QString> StorageService::legacyAuthFirebaseToken() const
{
    return guardedRead(kLegacyAuthFirebaseToken);
}

void StorageService::purgeLegacyAuthSecrets()
{
    guarded(operation("purgeLegacyAuthSecrets"), {}, false, [&] {
        KeyValueBox &auth = box(Box::Auth);
        QStringList present;
        for (const QString &key : {kLegacyAuthApiKey.keyFor({}), kLegacyAuthFirebaseToken.keyFor({})}) {
            if (auth.contains(key))
                present.append(key);
        }
        if (!present.isEmpty())
            auth.remove(present);
        // Runs even when neither key was found: if an earlier call removed them and then failed
        // here, this one still compacts the box.
        auth.compact();
        return true;
    });
}

// --- feature cache ------------------------------------------------------------------------------

void StorageService::cacheString(const QString &key, const QString &text)
{
    // The caller's key is the suffix of one shared row, so all entries cached this way follow the
    // same failure rules.
    guardedWrite(kFeatureCache, text, key);
}
std::optional<QString> StorageService::getCachedString(const QString &key) const
{
    return guardedRead(kFeatureCache, key);
}
void StorageService::removeCached(const QString &key)
{
    guardedRemove(kFeatureCache, key);
}

void StorageService::clearCache()
{
    guarded(operation("clearCache"), {}, false, [&] {
        // The box goes first; if clearing it throws, the feature caches are left alone and the
        // failure falls under clearCache's rule.
        box(Box::Cache).clear();
        clearFeatureCaches();
        return true;
    });
}

void StorageService::clearCacheOnQuit()
{
    guarded(operation("clearCacheOnQuit"), {}, false, [&] {
        KeyValueBox &cache = box(Box::Cache);
        // Two kinds of entry survive: these texts when they are non-empty strings, and the flags
        // below when they are true. An empty volume, a flag stored as false or a value of the
        // wrong type is removed, as is every other key.
        const QStringList texts{kAnalyticsDistinctId.keyFor({}), kVoiceVolume.keyFor({})};
        const QStringList flags{kWelcomeTourCompleted.keyFor({}), kWelcomeTourSessionEndSeen.keyFor({}),
                                kWelcomeTourPaused.keyFor({})};
        QStringList doomed;
        for (const QString &key : cache.keys()) {
            // A key without a value becomes a null QJsonValue, which passes neither test, so it is
            // removed.
            const QJsonValue value = cache.get(key).value_or(QJsonValue());
            const bool keep = (texts.contains(key) && value.isString() && !value.toString().isEmpty()) ||
                              (flags.contains(key) && value == QJsonValue(true));
            if (!keep)
                doomed << key;
        }
        // The keys are gathered first and removed in one call, after the walk over the box is
        // done.
        if (!doomed.isEmpty())
            cache.remove(doomed);
        clearFeatureCaches();
        return true;
    });
}

void StorageService::clearAuthSession()
{
    // The steps called by name are guarded in their own right: a failure in one is handled by its
    // own operation's rule first and reaches this one only if that rule throws again.
    guarded(operation("clearAuthSession"), {}, false, [&] {
        KeyValueBox &auth = box(Box::Auth);
        KeyValueBox &cache = box(Box::Cache);
        auth.clear();
        auth.compact();
        clearTelemetrySelected();
        // Both values must be read before clearCache() wipes the box they live in. stored() gives
        // no fallback, so an absent entry stays absent and is not written back as a default.
        const auto distinctId = stored(cache, kAnalyticsDistinctId);
        const auto volume = stored(cache, kVoiceVolume);
        // Empties the feature caches too. The tour flags that clearCacheOnQuit() spares are not
        // saved here, so they go with the box.
        clearCache();
        if (distinctId)
            cache.put(kAnalyticsDistinctId.keyFor({}), *distinctId);
        if (volume)
            cache.put(kVoiceVolume.keyFor({}), *volume);
        return true;
    });
}

// --- values other parts keep -------------------------------------------------------------------

// Feature-cache entries: their reports name the cache operation and carry the key.
std::optional<QString> StorageService::voiceVolume() const
{
    return getCachedString(kVoiceVolume.keyFor({}));
}
std::optional<QString> StorageService::analyticsDistinctId() const
{
    return getCachedString(kAnalyticsDistinctId.keyFor({}));
}
void StorageService::setAnalyticsDistinctId(const QString &distinctId)
{
    cacheString(kAnalyticsDistinctId.keyFor({}), distinctId);
}

std::optional<QString> StorageService::coachBinaryTrack() const
{
    return guardedRead(kCoachBinaryTrack);
}
// Reports success to the caller in the same way as setGsiAuthToken().
bool StorageService::setCoachBinaryTrack(const QString &track)
{
    return guardedWrite(kCoachBinaryTrack, track);
}

// --- whole boxes --------------------------------------------------------------------------------

KeyValueBox &StorageService::wholeBox(const std::unique_ptr<KeyValueBox> &box, const char *name) const
{
    // Whole boxes are handed out past the guarded layer, so there is no fallback to give: before
    // initialize() this throws, and later exceptions from the box go straight to whoever uses it.
    // The service keeps ownership of the box.
    if (!m_initialized || !box)
        throw std::logic_error(std::string("StorageService: box ") + name + " read before initialize()");
    return *box;
}

KeyValueBox &StorageService::coachUpdaterBox() const
{
    return wholeBox(m_coachUpdaterBox, kCoachUpdaterBox);
}
KeyValueBox &StorageService::updateGuardBox() const
{
    return wholeBox(m_updateGuardBox, kUpdateGuardBox);
}
KeyValueBox &StorageService::updateSettingsBox() const
{
    return wholeBox(m_updateSettingsBox, kUpdateSettingsBox);
}

// --- static-data disk cache ---------------------------------------------------------------------

std::optional<QString> StorageServiceStaticDataDiskCache::read(const QString &key) const noexcept
{
    // An exception leaving a noexcept function ends the process, and getCachedString may throw,
    // depending on its row's rule. To the caller a failure looks the same as a missing entry.
    try {
        return m_storage.getCachedString(key);
    } catch (...) {
        return std::nullopt;
    }
}

void StorageServiceStaticDataDiskCache::write(const QString &key, const QString &text) const noexcept
{
    // The write is best effort: the caller is not told of a failure, and a later read may find
    // nothing or the earlier text.
    try {
        m_storage.cacheString(key, text);
    } catch (...) {
    }
}

} // namespace kestrevan
