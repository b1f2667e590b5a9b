#pragma once

#include "Platform/ProcessActivity.h"

// Holds nothing: the program's process activity where no desktop inhibitor is wired in.
class NoProcessActivity final : public ProcessActivity {
public:
    void begin(const QString& reason) override;
    void end() override;
};
