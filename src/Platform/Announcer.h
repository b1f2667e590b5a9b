#pragma once

#include <QObject>
#include <QString>

class ScreenReader;
class SpeechEngine;

// Spoken announcements for screen-reader users: a message is spoken only while a screen reader runs,
// and cuts off the one before it. Without a screen reader, or without a working speech engine,
// announcing does nothing. Main thread only.
class Announcer final : public QObject {
    Q_OBJECT

public:
    // Both must outlive the announcer.
    Announcer(const ScreenReader& screenReader, SpeechEngine& speech, QObject* parent = nullptr);

    Q_INVOKABLE void announce(const QString& message);

private:
    const ScreenReader& m_screenReader;
    SpeechEngine& m_speech;
};
