/*
 * Implements the sound calls with empty bodies, so nothing is played.
 */
#include "App/SilentSound.h"

void SilentSound::setLevels(double, double) {}
void SilentSound::ensureRunning() {}
void SilentSound::post(SoundCue) {}
void SilentSound::stopSoon() {}
