// Precompiled for the widget layers.
#pragma once

#include "pch/core_pch.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>
