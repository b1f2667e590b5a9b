#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

// A Bridge's reply to one request: its status, its headers and its whole body.
struct HueResponse {
    int status = 0; // the HTTP status; 0 for a reply that is not HTTP
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // The first header of that name, ignoring case.
    std::optional<QByteArray> header(QByteArrayView name) const;
};
