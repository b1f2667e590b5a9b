#pragma once

#include "Connections/HueDiscovery/BonjourBrowser.h"

#include <map>
#include <set>

// A scripted service browser: the test announces services and answers their resolves, and sees
// what the code under test asked for. Like the real one, it reports nothing for a service that was
// forgotten or whose resolve was never asked for.
class FakeBonjourBrowser final : public BonjourBrowser {
public:
    void browse(const QString& type, const QString& domain) override;
    void stop() override;
    void forgetServices() override;
    void resolve(ServiceID service, double timeoutSeconds) override;

    // Reports a found service (only while browsing); returns its id, 0 when not browsing.
    ServiceID announce();
    // Answers the pending resolve of `service`; false (and nothing reported) when none is pending.
    bool answer(ServiceID service, const ResolvedService& resolved);
    // Reports that browsing failed.
    void fail();

    bool browsing() const { return m_browsing; }
    int browseCount() const { return m_browseCount; }
    QString lastType() const { return m_type; }
    QString lastDomain() const { return m_domain; }
    // The time-out the pending resolve of `service` was asked with, or -1 when none is pending.
    double pendingTimeout(ServiceID service) const;

private:
    bool m_browsing = false;
    int m_browseCount = 0;
    QString m_type;
    QString m_domain;
    ServiceID m_next = 1;
    std::set<ServiceID> m_services;         // found in the current search
    std::map<ServiceID, double> m_resolves; // pending, with their time-outs
};
