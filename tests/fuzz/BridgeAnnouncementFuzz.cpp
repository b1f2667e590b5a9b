#include "FuzzCheck.h"

#include "Connections/HueDiscovery/HueDiscovery.h"
#include "Platform/Clock.h"
#include "support/FakeBonjourBrowser.h"

#include <QHostAddress>
#include <QSet>

// Bridges announced over mDNS: instance names, TXT records and addresses as any device on the network
// may send them, through the search that lists them.
namespace {

// Time never moves here: the search stays open for every announcement.
class StillClock final : public Clock {
public:
    double now() const override { return 0; }
    std::unique_ptr<ClockTimer> startTimer(double, bool, std::function<void()>) override
    {
        return std::make_unique<ClockTimer>();
    }
};

BonjourBrowser::ResolvedService announcement(FuzzInput& input)
{
    BonjourBrowser::ResolvedService service;
    service.name = QString::fromUtf8(input.field('\0'));
    const std::uint8_t shape = input.byte();
    if (shape & 0x80) {
        QList<QByteArray> txt;
        for (int i = 0; i < (shape & 0x7); ++i)
            txt.append(input.field('\0').toByteArray());
        service.txt = txt;
    }
    for (int i = 0; i < ((shape >> 3) & 0x3); ++i) {
        if (input.byte() & 1) {
            const QByteArrayView v6 = input.take(16);
            Q_IPV6ADDR raw{};
            std::copy(v6.begin(), v6.end(), raw.c);
            service.addresses.append(QHostAddress(raw));
        } else {
            quint32 v4 = 0;
            for (int b = 0; b < 4; ++b)
                v4 = (v4 << 8) | input.byte();
            service.addresses.append(QHostAddress(v4));
        }
    }
    return service;
}

bool isShowable(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
        return false;
    const QChar::Category category = c.category();
    return category != QChar::Other_Control && category != QChar::Separator_Line &&
           category != QChar::Separator_Paragraph;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    StillClock clock;
    auto owned = std::make_unique<FakeBonjourBrowser>();
    FakeBonjourBrowser& browser = *owned;
    HueDiscovery discovery(std::move(owned), clock);
    discovery.search();
    FuzzInput input(data, size);
    while (!input.empty()) {
        const BonjourBrowser::ServiceID id = browser.announce();
        browser.answer(id, announcement(input));
    }
    // The list only grows and replaces entries in place: what it holds at the end is what was shown.
    QSet<QString> ids;
    for (const BridgeAddress& bridge : discovery.bridges()) {
        const QHostAddress host(bridge.host);
        FUZZ_CHECK(host.protocol() == QAbstractSocket::IPv4Protocol && host.toString() == bridge.host);
        FUZZ_CHECK(bridge.hasBridgeID() ? bridge.id == bridge.id.toLower() : bridge.id == bridge.host);
        FUZZ_CHECK(std::all_of(bridge.name.begin(), bridge.name.end(), isShowable));
        FUZZ_CHECK(!ids.contains(bridge.id));
        ids.insert(bridge.id);
        FUZZ_CHECK(BridgeAddress::fromJson(bridge.toJson()) == bridge); // as the Bridge list is stored
    }
    return 0;
}
