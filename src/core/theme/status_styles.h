#pragma once

#include <QRgb>

// The looks of the status views (src/presentation/widgets/status) and of the coach download view.
// Each struct has its default instance; the values live in status_styles.cpp, taken from the
// semantic tokens, so this header stays free of the palette.
namespace kestrevan {

// The error view: its icon and the message under the title.
struct AppErrorStyle {
    QRgb icon = 0;
    QRgb message = 0;
};

// The "nothing here" view's product mark.
struct EmptyStateStyle {
    QRgb mark = 0;
};

// The line that names what the start-up is doing.
struct StartupStatusLineStyle {
    QRgb text = 0;
};

// "Setting up Kestrevan...": the title over the download bar and the step's label under it.
struct DownloadProgressStyle {
    QRgb title = 0;
    QRgb label = 0;
};

const AppErrorStyle &appErrorStyle();
const EmptyStateStyle &emptyStateStyle();
const StartupStatusLineStyle &startupStatusLineStyle();
const DownloadProgressStyle &downloadProgressStyle();

} // namespace kestrevan
