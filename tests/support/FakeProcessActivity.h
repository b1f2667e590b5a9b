#pragma once

#include "Platform/ProcessActivity.h"

#include <QStringList>

// Holds nothing; records each begin() and end().
class FakeProcessActivity final : public ProcessActivity {
public:
    void begin(const QString& reason) override
    {
        reasons.append(reason);
        held = true;
    }
    void end() override
    {
        if (held)
            ++ends;
        held = false;
    }

    bool held = false;
    QStringList reasons; // one per begin()
    int ends = 0;        // ends of a held activity
};
