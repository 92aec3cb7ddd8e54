#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace kestrevan {

// The one-line caption of a scorecard stat, "" when it has none. A dotted key ("vision.obs_placed")
// that has no entry of its own falls back to the entry of its part after the last ".".
QString scCaption(std::optional<QStringView> key);

} // namespace kestrevan
