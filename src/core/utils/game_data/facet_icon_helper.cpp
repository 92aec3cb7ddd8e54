/*
 * Ties one lazily built asset to one text table: the asset's fill function comes from the table,
 * and lookups read that same table. Decoding happens inside initialize(), on the calling thread,
 * while its callback arrives on a later turn of the event loop.
 */
#include "core/utils/game_data/facet_icon_helper.h"

#include "core/utils/game_data/text_map_table.h"

namespace kestrevan {

namespace {

detail::TextMapTable &facets()
{
    static detail::TextMapTable table;
    return table;
}

GameDataAsset &asset()
{
    static GameDataAsset instance(QString::fromLatin1(FacetIconHelper::kAssetPath),
                                  GameDataAsset::Decode::OnUiThread, false, facets().filler("facet"));
    return instance;
}

} // namespace

void FacetIconHelper::initialize(QObject *context, GameDataDone done)
{
    asset().initialize(context, std::move(done));
}

bool FacetIconHelper::isLoaded()
{
    return asset().isLoaded();
}

std::optional<QString> FacetIconHelper::getFacetIconPath(const QString &facetKey)
{
    return facets().lookUp(asset(), facetKey, "facet");
}

void FacetIconHelper::setAssetPathForTesting(const QString &path)
{
    asset().setPathForTesting(path);
}

void FacetIconHelper::resetForTesting()
{
    asset().resetForTesting();
    // The asset's reset forgets only its load state, so the entries are dropped here.
    facets().map = QJsonObject();
}

} // namespace kestrevan
