#pragma once

class QWidget;

namespace kestrevan {

// The application's entry. The host calls it once, after it has created the main window and
// registered the platform services; `view` is the window's content area, which the application
// fills. It returns at once: everything after runs on the event loop.
void appMain(QWidget &view);

} // namespace kestrevan
