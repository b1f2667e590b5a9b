#pragma once

#include <QString>

// Speaks a text aloud. Main thread only; say() returns at once.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;

    // Speaks `text`, cutting off whatever is still being spoken. Without a working engine, nothing.
    virtual void say(const QString& text) = 0;
};
