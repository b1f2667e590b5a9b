#include "Connections/HueAPI/HueAPI.h"

#include "Connections/GuardedReply.h"
#include "GeneratorCore/ShownText.h"
#include "Platform/Clock.h"

#include <QCoroFuture>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QRegularExpression>
#include <QThreadPool>
#include <QUrl>
#include <QUuid>

#include <arpa/inet.h>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(hueLog, "com.tallowby.glowmill.hue")

const QString errorSeparator = QStringLiteral(" \u00B7 ");
const QString credentialsMissingText =
    QStringLiteral("Hue didn't return Entertainment credentials. Try pairing again.");

AppError cancelledError()
{
    return AppError::platform(QStringLiteral("The request was cancelled."), QNetworkReply::OperationCanceledError);
}

AppError timedOutError()
{
    return AppError::platform(QStringLiteral("The request timed out."), QNetworkReply::TimeoutError);
}

AppError unreadable(const QString& why)
{
    return AppError::platform(QStringLiteral("The Hue Bridge's reply couldn't be read: %1.").arg(why));
}

bool matchesWhole(const QRegularExpression& expression, const QString& text)
{
    return expression.match(text).hasMatch();
}

bool isHex(const QString& text, qsizetype digits)
{
    static const QRegularExpression hex(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]*")));
    return text.size() == digits && matchesWhole(hex, text);
}

// A header value must not be able to end the header: printable ASCII without blanks.
bool isHeaderSafe(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

bool isPlausible(const HueCredentials& credentials)
{
    return HueAPI::checkedHost(credentials.host).has_value() && isHex(credentials.bridgeID, 16) &&
           isHex(credentials.clientKey, 32) && isHeaderSafe(credentials.applicationKey);
}

// Only fixed path texts and checked ids go into a request: segments of letters, digits, "_" and "-", and
// under "/clip/v2/resource/<type>/" an id shaped like one, so nothing can walk to another resource.
Result<void> checkedPath(const QString& path)
{
    static const QRegularExpression segments(QRegularExpression::anchoredPattern(QStringLiteral("(/[A-Za-z0-9_-]+)+")));
    if (!matchesWhole(segments, path))
        return AppError::message(
            QStringLiteral("The Hue request path \"%1\" isn't valid.").arg(ShownText::blanked(path.left(80))));
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() >= 6 && parts[1] == QLatin1String("clip") && parts[2] == QLatin1String("v2") &&
        parts[3] == QLatin1String("resource") && !HueAPI::isResourceID(parts[5]))
        return AppError::message(
            QStringLiteral("The Hue resource id \"%1\" isn't valid.").arg(ShownText::blanked(parts[5].left(80))));
    return {};
}

// The descriptions of a Bridge "errors" list, or absent when the list is not one (an element without a
// text "description" spoils the whole list).
std::optional<QStringList> errorDescriptions(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList descriptions;
    for (const QJsonValue& element : value.toArray()) {
        const QJsonValue description = element.toObject().value(QLatin1String("description"));
        if (!element.isObject() || !description.isString())
            return std::nullopt;
        descriptions.append(ShownText::blanked(description.toString()));
    }
    return descriptions;
}

// The Bridge's own descriptions of a refusal, blank ones left out; absent when none has any text.
std::optional<QString> refusalText(QStringList descriptions)
{
    descriptions.removeIf([](const QString& d) { return d.trimmed().isEmpty(); });
    if (descriptions.isEmpty())
        return std::nullopt;
    return descriptions.join(errorSeparator);
}

// A refusal the Bridge listed in "errors"; a list of blank descriptions still refuses.
AppError refusal(const QStringList& descriptions)
{
    return AppError::message(refusalText(descriptions).value_or(QStringLiteral("The Hue Bridge refused the request.")));
}

Result<QJsonObject> jsonObject(const QByteArray& bytes)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return unreadable(parseError.errorString());
    if (!document.isObject())
        return unreadable(QStringLiteral("not a JSON object"));
    return document.object();
}

// What a PUT's 2xx reply says: done when its "errors" list is empty.
Result<void> updateOutcome(const HueResponse& reply)
{
    const Result<QJsonObject> object = jsonObject(reply.body);
    if (!object)
        return object.error();
    const QJsonValue errors = object->value(QLatin1String("errors"));
    if (errors.isUndefined())
        return unreadable(QStringLiteral("no \"errors\" list"));
    const std::optional<QStringList> descriptions = errorDescriptions(errors);
    if (!descriptions)
        return unreadable(QStringLiteral("an \"errors\" list that is not one"));
    if (!descriptions->isEmpty())
        return refusal(*descriptions);
    return Result<void>::success();
}

