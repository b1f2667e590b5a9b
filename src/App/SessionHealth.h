#pragma once

#include <QUuid>
#include <QtGlobal>

#include <optional>

// The running stream's health checks: which session they count for, and how many failed in a row. A
// check that was started for an earlier session cannot touch the current one.
struct SessionHealth {
    std::optional<QUuid> generation; // drawn fresh at every session start, cleared by the cleanup
    qint64 consecutiveFailures = 0;

    friend bool operator==(const SessionHealth&, const SessionHealth&) = default;

    // Whether a check of this generation counts.
    bool accepts(const QUuid& checked) const;
    // A check of the current generation succeeded: the run of failures ends.
    void succeeded(const QUuid& checked);
    // A check of the current generation failed; true from the second failure in a row.
    bool failed(const QUuid& checked);
};
