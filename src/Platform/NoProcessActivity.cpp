/*
 * Takes calls in whatever order or number, with no effect.
 */
#include "Platform/NoProcessActivity.h"

void NoProcessActivity::begin(const QString&) {}

void NoProcessActivity::end() {}
