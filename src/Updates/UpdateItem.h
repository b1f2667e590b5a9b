#pragma once

#include <QString>

// The update that was found and downloaded: its version text and its build number.
struct UpdateItem {
    QString version;
    qint64 build = 0;

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};
