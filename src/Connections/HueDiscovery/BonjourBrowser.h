#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

// DNS service discovery as the Bridge search needs it: browse one service type, resolve what was
// found. Avahi carries it in the program; tests drive a fake. Destroying a browser reports nothing.
class BonjourBrowser : public QObject {
    Q_OBJECT

public:
    using ServiceID = std::uint64_t;

    struct ResolvedService {
        QString name;                         // the service instance name
        QList<QHostAddress> addresses;        // in the order they were resolved
        std::optional<QList<QByteArray>> txt; // the TXT record's strings ("key=value"); absent: no record
    };

    ~BonjourBrowser() override = default;

    // Starts browsing (stopping an earlier browse first). Reports each found service once per
    // announcement, so a service seen twice is reported twice.
    virtual void browse(const QString& type, const QString& domain) = 0;
    // Stops browsing; resolves already asked for go on until they finish or time out.
    virtual void stop() = 0;
    // Drops every found service and its pending resolve; nothing is reported for them any more.
    virtual void forgetServices() = 0;
    // Resolves a found service; gives up silently after `timeoutSeconds` or when it fails.
    virtual void resolve(ServiceID service, double timeoutSeconds) = 0;

signals:
    // A service appeared while browsing.
    void found(BonjourBrowser::ServiceID service);
    // A resolve asked for with resolve() succeeded.
    void resolved(const BonjourBrowser::ResolvedService& service);
    // Browsing could not start or broke off.
    void searchFailed();
};
