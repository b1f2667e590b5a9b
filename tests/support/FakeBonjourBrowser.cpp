/*
 * Keeps the state of a search in plain members: browse() opens it, announce() hands out ids,
 * resolve() notes a time-out for a known id, and answer() uses that note up to emit the result.
 */
#include "support/FakeBonjourBrowser.h"

void FakeBonjourBrowser::browse(const QString& type, const QString& domain)
{
    m_browsing = true;
    ++m_browseCount;
    m_type = type;
    m_domain = domain;
}

void FakeBonjourBrowser::stop()
{
    m_browsing = false;
}

void FakeBonjourBrowser::forgetServices()
{
    m_services.clear();
    m_resolves.clear();
}

void FakeBonjourBrowser::resolve(ServiceID service, double timeoutSeconds)
{
    if (m_services.contains(service))
        m_resolves[service] = timeoutSeconds;
}

BonjourBrowser::ServiceID FakeBonjourBrowser::announce()
{
    if (!m_browsing)
        return 0;
    // Ids run on across searches, so an id from before forgetServices() does not match a service
    // announced later.
    const ServiceID id = m_next++;
    m_services.insert(id);
    emit found(id);
    return id;
}

bool FakeBonjourBrowser::answer(ServiceID service, const ResolvedService& result)
{
    // Erased before the signal, so a resolve that a slot asks for again stays pending.
    if (m_resolves.erase(service) == 0)
        return false;
    emit resolved(result);
    return true;
}

void FakeBonjourBrowser::fail()
{
    emit searchFailed();
}

double FakeBonjourBrowser::pendingTimeout(ServiceID service) const
{
    const auto found = m_resolves.find(service);
    return found == m_resolves.end() ? -1.0 : found->second;
}
