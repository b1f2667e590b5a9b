#pragma once

#include "Connections/HueDiscovery/AvahiQtPoll.h"
#include "Connections/HueDiscovery/BonjourBrowser.h"

#include <QByteArray>

#include <map>
#include <memory>

struct AvahiClient;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;
class ClockTimer;

// Service discovery through the Avahi daemon (libavahi-client over the system bus), run on the
// Qt event loop. The connection to the daemon is made when browsing starts, so a daemon started
// later is found by the next search.
class AvahiBrowser final : public BonjourBrowser {
public:
    explicit AvahiBrowser(Clock& clock);
    ~AvahiBrowser() override;

    void browse(const QString& type, const QString& domain) override;
    void stop() override;
    void forgetServices() override;
    void resolve(ServiceID service, double timeoutSeconds) override;

private:
    struct Service {
        int interface = 0;
        int protocol = 0;
        QByteArray name;
        QByteArray type;
        QByteArray domain;
    };
    struct Resolve {
        AvahiBrowser* owner = nullptr;
        ServiceID service = 0;
        AvahiServiceResolver* resolver = nullptr;
        std::unique_ptr<ClockTimer> timeout;
    };

    bool ensureClient();
    void dropClient();
    void endResolve(ServiceID service);
    void reportFailure();

    // Avahi's C callbacks, defined beside the implementation.
    struct Callbacks;
    friend struct Callbacks;

    AvahiQtPoll m_poll;
    AvahiClient* m_client = nullptr;
    bool m_clientFailed = false; // the daemon went away; the client is replaced on the next browse
    AvahiServiceBrowser* m_browser = nullptr;
    ServiceID m_nextService = 1;
    std::map<ServiceID, Service> m_services;
    std::map<ServiceID, std::unique_ptr<Resolve>> m_resolves;
};
