/*
 * Answers from constants compiled into the build, read as Latin-1, so they should stay within that
 * character set; the package name is a literal here.
 */
#include "app/package_info_impl.h"

#include "build_info.h"

namespace kestrevan::host {

QString PackageInfoImpl::appName() const { return QString::fromLatin1(build::kAppName); }
QString PackageInfoImpl::packageName() const { return QStringLiteral("kestrevan"); }
QString PackageInfoImpl::version() const { return QString::fromLatin1(build::kAppVersion); }
QString PackageInfoImpl::buildNumber() const { return QString::fromLatin1(build::kBuildNumber); }

} // namespace kestrevan::host