constexpr int notFoundStatus = 404;

// The failure of a reply whose status is not 2xx.
AppError statusFailure(const HueResponse& response)
{
    if (response.status == 403)
        return AppError::message(QStringLiteral("Hue authorization expired. Pair with the Bridge again."));
    const QJsonDocument document = QJsonDocument::fromJson(response.body);
    if (document.isObject()) {
        const QJsonObject object = document.object();
        const QJsonValue errors = object.value(QLatin1String("errors"));
        if (!errors.isUndefined()) {
            const std::optional<QStringList> descriptions = errorDescriptions(errors);
            if (const std::optional<QString> text = descriptions ? refusalText(*descriptions) : std::nullopt)
                return AppError::message(QStringLiteral("The Hue Bridge said: ") + *text);
        }
    }
    return AppError::message(QStringLiteral("The Hue Bridge returned HTTP %1.").arg(response.status));
}

// Qt's failures that mean the exchange itself broke (the connection, the proxy layer, the protocol), as
// opposed to an HTTP status it also reports as an error (400 comes as ProtocolInvalidOperationError). A
// body cut short is one of them, even after a 200.
bool isTransportError(QNetworkReply::NetworkError error)
{
    const int code = error;
    return (code >= 1 && code <= 199) || error == QNetworkReply::ProtocolUnknownError ||
           error == QNetworkReply::ProtocolFailure;
}

// The peer is judged in the handshake and again before the request is written. Qt has verified the
// chain against the Hue roots only; the host name cannot match (a Bridge's certificate names its ID), so
// that error alone is ignored, and only for a peer that passes.
void judgePeer(GuardedReply& guard, const HueTrust& trust, const QString& urlHost)
{
    QNetworkReply* const raw = guard.reply();
    QObject::connect(
        raw, &QNetworkReply::sslErrors, guard.context(), [&guard, &trust, raw](const QList<QSslError>& errors) {
            const Result<QString> verdict = trust.verdict(raw->sslConfiguration().peerCertificateChain(), errors);
            // Inside the handshake it is enough to leave the errors unignored: Qt then ends it.
            if (!verdict) {
                guard.noteStop(GuardedReply::Stop::refused, verdict.error().description());
                return;
            }
            raw->ignoreSslErrors(HueTrust::ignorableErrors(errors));
        });
    // After the handshake and before the request is written: the last point to refuse the peer unheard.
    QObject::connect(raw, &QNetworkReply::encrypted, guard.context(), [&guard, &trust, raw, urlHost] {
        if (raw->url().host() != urlHost) {
            guard.stop(GuardedReply::Stop::refused, QStringLiteral("Couldn't verify the Hue Bridge."));
            return;
        }
        const Result<QString> verdict = trust.verdict(raw->sslConfiguration().peerCertificateChain(), {});
        if (!verdict)
            guard.stop(GuardedReply::Stop::refused, verdict.error().description());
    });
}

QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& method,
                    const std::optional<QByteArray>& payload)
{
    if (!payload) {
        if (method == "GET")
            return network.get(request);
        if (method == "DELETE")
            return network.deleteResource(request);
        return network.sendCustomRequest(request, method);
    }
    if (method == "POST")
        return network.post(request, *payload);
    if (method == "PUT")
        return network.put(request, *payload);
    return network.sendCustomRequest(request, method, *payload);
}

