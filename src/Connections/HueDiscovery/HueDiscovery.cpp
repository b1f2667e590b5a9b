#include "Connections/HueDiscovery/HueDiscovery.h"

#include "GeneratorCore/ShownText.h"

#include "Connections/HueDiscovery/AvahiBrowser.h"
#include "Platform/Clock.h"

namespace {

// The "bridgeid" TXT value, lower case, when it is a Bridge ID; empty otherwise (missing record,
// missing key, or a value that is not 16 hex digits).
QString bridgeIDFrom(const std::optional<QList<QByteArray>>& txt)
{
    if (!txt)
        return {};
    for (const QByteArray& entry : *txt) {
        const qsizetype equals = entry.indexOf('=');
        const QByteArray key = equals < 0 ? entry : entry.left(equals);
        if (key != "bridgeid")
            continue;
        // The first occurrence of a key is the one that counts.
        const QString value = equals < 0 ? QString() : QString::fromLatin1(entry.mid(equals + 1));
        return BridgeAddress::isBridgeID(value) ? value.toLower() : QString();
    }
    return {};
}

QString firstIPv4(const QList<QHostAddress>& addresses)
{
    for (const QHostAddress& address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString text = address.toString();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

} // namespace

HueDiscovery::HueDiscovery(Clock& clock, QObject* parent)
    : HueDiscovery(std::make_unique<AvahiBrowser>(clock), clock, parent)
{}

HueDiscovery::HueDiscovery(std::unique_ptr<BonjourBrowser> browser, Clock& clock, QObject* parent)
    : QObject(parent), m_browser(std::move(browser)), m_clock(clock),
      m_message(QStringLiteral("Discover your Bridge on this network."))
{
    connect(m_browser.get(), &BonjourBrowser::found, this, &HueDiscovery::serviceFound);
    connect(m_browser.get(), &BonjourBrowser::resolved, this, &HueDiscovery::serviceResolved);
    connect(m_browser.get(), &BonjourBrowser::searchFailed, this, &HueDiscovery::searchFailed);
}

HueDiscovery::~HueDiscovery()
{
    m_timeout.reset();
}

void HueDiscovery::search()
{
    m_browser->stop();
    m_browser->forgetServices();
    m_seenThisSearch.clear();
    m_unavailable = false;
    setSearching(true);
    setMessage(QStringLiteral("Looking for Hue Bridges…"));
    // The timer is armed before browsing so that a browse failing at once also cancels it.
    m_timeout = m_clock.startTimer(searchSeconds, false, [this] { searchEnded(); });
    m_browser->browse(QString::fromLatin1(serviceType), QString::fromLatin1(serviceDomain));
}

void HueDiscovery::serviceFound(BonjourBrowser::ServiceID service)
{
    m_browser->resolve(service, resolveSeconds);
}

void HueDiscovery::serviceResolved(const BonjourBrowser::ResolvedService& service)
{
    const QString host = firstIPv4(service.addresses);
    if (host.isEmpty())
        return;
    QString id = bridgeIDFrom(service.txt);
    if (id.isEmpty())
        id = host;
    // The instance name is whatever a device on the network announced.
    const BridgeAddress entry{id, ShownText::blanked(service.name), host};

    const auto same = std::find_if(m_bridges.begin(), m_bridges.end(), [&](const auto& b) { return b.id == id; });
    const bool listed = same != m_bridges.end();
    if (listed)
        m_seenThisSearch.insert(id);
    if (!listed) {
        // A full list makes way only with a Bridge of an earlier search: what answers now is what the
        // player can pair with, and a network announcing service after service cannot grow the list.
        if (m_bridges.size() >= maximumBridges) {
            const auto stale = std::find_if(m_bridges.begin(), m_bridges.end(),
                                            [&](const auto& b) { return !m_seenThisSearch.contains(b.id); });
            if (stale == m_bridges.end())
                return;
            m_bridges.erase(stale);
        }
        m_seenThisSearch.insert(id);
        m_bridges.append(entry);
        emit bridgesChanged();
    } else if (*same != entry) {
        *same = entry;
        emit bridgesChanged();
    }

    if (m_unavailable)
        return;
    const qsizetype count = m_bridges.size();
    setMessage(QStringLiteral("%1 Bridge%2 found").arg(count).arg(count == 1 ? "" : "s"));
}

void HueDiscovery::searchFailed()
{
    // The message stays until the next search: nothing left running may replace it.
    m_timeout.reset();
    m_browser->stop();
    m_unavailable = true;
    setSearching(false);
    setMessage(QStringLiteral("Discovery unavailable. Start the Avahi service, or enter the Bridge address."));
}

void HueDiscovery::searchEnded()
{
    m_timeout.reset();
    m_browser->stop();
    setSearching(false);
    setMessage(m_bridges.isEmpty() ? QStringLiteral("No Bridge found. You can enter its IP address below.")
                                   : QStringLiteral("Choose a Bridge to pair."));
}

void HueDiscovery::setSearching(bool searching)
{
    if (m_searching == searching)
        return;
    m_searching = searching;
    emit searchingChanged();
}

void HueDiscovery::setMessage(const QString& message)
{
    if (m_message == message)
        return;
    m_message = message;
    emit messageChanged();
}
