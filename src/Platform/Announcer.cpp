/*
 * Asks for the screen reader's state anew with each message; one that comes while none runs is
 * dropped, not queued.
 */
#include "Platform/Announcer.h"

#include "Platform/ScreenReader.h"
#include "Platform/SpeechEngine.h"

Announcer::Announcer(const ScreenReader& screenReader, SpeechEngine& speech, QObject* parent)
    : QObject(parent), m_screenReader(screenReader), m_speech(speech)
{}

void Announcer::announce(const QString& message)
{
    if (m_screenReader.running())
        m_speech.say(message);
}
