#pragma once

#include "Connections/AppError.h"
#include "GeneratorCore/Expected.h"

// The outcome of an operation that can fail with an AppError: a value or the error.
template <typename T> using Result = Expected<T, AppError>;
