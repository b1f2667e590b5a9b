#pragma once

#include "Platform/SpeechEngine.h"

#include <QString>

#include <memory>

class QTextToSpeech;

// Speech through Qt TextToSpeech, by default its speech-dispatcher engine. The engine is loaded on
// the first say(), so a program that never speaks never connects to one. A missing engine plugin, or
// an engine that fails (no speech-dispatcher running), leaves it silent: said once in the log, never
// an error for the caller.
class QtSpeechEngine final : public SpeechEngine {
public:
    // `engine` names the Qt TextToSpeech plugin to use; when it is not installed nothing is spoken.
    explicit QtSpeechEngine(QString engine = QStringLiteral("speechd"));
    ~QtSpeechEngine() override;

    void say(const QString& text) override;

private:
    bool load();

    QString m_engine;
    std::unique_ptr<QTextToSpeech> m_speech;
    bool m_unavailable = false;
};
