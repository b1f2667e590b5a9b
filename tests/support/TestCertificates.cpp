/*
 * Builds a throwaway certificate hierarchy by running openssl one command at a time and loading
 * the resulting PEM files into Qt objects. make writes the shared configuration and both roots
 * first, because issue signs each leaf with openssl.cnf and a root's .pem and .key from the same
 * folder. m_serial keeps the file names and serial numbers of the leaves apart. Failures are
 * recorded as test failures where they happen, then passed up as false, null or an empty Identity.
 */
#include "support/TestCertificates.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

// The leaf section must stay last: issue appends a subjectAltName line to the end of this text,
// and the line has to land in that section. The CN is only a placeholder, as each request passes
// its own -subj.
const char* const extensions = R"(
[ req ]
distinguished_name = name
prompt = no
[ name ]
CN = unused
[ root ]
basicConstraints = critical,CA:TRUE
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[ leaf ]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
)";

// An unreadable file gives empty bytes, which Qt turns into a null certificate or key, so callers
// notice the error through isNull.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace

bool TestCertificates::run(const QStringList& arguments)
{
    QProcess openssl;
    // With stderr merged in, the failure message below also carries what openssl printed there.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // The wait also returns false when openssl cannot be started. The exit code means something
    // only after a normal exit, so it is tested last.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        ADD_FAILURE() << "openssl " << arguments.join(QLatin1Char(' ')).toStdString()
                      << " failed: " << openssl.readAll().toStdString() << openssl.errorString().toStdString();
        return false;
    }
    return true;
}

std::unique_ptr<TestCertificates> TestCertificates::make()
{
    // std::make_unique cannot reach the private constructor.
    std::unique_ptr<TestCertificates> made(new TestCertificates);
    if (!made->m_folder.isValid()) {
        ADD_FAILURE() << "no temporary folder for the test certificates";
        return nullptr;
    }
    QFile config(made->path(QStringLiteral("openssl.cnf")));
    if (!config.open(QIODevice::WriteOnly) || config.write(extensions) < 0) {
        ADD_FAILURE() << "cannot write the openssl configuration";
        return nullptr;
    }
    // Flushes the buffered text to disk before openssl reads the file.
    config.close();

    // The first of each pair is the base name under which issue later finds the signing key and
    // certificate, so it must match issuerName there. Roots last 3 days and leaves 2, so a leaf
    // made in the same run expires before its root.
    for (const auto& [name, subject] : {std::pair{QStringLiteral("root"), QStringLiteral("/CN=Glowmill Test Root")},
                                        std::pair{QStringLiteral("rogue"), QStringLiteral("/CN=Rogue Root")}}) {
        if (!made->run({QStringLiteral("ecparam"), QStringLiteral("-name"), QStringLiteral("prime256v1"),
                        QStringLiteral("-genkey"), QStringLiteral("-noout"), QStringLiteral("-out"),
                        made->path(name + QStringLiteral(".key"))}) ||
            !made->run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"),
                        QStringLiteral("-config"), config.fileName(), QStringLiteral("-extensions"),
                        QStringLiteral("root"), QStringLiteral("-key"), made->path(name + QStringLiteral(".key")),
                        QStringLiteral("-subj"), subject, QStringLiteral("-days"), QStringLiteral("3"),
                        QStringLiteral("-sha256"), QStringLiteral("-out"), made->path(name + QStringLiteral(".pem"))}))
            return nullptr;
    }
    made->root = QSslCertificate(readAll(made->path(QStringLiteral("root.pem"))));
    made->rogueRoot = QSslCertificate(readAll(made->path(QStringLiteral("rogue.pem"))));
    if (made->root.isNull() || made->rogueRoot.isNull()) {
        ADD_FAILURE() << "the test roots do not read back";
        return nullptr;
    }

    made->bridge = made->issue(QString::fromLatin1(bridgeID));
    made->otherBridge = made->issue(QString::fromLatin1(otherBridgeID));
    // Carries the same common name as bridge, so a check of the name alone cannot tell them apart;
    // the issuer can.
    made->rogueBridge = made->issue(QString::fromLatin1(bridgeID), Issuer::rogueRoot);
    made->notABridge = made->issue(QStringLiteral("hue-bridge.local"));
    for (const Identity* identity : {&made->bridge, &made->otherBridge, &made->rogueBridge, &made->notABridge}) {
        if (identity->chain.isEmpty() || identity->key.isNull())
            return nullptr;
    }
    return made;
}

TestCertificates::Identity TestCertificates::issue(const QString& commonName, Issuer issuer,
                                                   const QString& subjectAltName)
{
    // The counter moves on here, before 100 is added to it for the serial: the first leaf gets the
    // files leaf1.* and serial 102, the second leaf2.* and 103.
    const QString name = QStringLiteral("leaf%1").arg(m_serial++);
    QString extensionFile = path(QStringLiteral("openssl.cnf"));
    if (!subjectAltName.isEmpty()) {
        extensionFile = path(name + QStringLiteral(".cnf"));
        // Leaving this block closes the file, which puts its text on disk before openssl needs it.
        QFile file(extensionFile);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArray(extensions) + "subjectAltName = " + subjectAltName.toUtf8() + '\n') < 0) {
            ADD_FAILURE() << "cannot write " << extensionFile.toStdString();
            return {};
        }
    }
    const QString issuerName = issuer == Issuer::testRoot ? QStringLiteral("root") : QStringLiteral("rogue");
    const QString key = path(name + QStringLiteral(".key"));
    const QString request = path(name + QStringLiteral(".csr"));
    const QString certificate = path(name + QStringLiteral(".pem"));
    // Key, request and certificate each build on the step before, and && stops at the first
    // failure. The extensions come from extensionFile at signing, not from the request.
    const bool made = run({QStringLiteral("ecparam"), QStringLiteral("-name"), QStringLiteral("prime256v1"),
                           QStringLiteral("-genkey"), QStringLiteral("-noout"), QStringLiteral("-out"), key}) &&
                      run({QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-config"),
                           path(QStringLiteral("openssl.cnf")), QStringLiteral("-key"), key, QStringLiteral("-subj"),
                           QStringLiteral("/CN=") + commonName, QStringLiteral("-out"), request}) &&
                      run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                           QStringLiteral("-CA"), path(issuerName + QStringLiteral(".pem")), QStringLiteral("-CAkey"),
                           path(issuerName + QStringLiteral(".key")), QStringLiteral("-set_serial"),
                           QString::number(m_serial + 100), QStringLiteral("-days"), QStringLiteral("2"),
                           QStringLiteral("-sha256"), QStringLiteral("-extfile"), extensionFile,
                           QStringLiteral("-extensions"), QStringLiteral("leaf"), QStringLiteral("-out"), certificate});
    if (!made)
        return {};
    Identity identity;
    identity.chain = {QSslCertificate(readAll(certificate))};
    identity.key = QSslKey(readAll(key), QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    if (identity.chain.first().isNull() || identity.key.isNull())
        ADD_FAILURE() << "the certificate for " << commonName.toStdString() << " does not read back";
    return identity;
}