Result<HueCredentials> pairedCredentials(const QByteArray& bytes, const QString& host,
                                         const std::optional<QString>& seenID)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return unreadable(parseError.errorString());
    const QJsonArray list = document.array();
    const bool listOfObjects =
        document.isArray() && !list.isEmpty() &&
        std::all_of(list.begin(), list.end(), [](const QJsonValue& element) { return element.isObject(); });
    if (!listOfObjects)
        return AppError::message(QStringLiteral("Unexpected Hue pairing response."));

    const QJsonObject first = list.first().toObject();
    const QJsonValue error = first.value(QLatin1String("error"));
    if (error.isObject()) {
        const QJsonObject errorObject = error.toObject();
        const QJsonValue type = errorObject.value(QLatin1String("type"));
        if (type.isDouble() && type.toDouble() == 101)
            return AppError::linkButtonNotPressed();
        const QJsonValue description = errorObject.value(QLatin1String("description"));
        // Judged once blanked: a description of control characters alone says nothing.
        const QString shown = description.isString() ? ShownText::blanked(description.toString()) : QString();
        if (!shown.trimmed().isEmpty())
            return AppError::message(shown);
        return AppError::message(QStringLiteral("Hue pairing failed."));
    }

    const QJsonObject success = first.value(QLatin1String("success")).toObject();
    const QJsonValue username = success.value(QLatin1String("username"));
    const QJsonValue clientKey = success.value(QLatin1String("clientkey"));
    if (!username.isString() || !clientKey.isString() || !seenID)
        return AppError::message(credentialsMissingText);
    HueCredentials credentials{host, *seenID, username.toString(), clientKey.toString()};
    // The same check a saved pairing must pass later, so a pairing is never kept that could not be used.
    if (!isPlausible(credentials))
        return AppError::message(credentialsMissingText);
    return credentials;
}

// Decodes a resource list on a pool thread; a large home's list is too big to read on the main thread.
// The decoding runs to its end even when nobody waits for it any more.
QCoro::Task<HueReadResult<HueInventory::Decoded>> decodeInBackground(QByteArray bytes)
{
    auto decoded = std::make_shared<std::optional<HueReadResult<HueInventory::Decoded>>>();
    auto promise = std::make_shared<QPromise<void>>();
    const QFuture<void> done = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, decoded, bytes = std::move(bytes)] {
        decoded->emplace(HueInventory::decode(bytes));
        promise->finish();
    });
    co_await done;
    co_return std::move(**decoded);
}

// The id of the area a creation reply confirms: the "rid" of the first reference in "data".
Result<QString> createdID(const QByteArray& bytes)
{
    const Result<QJsonObject> object = jsonObject(bytes);
    if (!object)
        return object.error();
    // Both lists are optional, and a JSON null stands for one that is absent.
    const auto absent = [](const QJsonValue& value) { return value.isUndefined() || value.isNull(); };
    const QJsonValue errors = object->value(QLatin1String("errors"));
    std::optional<QStringList> descriptions = QStringList();
    if (!absent(errors) && !(descriptions = errorDescriptions(errors)))
        return unreadable(QStringLiteral("an \"errors\" list that is not one"));

    const QJsonValue data = object->value(QLatin1String("data"));
    QStringList ids;
    if (!absent(data)) {
        if (!data.isArray())
            return unreadable(QStringLiteral("a \"data\" list that is not one"));
        for (const QJsonValue& element : data.toArray()) {
            const QJsonValue rid = element.toObject().value(QLatin1String("rid"));
            const QJsonValue rtype = element.toObject().value(QLatin1String("rtype"));
            if (!element.isObject() || !rid.isString() || !rtype.isString())
                return unreadable(QStringLiteral("a reference without \"rid\" and \"rtype\""));
            ids.append(rid.toString());
        }
    }
    if (!descriptions->isEmpty())
        return refusal(*descriptions);
    if (ids.isEmpty())
        return AppError::message(QStringLiteral("The Bridge didn't confirm the new Entertainment area."));
    return ids.first();
}

} // namespace

struct HueAPI::Exchanged {
    HueResponse response;
    QString bridgeID; // of the certificate of the connection that carried the reply
};

Result<std::unique_ptr<HueAPI>> HueAPI::create(Clock& clock, const QString& host,
                                               std::optional<HueCredentials> credentials,
                                               std::optional<QString> expectedID, quint16 port,
                                               std::optional<QList<QSslCertificate>> roots)
{
    const std::optional<QString> checked = checkedHost(host);
    if (!checked)
        return AppError::message(QStringLiteral("Enter the Bridge's IP address, such as 192.168.1.20."));
    if (credentials && !isPlausible(*credentials))
        return AppError::message(QStringLiteral("The saved Hue connection is damaged. Pair with the Bridge again."));

    if (!roots) {
        Result<QList<QSslCertificate>> bundled = HueTrust::bundledRoots();
        if (!bundled)
            return bundled.error();
        roots = std::move(bundled).value();
    }
    Result<HueTrust> trust =
        HueTrust::create(*checked, credentials ? std::optional(credentials->bridgeID) : expectedID, *roots);
    if (!trust)
        return trust.error();
    return std::unique_ptr<HueAPI>(new HueAPI(clock, *checked, port, std::move(credentials), std::move(trust).value()));
}

