/*
 * Browses for network services through the Avahi daemon and turns its C callbacks into Qt signals.
 * browse() connects to the daemon when needed and starts a browser; an announced service is stored
 * under a fresh ID and emitted, and the listener hands that ID to resolve(), which leads to one
 * resolved signal or, on failure or time-out, to silence. Browser and resolvers belong to the
 * client, so teardown runs forgetServices() and stop() before dropClient().
 */
#include "Connections/HueDiscovery/AvahiBrowser.h"

#include "Platform/Clock.h"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/address.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(discoveryLog, "com.tallowby.glowmill.hue")
}

struct AvahiBrowser::Callbacks {
    static void clientState(AvahiClient*, AvahiClientState state, void* userdata)
    {
        auto* self = static_cast<AvahiBrowser*>(userdata);
        if (state != AVAHI_CLIENT_FAILURE)
            return;
        // Called from inside the client: it is freed on the next browse, never here. A daemon that
        // goes away between searches is only news to the next search.
        self->m_clientFailed = true;
        // A set m_browser doubles as the mark of a running search, so a failure after stop() is
        // only recorded.
        if (self->m_browser)
            self->reportFailure();
    }

    static void browse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
                       const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* userdata)
    {
        auto* self = static_cast<AvahiBrowser*>(userdata);
        switch (event) {
        case AVAHI_BROWSER_NEW: {
            // IDs keep counting across searches: if two services were found and forgotten, the
            // next one gets 3, so a stale ID cannot reach a newer service.
            const ServiceID id = self->m_nextService++;
            // Stored before the signal, because the handler may call resolve() with this ID at
            // once. Interface and protocol are kept so that the resolver asks where the service
            // was announced.
            self->m_services.emplace(id, Service{interface, protocol, name, type, domain});
            emit self->found(id);
            break;
        }
        case AVAHI_BROWSER_FAILURE:
            qCWarning(discoveryLog) << "Bridge search failed:" << avahi_strerror(avahi_client_errno(self->m_client));
            self->reportFailure();
            break;
        case AVAHI_BROWSER_REMOVE:
        case AVAHI_BROWSER_ALL_FOR_NOW:
        case AVAHI_BROWSER_CACHE_EXHAUSTED:
            break;
        }
    }

    static void resolve(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char* name,
                        const char*, const char*, const char*, const AvahiAddress* address, uint16_t,
                        AvahiStringList* txt, AvahiLookupResultFlags, void* userdata)
    {
        auto* pending = static_cast<Resolve*>(userdata);
        // Owner and service are copied out first, since endResolve() destroys the Resolve that
        // userdata points to.
        AvahiBrowser* self = pending->owner;
        const ServiceID service = pending->service;
        if (event != AVAHI_RESOLVER_FOUND) {
            self->endResolve(service);
            return;
        }
        ResolvedService resolved;
        resolved.name = QString::fromUtf8(name);
        if (address) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            if (avahi_address_snprint(text, sizeof text, address))
                resolved.addresses.append(QHostAddress(QString::fromLatin1(text)));
        }
        QList<QByteArray> strings;
        // Entries are raw bytes with a length and need no terminator: "bridgeid=" plus 16 digits
        // gives 25 bytes. They are copied because the list belongs to Avahi and is gone once the
        // resolver is freed.
        for (AvahiStringList* entry = txt; entry; entry = avahi_string_list_get_next(entry))
            strings.append(QByteArray(reinterpret_cast<const char*>(avahi_string_list_get_text(entry)),
                                      qsizetype(avahi_string_list_get_size(entry))));
        resolved.txt = std::move(strings);
        // One answer per resolve: end it before reporting, since the handler may start a new search.
        self->endResolve(service);
        emit self->resolved(resolved);
    }
};

AvahiBrowser::AvahiBrowser(Clock& clock) : m_poll(clock) {}

AvahiBrowser::~AvahiBrowser()
{
    // Going quietly: whatever Avahi says while it is taken down is news to nobody.
    blockSignals(true);
    forgetServices();
    stop();
    dropClient();
}

bool AvahiBrowser::ensureClient()
{
    // Freeing the client also frees what was created from it, so resolvers and browser go first;
    // otherwise their pointers would dangle and be freed twice.
    if (m_client && m_clientFailed) {
        forgetServices();
        stop();
        dropClient();
    }
    if (m_client)
        return true;
    int error = 0;
    m_client = avahi_client_new(m_poll.poll(), AvahiClientFlags(0), Callbacks::clientState, this, &error);
    if (!m_client) {
        qCWarning(discoveryLog) << "Avahi is not available:" << avahi_strerror(error);
        return false;
    }
    m_clientFailed = false;
    return true;
}

void AvahiBrowser::dropClient()
{
    if (m_client)
        avahi_client_free(m_client);
    m_client = nullptr;
    m_clientFailed = false;
}

void AvahiBrowser::browse(const QString& type, const QString& domain)
{
    stop();
    if (!ensureClient() || m_clientFailed) {
        reportFailure();
        return;
    }
    m_browser = avahi_service_browser_new(m_client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.toUtf8().constData(),
                                          domain.toUtf8().constData(), AvahiLookupFlags(0), Callbacks::browse, this);
    if (!m_browser) {
        qCWarning(discoveryLog) << "Bridge search could not start:" << avahi_strerror(avahi_client_errno(m_client));
        reportFailure();
    }
}

void AvahiBrowser::stop()
{
    if (m_browser)
        avahi_service_browser_free(m_browser);
    m_browser = nullptr;
}

void AvahiBrowser::forgetServices()
{
    for (auto& [id, pending] : m_resolves)
        if (pending->resolver)
            avahi_service_resolver_free(pending->resolver);
    m_resolves.clear();
    m_services.clear();
}

void AvahiBrowser::resolve(ServiceID service, double timeoutSeconds)
{
    const auto found = m_services.find(service);
    if (found == m_services.end() || !m_client || m_clientFailed)
        return;
    // Asking again for the same service replaces the pending resolve and restarts its time limit.
    // A leftover entry would also make the emplace below insert nothing.
    endResolve(service);
    const Service& s = found->second;
    auto pending = std::make_unique<Resolve>();
    pending->owner = this;
    pending->service = service;
    // Only IPv4: the Bridge is addressed by its dotted IPv4 text.
    pending->resolver = avahi_service_resolver_new(m_client, s.interface, s.protocol, s.name.constData(),
                                                   s.type.constData(), s.domain.constData(), AVAHI_PROTO_INET,
                                                   AvahiLookupFlags(0), Callbacks::resolve, pending.get());
    if (!pending->resolver)
        return;
    pending->timeout = m_poll.clock().startTimer(timeoutSeconds, false, [this, service] { endResolve(service); });
    // Moving the unique_ptr leaves the Resolve at the same address, so the pointer given to Avahi
    // as userdata stays valid.
    m_resolves.emplace(service, std::move(pending));
}

// Shared end for an answer, a failure and a time-out; whichever comes first removes the entry, and
// a later call finds nothing. Freeing the resolver stops further callbacks, so the Resolve can
// then be destroyed along with its timer.
void AvahiBrowser::endResolve(ServiceID service)
{
    const auto found = m_resolves.find(service);
    if (found == m_resolves.end())
        return;
    std::unique_ptr<Resolve> pending = std::move(found->second);
    m_resolves.erase(found);
    if (pending->resolver)
        avahi_service_resolver_free(pending->resolver);
}

// A handler may call stop() from inside this signal, as HueDiscovery does, so callers report as
// their last step and do not touch m_browser afterwards.
void AvahiBrowser::reportFailure()
{
    emit searchFailed();
}
