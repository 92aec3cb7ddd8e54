/*
 * Resolves a role's spelling to an icon path through one process-wide text table that a game-data
 * asset fills on loading.
 */
#include "core/utils/game_data/role_icon_helper.h"

#include "core/utils/game_data/text_map_table.h"

namespace kestrevan {

namespace {

detail::TextMapTable &roles()
{
    static detail::TextMapTable table;
    return table;
}

GameDataAsset &roleAsset()
{
    // roles() runs while this object is being built, so the table is complete first and destroyed
    // later than the asset whose filler points at it.
    static GameDataAsset instance(QString::fromLatin1(RoleIconHelper::kAssetPath), GameDataAsset::Decode::OnUiThread,
                                  false, roles().filler("role"));
    return instance;
}

} // namespace

void RoleIconHelper::initialize(QObject *context, GameDataDone done)
{
    roleAsset().initialize(context, std::move(done));
}

bool RoleIconHelper::isLoaded()
{
    return roleAsset().isLoaded();
}

std::optional<QString> RoleIconHelper::getRoleIconPath(const QString &role)
{
    // Underscores turn into spaces before the trim, so "_Mid_" ends up as "mid".
    const QString key = role.toLower().replace(u'_', u' ').trimmed();
    return roles().lookUp(roleAsset(), key, "role");
}

void RoleIconHelper::setAssetPathForTesting(const QString &path)
{
    roleAsset().setPathForTesting(path);
}

void RoleIconHelper::resetForTesting()
{
    roleAsset().resetForTesting();
    roles().map = QJsonObject();
}

} // namespace kestrevan
