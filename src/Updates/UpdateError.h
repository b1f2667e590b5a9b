#pragma once

#include <QString>

// An error in the update framework's terms: a domain, a code and the text the user is shown.
struct UpdateError {
    QString domain;
    int code = 0;
    QString description;

    friend bool operator==(const UpdateError&, const UpdateError&) = default;
};
