/*
 * Maps an installation id to a bucket and compares that with a percentage.
 */
#include "core/services/app_update/rollout_bucket.h"

#include <QCryptographicHash>
#include <QtEndian>

namespace kestrevan {

int rolloutBucket(const QString &installId)
{
    const QByteArray digest = QCryptographicHash::hash(installId.toUtf8(), QCryptographicHash::Sha256);
    return int(qFromBigEndian<quint32>(digest.constData()) % 100u);
}

bool rolloutOffers(int rolloutPercent, int bucket)
{
    // At 25 percent, buckets 0 to 24 pass and 25 does not.
    return rolloutPercent >= 100 || (rolloutPercent > 0 && bucket < rolloutPercent);
}

} // namespace kestrevan
