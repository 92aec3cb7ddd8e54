#pragma once

#include "pch/core_pch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