HueAPI::HueAPI(Clock& clock, QString host, quint16 port, std::optional<HueCredentials> credentials, HueTrust trust)
    : m_clock(clock), m_host(std::move(host)), m_port(port), m_credentials(std::move(credentials)),
      m_trust(std::move(trust)), m_network(std::make_unique<QNetworkAccessManager>())
{
    // The application key never passes a proxy, and a redirect is handed back rather than followed.
    m_network->setProxy(QNetworkProxy::NoProxy);
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

HueAPI::~HueAPI()
{
    m_lifetime.end();
    // Each aborted request resumes later from the event loop and, finding the client gone, fails as
    // cancelled without touching it.
    const QList<QNetworkReply*> inFlight = std::exchange(m_inFlight, {});
    for (QNetworkReply* reply : inFlight)
        reply->abort();
    m_network.reset();
}

std::optional<QString> HueAPI::checkedHost(const QString& text)
{
    const QString host = text.trimmed();
    if (host.isEmpty() || host.contains(QChar::Null))
        return std::nullopt;
    // inet_pton takes only the strict forms: four decimal octets, no shorthand, no octal.
    const QByteArray bytes = host.toUtf8();
    unsigned char address[16];
    if (inet_pton(AF_INET, bytes.constData(), address) == 1 || inet_pton(AF_INET6, bytes.constData(), address) == 1)
        return host;
    static const QRegularExpression localName(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9.-]+")));
    if (host.endsWith(QLatin1String(".local"), Qt::CaseSensitive) && matchesWhole(localName, host))
        return host;
    return std::nullopt;
}

bool HueAPI::isResourceID(const QString& id)
{
    static const QRegularExpression uuid(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}")));
    return matchesWhole(uuid, id);
}

Result<QString> HueAPI::resourcePath(const QString& type, const QString& id)
{
    if (!isResourceID(id))
        return AppError::message(
            QStringLiteral("The Hue resource id \"%1\" isn't valid.").arg(ShownText::blanked(id.left(80))));
    return QStringLiteral("/clip/v2/resource/%1/%2").arg(type, id);
}

Result<QNetworkRequest> HueAPI::request(const QString& path, bool authenticated) const
{
    if (Result<void> pathCheck = checkedPath(path); !pathCheck)
        return pathCheck.error();

    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(m_host, QUrl::StrictMode);
    if (m_port != defaultPort)
        url.setPort(m_port);
    url.setPath(path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return AppError::message(QStringLiteral("Invalid Bridge address."));

    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (authenticated) {
        if (!m_credentials)
            return AppError::message(QStringLiteral("Pair with your Hue Bridge first."));
        request.setRawHeader("hue-application-key", m_credentials->applicationKey.toUtf8());
    }
    // Plain bytes only: Qt would otherwise offer gzip, deflate, br and zstd and inflate the reply itself,
    // past the size cap, which then counts the compressed bytes.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setSslConfiguration(m_trust.sslConfiguration());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);
    return request;
}

QCoro::Task<Result<HueAPI::Exchanged>> HueAPI::exchange(QString path, QByteArray method,
                                                        std::optional<QJsonObject> body, bool authenticated,
                                                        CancelToken cancel, int handedBack)
{
    if (cancel.isCancelled())
        co_return cancelledError();
    const Result<QNetworkRequest> built = request(path, authenticated);
    if (!built)
        co_return built.error();

    std::optional<QByteArray> payload;
    if (body)
        payload = QJsonDocument(*body).toJson(QJsonDocument::Compact);

    QNetworkReply* const raw = send(*m_network, *built, method, payload);
    m_inFlight.append(raw);
    const LifetimeWatch alive = m_lifetime.watch();
    const QString urlHost = built->url().host();
    // Three time limits bound a request: 8 s of silence between two pieces of it, 12 s for the whole
    // exchange, and Qt's 60 s for the request itself, which under the 12 s can never apply.
    GuardedReply guard(raw, m_clock,
                       {.idleSeconds = idleTimeout, .totalSeconds = exchangeTimeout, .maximumSize = maximumReplySize},
                       cancel);
    // The trust outlives the reply: the client drops its replies first.
    judgePeer(guard, m_trust, urlHost);

    co_await guard.finished();

    if (alive.expired() || !guard.reply())
        co_return cancelledError();
    m_inFlight.removeOne(raw);
    const GuardedReply::Owned owned = guard.take();

    switch (guard.stopped()) {
    case GuardedReply::Stop::cancelled:
        co_return cancelledError();
    case GuardedReply::Stop::timedOut:
        co_return timedOutError();
    case GuardedReply::Stop::refused:
        qCInfo(hueLog) << "Refused the peer at" << urlHost << ":" << guard.stopText();
        co_return AppError::message(guard.stopText());
    case GuardedReply::Stop::tooLarge:
        co_return AppError::message(QStringLiteral("The Hue Bridge sent a reply too large to read."));
    case GuardedReply::Stop::none:
        break;
    }
    if (cancel.isCancelled())
        co_return cancelledError();
    co_return readReply(*raw, handedBack);
}

Result<HueAPI::Exchanged> HueAPI::readReply(QNetworkReply& reply, int handedBack) const
{
    const QNetworkReply::NetworkError error = reply.error();
    const QVariant statusAttribute = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError)
        return AppError::message(QStringLiteral("Couldn't verify the Hue Bridge."));
    if (isTransportError(error) || (!statusAttribute.isValid() && error != QNetworkReply::NoError))
        return AppError::platform(reply.errorString(), error);

    // The reply must come from a peer that passes, whichever connection carried it.
    const Result<QString> identity = m_trust.verdict(reply.sslConfiguration().peerCertificateChain(), {});
    if (!identity)
        return identity.error();

    HueResponse response;
    response.status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const bool succeeded = response.status >= 200 && response.status <= 299;
    // A success whose body Qt could not take in whole (a body that failed to decode, say) is none.
    if (succeeded && error != QNetworkReply::NoError)
        return AppError::platform(reply.errorString(), error);
    response.headers = reply.rawHeaderPairs();
    if (reply.bytesAvailable() > maximumReplySize)
        return AppError::message(QStringLiteral("The Hue Bridge sent a reply too large to read."));
    response.body = reply.readAll();
    if (!succeeded && response.status != handedBack)
        return statusFailure(response);
    if (const std::optional<QByteArray> encoding = response.header("content-encoding");
        encoding && encoding->trimmed().compare("identity", Qt::CaseInsensitive) != 0)
        return unreadable(QStringLiteral("it came in an encoding that wasn't asked for"));
    return Exchanged{std::move(response), identity.value()};
}

QCoro::Task<Result<HueResponse>> HueAPI::response(QString path, QByteArray method, std::optional<QJsonObject> body,
                                                  bool authenticated, CancelToken cancel)
{
    Result<Exchanged> exchanged =
        co_await exchange(std::move(path), std::move(method), std::move(body), authenticated, std::move(cancel));
    if (!exchanged)
        co_return exchanged.error();
    co_return std::move(exchanged).value().response;
}

QCoro::Task<Result<void>> HueAPI::update(QString path, QJsonObject body, CancelToken cancel)
{
    const Result<HueResponse> reply =
        co_await response(std::move(path), QByteArrayLiteral("PUT"), std::move(body), true, std::move(cancel));
    if (!reply)
        co_return reply.error();
    co_return updateOutcome(*reply);
}

QCoro::Task<Result<HueAPI::Updated>> HueAPI::updateIfFound(QString path, QJsonObject body, CancelToken cancel)
{
    const Result<Exchanged> exchanged =
        co_await exchange(path, QByteArrayLiteral("PUT"), body, true, cancel, notFoundStatus);
    if (!exchanged)
        co_return exchanged.error();
    if (exchanged->response.status == notFoundStatus)
        co_return Updated::notFound;
    const Result<void> updated = updateOutcome(exchanged->response);
    if (!updated)
        co_return updated.error();
    co_return Updated::done;
}

QCoro::Task<Result<HueInventory>> HueAPI::inventory(CancelToken cancel)
{
    const Result<HueResponse> reply = co_await response(QStringLiteral("/clip/v2/resource"), QByteArrayLiteral("GET"),
                                                        std::nullopt, true, std::move(cancel));
    if (!reply)
        co_return reply.error();
    HueReadResult<HueInventory::Decoded> decoded = co_await decodeInBackground(reply->body);
    if (!decoded)
        co_return AppError::message(QStringLiteral("The Bridge sent a device list this app can't read (%1).")
                                        .arg(HueInventory::describe(decoded.error())));
    if (!decoded->errors.isEmpty())
        co_return refusal(decoded->errors);

    const HueInventory& inventory = decoded->inventory;
    qCInfo(hueLog, "Hue inventory: %lld resources, %lld lights, %lld rooms, %lld entertainment areas, %lld skipped",
           qlonglong(inventory.resources.size()), qlonglong(inventory.lights().size()),
           qlonglong(inventory.rooms().size()), qlonglong(inventory.areas().size()),
           qlonglong(decoded->skipped.size()));
    for (const QString& reason : decoded->skipped)
        qCInfo(hueLog, "Skipped Hue resource %s", qUtf8Printable(reason));
    co_return std::move(decoded).value().inventory;
}

QCoro::Task<Result<QString>> HueAPI::createEntertainmentArea(QString name, QList<HueEntertainmentArea::Member> members,
                                                             CancelToken cancel)
{
    const QJsonObject body = HueEntertainmentArea::creationBody(name, members);
    const Result<HueResponse> reply = co_await response(QStringLiteral("/clip/v2/resource/entertainment_configuration"),
                                                        QByteArrayLiteral("POST"), body, true, std::move(cancel));
    if (!reply)
        co_return reply.error();
    co_return createdID(reply->body);
}

QCoro::Task<Result<std::optional<HueResource>>> HueAPI::entertainmentArea(QString id, CancelToken cancel)
{
    const Result<QString> path = resourcePath(QStringLiteral("entertainment_configuration"), id);
    if (!path)
        co_return path.error();
    const Result<HueResponse> reply =
        co_await response(path.value(), QByteArrayLiteral("GET"), std::nullopt, true, std::move(cancel));
    if (!reply)
        co_return reply.error();
    const HueReadResult<HueInventory::Decoded> decoded = co_await decodeInBackground(reply->body);
    if (!decoded)
        co_return AppError::message(HueInventory::describe(decoded.error()));
    if (!decoded->errors.isEmpty())
        co_return refusal(decoded->errors);
    for (const HueResource& area : decoded->inventory.areas()) {
        if (area.id == id)
            co_return std::optional(area);
    }
    co_return std::optional<HueResource>();
}

QCoro::Task<Result<void>> HueAPI::setStreaming(QString areaID, bool active, CancelToken cancel)
{
    const Result<QString> path = resourcePath(QStringLiteral("entertainment_configuration"), areaID);
    if (!path)
        co_return path.error();
    const QJsonObject body{{QStringLiteral("action"), active ? QStringLiteral("start") : QStringLiteral("stop")}};
    co_return co_await update(path.value(), body, std::move(cancel));
}

QCoro::Task<Result<HueCredentials>> HueAPI::pair(CancelToken cancel)
{
    const QJsonObject body{{QStringLiteral("devicetype"), QStringLiteral("glowmill#linux")},
                           {QStringLiteral("generateclientkey"), true}};
    const LifetimeWatch alive = m_lifetime.watch();
    Result<Exchanged> exchanged =
        co_await exchange(QStringLiteral("/api"), QByteArrayLiteral("POST"), body, false, std::move(cancel));
    if (!exchanged)
        co_return exchanged.error();
    if (alive.expired())
        co_return cancelledError();
    Result<HueCredentials> credentials =
        pairedCredentials(exchanged->response.body, m_host, std::optional(exchanged->bridgeID));
    if (!credentials)
        co_return credentials.error();
    m_credentials = credentials.value();
    co_return credentials;
}

Result<QString> HueAPI::applicationID(const HueResponse& response)
{
    static const QString missing =
        QStringLiteral("The Bridge didn't identify this app's Entertainment connection. Pair again before starting.");
    const std::optional<QByteArray> header = response.header("hue-application-id");
    if (!header)
        return AppError::message(missing);
    const QString text = QString::fromUtf8(*header).trimmed();
    // Only the plain 8-4-4-4-12 form: QUuid would also take braces.
    if (!isResourceID(text))
        return AppError::message(missing);
    return QUuid::fromString(text).toString(QUuid::WithoutBraces).toLower();
}
