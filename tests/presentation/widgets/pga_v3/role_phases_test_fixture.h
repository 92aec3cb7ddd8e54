#pragma once

#include "pga_v3_test_fixture.h"

#include "data/models/pga_detailed/pga_details_model.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kestrevan::test {

// The role phase views' tests: analyses built from JSON text.
class RolePhasesTest : public PgaV3KitTest {
protected:
    static QJsonObject json(const char *text)
    {
        return QJsonDocument::fromJson(QByteArray(text)).object();
    }

    // A whole analysis whose phases are `phases` ("{...}" for "phase_wise_stats").
    static PGADetailsModel model(const char *position, const char *phases, qint64 duration = 2700)
    {
        QJsonObject document;
        document.insert(QStringLiteral("hero_specific_info"),
                        QJsonObject{{QStringLiteral("position"), QString::fromLatin1(position)}});
        document.insert(QStringLiteral("general_match_info"),
                        QJsonObject{{QStringLiteral("duration_seconds"), duration}});
        document.insert(QStringLiteral("phase_wise_stats"), json(phases));
        return PGADetailsModel::fromJson(document);
    }
};

} // namespace kestrevan::test
