#pragma once

#include "Connections/HueAPI/HueCredentials.h"
#include "Connections/HueAPI/HueResponse.h"
#include "Connections/HueAPI/HueTrust.h"
#include "Connections/Result.h"
#include "GeneratorCore/Hue/HueEntertainmentArea.h"
#include "GeneratorCore/Hue/HueInventory.h"
#include "GeneratorCore/Hue/HueResource.h"
#include "Platform/CancelToken.h"
#include "Platform/LifetimeWatch.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

class Clock;
class QNetworkAccessManager;
class QNetworkReply;

// The HTTPS client of one Hue Bridge. It talks only to a peer that HueTrust accepts, and the check runs
// before any request bytes leave: a refused peer never sees a request, let alone the application key.
// Every Bridge failure comes back as an AppError with a short text for the player.
//
// Main thread only. Requests may overlap. Each takes a CancelToken; a cancelled request fails with the
// cancellation error (AppError::platform, code QNetworkReply::OperationCanceledError), a request that
// ran out of time with the time-out error (code QNetworkReply::TimeoutError), a refused peer with the
// refusal's text (AppError::message). Dropping the client cancels what is still in flight.
class HueAPI {
public:
    static constexpr quint16 defaultPort = 443;
    // The longest silence between two pieces of one exchange, and the longest exchange.
    static constexpr double idleTimeout = 8;
    static constexpr double exchangeTimeout = 12;
    // Replies past this size are refused (a full resource list of a large home is far below it).
    static constexpr qint64 maximumReplySize = 4 * 1024 * 1024;

    // Checks the host (trimmed: an IPv4 or IPv6 literal, or a ".local" name of letters, digits, dots and
    // hyphens) and the credentials, which must look like a pairing before they are used. The Bridge must
    // show the credentials' Bridge ID when credentials are given, else `expectedID` when that is given.
    // `roots` absent means the Hue roots shipped with the program.
    static Result<std::unique_ptr<HueAPI>> create(Clock& clock, const QString& host,
                                                  std::optional<HueCredentials> credentials = std::nullopt,
                                                  std::optional<QString> expectedID = std::nullopt,
                                                  quint16 port = defaultPort,
                                                  std::optional<QList<QSslCertificate>> roots = std::nullopt);
    ~HueAPI();
    HueAPI(const HueAPI&) = delete;
    HueAPI& operator=(const HueAPI&) = delete;

    const QString& host() const { return m_host; }
    quint16 port() const { return m_port; }
    const std::optional<HueCredentials>& credentials() const { return m_credentials; }

    // Link-button pairing. The Bridge ID comes from the certificate of the connection that carried the
    // reply. On success the credentials are also kept for every later request.
    QCoro::Task<Result<HueCredentials>> pair(CancelToken cancel = {});

    // The Bridge's whole resource list, decoded off the main thread.
    QCoro::Task<Result<HueInventory>> inventory(CancelToken cancel = {});
    // Creates an Entertainment area from the given lamps; yields its id.
    QCoro::Task<Result<QString>> createEntertainmentArea(QString name, QList<HueEntertainmentArea::Member> members,
                                                         CancelToken cancel = {});
    // The Entertainment area with this id, absent when the Bridge does not list it.
    QCoro::Task<Result<std::optional<HueResource>>> entertainmentArea(QString id, CancelToken cancel = {});
    // Starts or stops the area's streaming.
    QCoro::Task<Result<void>> setStreaming(QString areaID, bool active, CancelToken cancel = {});

    // Any request: the reply when its status is 2xx, else the failure the status and body say.
    QCoro::Task<Result<HueResponse>> response(QString path, QByteArray method, std::optional<QJsonObject> body,
                                              bool authenticated, CancelToken cancel = {});
    // "PUT" with the key header; succeeds when the reply's "errors" list is empty.
    QCoro::Task<Result<void>> update(QString path, QJsonObject body, CancelToken cancel = {});
    // What became of a "PUT" to a resource that may have been deleted since its id was saved.
    enum class Updated { done, notFound };
    // update(), except that a 404, the Bridge's word that it has no resource at that path, comes back
    // as notFound instead of a failure.
    QCoro::Task<Result<Updated>> updateIfFound(QString path, QJsonObject body, CancelToken cancel = {});

    // The application's stream identity from the "hue-application-id" header, canonical and lower case.
    static Result<QString> applicationID(const HueResponse& response);

    // The trimmed host when it is one this client accepts.
    static std::optional<QString> checkedHost(const QString& text);
    // Whether an id is shaped like a Bridge resource id (8-4-4-4-12 hex digits), so it can go into a path.
    static bool isResourceID(const QString& id);
    // The path of one resource; refuses an id that is not shaped like one.
    static Result<QString> resourcePath(const QString& type, const QString& id);

private:
    struct Exchanged;

    HueAPI(Clock& clock, QString host, quint16 port, std::optional<HueCredentials> credentials, HueTrust trust);

    // The request core: sends one request and waits for its whole reply, with the Bridge ID of the
    // connection that carried it. A reply whose status is not 2xx is a failure, `handedBack` excepted.
    QCoro::Task<Result<Exchanged>> exchange(QString path, QByteArray method, std::optional<QJsonObject> body,
                                            bool authenticated, CancelToken cancel, int handedBack = 0);
    // The request for `path`, with the key header when `authenticated`, trusting the Bridge only.
    Result<QNetworkRequest> request(const QString& path, bool authenticated) const;
    // The outcome of a reply that finished without being stopped.
    Result<Exchanged> readReply(QNetworkReply& reply, int handedBack) const;

    Clock& m_clock;
    QString m_host;
    quint16 m_port;
    std::optional<HueCredentials> m_credentials;
    HueTrust m_trust;
    // Expires with the client, so a request that resumes afterwards touches nothing of it.
    LifetimeWatch::Source m_lifetime;
    QList<QNetworkReply*> m_inFlight;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
