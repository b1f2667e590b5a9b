#pragma once

#include "GeneratorCore/Expected.h"
#include "GeneratorCore/Hue/HueReadFailure.h"

// A value read from a Bridge reply, or the reason it could not be read.
template <typename T> using HueReadResult = Expected<T, HueReadFailure>;
