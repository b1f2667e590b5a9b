#pragma once

#include "Platform/SpeechEngine.h"

#include <QStringList>

// Records what it is asked to say, in order.
class FakeSpeechEngine final : public SpeechEngine {
public:
    void say(const QString& text) override { spoken.append(text); }

    QStringList spoken;
};
