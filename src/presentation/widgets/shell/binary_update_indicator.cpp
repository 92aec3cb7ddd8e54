/*
 * Sets up a chip that stores one flag and, with zero size hints and a fixed policy, takes no room.
 */
#include "presentation/widgets/shell/binary_update_indicator.h"

namespace kestrevan {

BinaryUpdateIndicator::BinaryUpdateIndicator(bool restartToUpdateEnabled, QWidget *parent)
    : QWidget(parent), m_restartToUpdateEnabled(restartToUpdateEnabled)
{
    setObjectName(QStringLiteral("binaryUpdateIndicator"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace kestrevan
