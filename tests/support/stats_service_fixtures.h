#pragma once

#include "loopback_http_server.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

namespace kestrevan::test {

// Answers of the statistics service, for the profile and match-history tests.

// A full profile document as the service sends it, in its member order: every section filled,
// role keys in the service's spellings, a 17-digit Steam id, reals written as reals ("1.0"),
// "stat_classification" and "ai_insights" but no "ai_insights_raw".
QByteArray profileDocumentText();
// A 200 answer carrying profileDocumentText().
HttpResponse profileDocumentReply();

// Serves the history by its `limit` and `offset` query (defaults 20 and 0): a page of `matches`
// after the first `offset`, with "pagination" {has_more, limit, offset, total}.
LoopbackHttpServer::Handler historyPageHandler(QList<QJsonObject> matches);

} // namespace kestrevan::test
