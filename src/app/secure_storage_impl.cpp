/*
 * Reads, writes and removes keyring entries through asynchronous QtKeychain jobs. Each call makes
 * one job and gives it to start(), which sets it up, connects the answer and runs it. The outcome
 * reaches the caller's callback as a result holding a success flag, an optional value and an error
 * text.
 */
#include "app/secure_storage_impl.h"

#include <qt6keychain/keychain.h>

#include <QObject>

namespace kestrevan::host {

namespace {

using platform::SecureStorageResult;

// Jobs delete themselves once finished; the answer is dropped when `context` went first.
template <class Job, class Answer> void start(Job *job, const QString &key, QObject *context, Answer answer)
{
    // The job frees itself after finishing, so an answer may use the reference it gets only during
    // the call.
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    QObject::connect(
        job, &QKeychain::Job::finished, context,
        [answer = std::move(answer)](QKeychain::Job *finished) { answer(*static_cast<Job *>(finished)); });
    // Started last, so the finished signal cannot come before the connection exists.
    job->start();
}

SecureStorageResult failure(const QKeychain::Job &job)
{
    return {false, std::nullopt, job.errorString()};
}

} // namespace

SecureStorageImpl::SecureStorageImpl(QString service) : m_service(std::move(service)) {}

void SecureStorageImpl::read(const QString &key, QObject *context, Done done)
{
    start(new QKeychain::ReadPasswordJob(m_service), key, context,
          [done = std::move(done)](const QKeychain::ReadPasswordJob &job) {
              if (job.error() == QKeychain::NoError)
                  return done({true, job.textData(), QString()});
              // A missing entry is a success without a value, which callers can tell from a stored
              // empty text and from a keyring failure.
              if (job.error() == QKeychain::EntryNotFound)
                  return done({true, std::nullopt, QString()});
              done(failure(job));
          });
}

void SecureStorageImpl::write(const QString &key, const QString &value, QObject *context, Done done)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setTextData(value);
    start(job, key, context, [done = std::move(done)](const QKeychain::WritePasswordJob &job) {
        done(job.error() == QKeychain::NoError ? SecureStorageResult{true, std::nullopt, QString()}
                                               : failure(job));
    });
}

void SecureStorageImpl::remove(const QString &key, QObject *context, Done done)
{
    start(new QKeychain::DeletePasswordJob(m_service), key, context,
          [done = std::move(done)](const QKeychain::DeletePasswordJob &job) {
              // Removing a key that is not there counts as done, so a repeated removal succeeds as
              // well.
              const bool ok = job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound;
              done(ok ? SecureStorageResult{true, std::nullopt, QString()} : failure(job));
          });
}

} // namespace kestrevan::host
