#pragma once

#include <QString>

namespace kestrevan {

// The installation's bucket, 0..99: the first four bytes of the SHA-256 of the id's UTF-8 bytes,
// read big-endian, modulo 100. Stable for an id, so a widening rollout keeps who it had.
int rolloutBucket(const QString &installId);

// Whether a non-forced update reaches `bucket` at `rolloutPercent`: everyone at 100, nobody at 0,
// else the buckets below the percent.
bool rolloutOffers(int rolloutPercent, int bucket);

} // namespace kestrevan
