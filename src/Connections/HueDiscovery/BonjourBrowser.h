#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

// DNS service discovery as the Bridge search needs it: browse one service type, resolve what was
// found. Avahi carries it in the program; tests drive a fake.
class BonjourBrowser {
public:
    using ServiceID = std::uint64_t;

    struct ResolvedService {
        QString name;                         // the service instance name
        QList<QHostAddress> addresses;        // in the order they were resolved
        std::optional<QList<QByteArray>> txt; // the TXT record's strings ("key=value"); absent: no record
    };

    struct Handlers {
        std::function<void(ServiceID)> found;                 // a service appeared while browsing
        std::function<void(const ResolvedService&)> resolved; // a resolve asked for with resolve()
        std::function<void()> searchFailed;                   // browsing could not start or broke off
    };

    virtual ~BonjourBrowser() = default;

    virtual void setHandlers(Handlers handlers) = 0;

    // Starts browsing (stopping an earlier browse first). Reports each found service once per
    // announcement, so a service seen twice is reported twice.
    virtual void browse(const QString& type, const QString& domain) = 0;
    // Stops browsing; resolves already asked for go on until they finish or time out.
    virtual void stop() = 0;
    // Drops every found service and its pending resolve; nothing is reported for them any more.
    virtual void forgetServices() = 0;
    // Resolves a found service; gives up silently after `timeoutSeconds` or when it fails.
    virtual void resolve(ServiceID service, double timeoutSeconds) = 0;
};
