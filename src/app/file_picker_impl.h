#pragma once

#include "platform/file_picker.h"

namespace kestrevan::host {

// The folder picker of the desktop through QFileDialog (the portal's where there is one).
class FilePickerImpl final : public platform::FilePicker {
public:
    void getDirectoryPath(QObject *context, Done done) override;
};

} // namespace kestrevan::host
