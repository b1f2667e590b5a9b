/*
 * Gives the feed updater tests a small world of their own: Ed25519 keys, two installs inside a
 * temporary folder and a local HTTPS server offering a signed manifest with its archive. SetUp
 * builds the folders and starts the server, whose port goes into every address made later. A test
 * then builds an archive and its manifest, hands both to serve(), makes an updater and drives it
 * with checkNow() and then installNow(). The updater is configured with the public half of the
 * fixture's key, so a manifest signed by another key doesn't match it. treeDigest() snapshots a
 * folder so that its state can be compared before and after.
 */
#include "FeedUpdaterRig.h"

#include "Updates/InstallMarker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>

#include <openssl/evp.h>

#include <algorithm>

// Makes a new key pair for each object, so two SigningKeys don't accept each other's signatures.
// The steps short-circuit, and a failure is recorded without leaving the constructor, so the
// context is freed either way.
SigningKey::SigningKey()
{
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    if (!context || EVP_PKEY_keygen_init(context) != 1 || EVP_PKEY_keygen(context, &m_key) != 1)
        ADD_FAILURE() << "no Ed25519 key pair";
    EVP_PKEY_CTX_free(context);
}

// The object owns its key. EVP_PKEY_free accepts null, so this also holds when key generation
// failed.
SigningKey::~SigningKey()
{
    EVP_PKEY_free(m_key);
}

QByteArray SigningKey::publicKey() const
{
    QByteArray raw(32, '\0');
    // Goes in as the room in the buffer and comes back as the bytes written; an Ed25519 public key
    // is exactly 32.
    size_t size = 32;
    if (EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(raw.data()), &size) != 1 || size != 32)
        ADD_FAILURE() << "no raw public key";
    return raw;
}

QByteArray SigningKey::sign(const QByteArray& message) const
{
    // An Ed25519 signature is 64 bytes, so the buffer is full on success and needs no trimming.
    QByteArray signature(64, '\0');
    size_t size = 64;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // No digest is named, because Ed25519 does its own hashing. For the same reason OpenSSL signs
    // the whole message in one call and offers no piecemeal update.
    if (EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key) != 1 ||
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()), size_t(message.size())) != 1)
        ADD_FAILURE() << "signing failed";
    EVP_MD_CTX_free(context);
    return signature;
}

void FeedUpdaterTest::SetUp()
{
    certificates = TestCertificates::make();
    ASSERT_TRUE(certificates);
    ASSERT_TRUE(folder.isValid());
    server = std::make_unique<FakeHueBridge>(certificates->issue(
        QStringLiteral("updates.test"), TestCertificates::Issuer::testRoot, QStringLiteral("IP:127.0.0.1")));

    // Both installs live under the temporary folder, so nothing here touches the real home or
    // system folders.
    home = folder.filePath(QStringLiteral("home"));
    prefix = home + QStringLiteral("/.local/opt/glowmill");
    systemPrefix = folder.filePath(QStringLiteral("usr/lib/glowmill"));
    for (const QString& at :
         {prefix + QStringLiteral("/bin"), systemPrefix + QStringLiteral("/bin"), home + QStringLiteral("/Downloads")})
        ASSERT_TRUE(QDir().mkpath(at));
    // The two installs are alike at this point; the marker written afterwards is what tells them
    // apart.
    for (const QString& at : {prefix, systemPrefix}) {
        QFile program(at + QStringLiteral("/bin/glowmill"));
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\necho old\n");
        program.close();
        program.setPermissions(program.permissions() | QFile::ExeOwner);
        QFile extra(at + QStringLiteral("/share-old.txt"));
        // Opening for writing is enough to create this empty file. The home install's marker lists
        // it but tarball() doesn't pack it, so it stands for a file that the old build had and the
        // new one lacks.
        ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
    }
    // Only the archive build marks an install; a package manager's never carries the marker.
    writeMarker(prefix,
                {QLatin1String(InstallMarker::fileName), QStringLiteral("bin"), QStringLiteral("share-old.txt")});
}

// Writes the fixed first line and then one entry per line, relative to the install, replacing any
// earlier marker. A failed ASSERT returns from here only, not from the calling test.
void FeedUpdaterTest::writeMarker(const QString& install, const QStringList& entries)
{
    QFile marker(QDir(install).filePath(QLatin1String(InstallMarker::fileName)));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
    marker.write(QByteArray(InstallMarker::firstLine) + "\n");
    for (const QString& entry : entries)
        marker.write(entry.toUtf8() + "\n");
}

// Maps each path below `root` to its owner, mode and content, so two equal maps mean an unchanged
// tree in those respects. Times aren't included. Entries in `except` must be spelled as the
// iterator spells them, beginning with `root` and without a trailing slash.
std::map<std::string, std::string> FeedUpdaterTest::treeDigest(const QString& root, const QStringList& except)
{
    std::map<std::string, std::string> digest;
    // Hidden brings in dot names such as .local, and System brings in broken links. Links are
    // listed but not followed, so the walk stays inside `root`.
    QDirIterator entries(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        // The added slash keeps the match to whole names: skipping /a/b also drops /a/b/c but
        // keeps /a/bc.
        if (std::any_of(except.cbegin(), except.cend(), [&path](const QString& skipped) {
                return path == skipped || path.startsWith(skipped + QLatin1Char('/'));
            }))
            continue;
        const QFileInfo info = entries.fileInfo();
        QString what = QStringLiteral("owner %1 mode %2 ").arg(info.ownerId()).arg(int(info.permissions()), 0, 16);
        // Links are tested first because isDir() looks through a link and would report one to a
        // folder as a folder.
        if (info.isSymLink())
            what += QStringLiteral("link to ") + info.symLinkTarget();
        else if (info.isDir())
            what += QStringLiteral("folder");
        else
            what += QStringLiteral("file ") +
                    QString::fromLatin1(QCryptographicHash::hash(contents(path), QCryptographicHash::Sha256).toHex());
        digest[QDir(root).relativeFilePath(path).toStdString()] = what.toStdString();
    }
    return digest;
}

// Packs a new build whose program echoes `word`, so running or reading the program tells which
// build is in place. The content folder is deleted on return; the archive lives on in memory.
QByteArray FeedUpdaterTest::tarball(const QByteArray& word)
{
    QTemporaryDir content;
    EXPECT_TRUE(QDir().mkpath(content.filePath(QStringLiteral("bin"))));
    QFile program(content.filePath(QStringLiteral("bin/glowmill")));
    EXPECT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\necho " + word + "\n");
    // Closed before packing, so the buffered text is on disk when tar reads the file.
    program.close();
    program.setPermissions(program.permissions() | QFile::ExeOwner);
    writeMarker(content.path(), {QLatin1String(InstallMarker::fileName), QStringLiteral("bin")});
    return archiveOf(content.path());
}

QByteArray FeedUpdaterTest::archiveOf(const QString& content)
{
    QProcess tar;
    // Packs from inside `content`, so names start at ./ with no folder around them, and writes the
    // archive to standard output, where the process object collects it.
    tar.start(QStringLiteral("tar"), {QStringLiteral("-c"), QStringLiteral("-z"), QStringLiteral("-C"), content,
                                      QStringLiteral("-f"), QStringLiteral("-"), QStringLiteral(".")});
    EXPECT_TRUE(tar.waitForFinished(30000) && tar.exitCode() == 0);
    return tar.readAllStandardOutput();
}

QString FeedUpdaterTest::address(const QByteArray& path) const
{
    // The path is filled in last, so a percent sign in it isn't taken for a placeholder.
    return QStringLiteral("https://127.0.0.1:%1%2").arg(server->port()).arg(QString::fromLatin1(path));
}

// Size and hash are taken from the very bytes given, so serving any other download makes the
// manifest wrong about it. Build 45 gets version 1.45.0.
QJsonObject FeedUpdaterTest::manifestFor(const QByteArray& download, qint64 build)
{
    return QJsonObject{
        {QStringLiteral("version"), QStringLiteral("1.%1.0").arg(build)},
        {QStringLiteral("build"), build},
        {QStringLiteral("url"), address("/glowmill.tar.gz")},
        {QStringLiteral("size"), download.size()},
        {QStringLiteral("sha256"),
         QString::fromLatin1(QCryptographicHash::hash(download, QCryptographicHash::Sha256).toHex())},
    };
}

// Signs the exact manifest bytes that are served. A null `signer` means the fixture's own key, the
// one updater() expects; passing another makes a feed with a wrong signature.
void FeedUpdaterTest::serve(const QByteArray& manifest, const QByteArray& download, const SigningKey* signer)
{
    server->route("GET", "/feed.json", FakeHueBridge::Answer::json(manifest));
    server->route("GET", "/feed.json.sig", FakeHueBridge::Answer::json((signer ? signer : &key)->sign(manifest)));
    server->route("GET", "/glowmill.tar.gz", FakeHueBridge::Answer::json(download));
}

UpdateInstallLocation FeedUpdaterTest::installedAtHome() const
{
    return {prefix, prefix + QStringLiteral("/bin/glowmill"), home, home + QStringLiteral("/Downloads")};
}

// Shares the home and download folders with installedAtHome(); only the install and its program
// differ, and this one carries no marker.
UpdateInstallLocation FeedUpdaterTest::installedBySystem() const
{
    return {systemPrefix, systemPrefix + QStringLiteral("/bin/glowmill"), home, home + QStringLiteral("/Downloads")};
}

// Needs the running server for its feed address. The updater works on the fixture's own clock,
// preferences, relauncher and delegate, so it mustn't outlive the test.
std::unique_ptr<FeedUpdater> FeedUpdaterTest::updater(UpdateInstallLocation location)
{
    const QVariantMap information{
        {QLatin1String(UpdateConfiguration::feedAddressKey), address("/feed.json")},
        {QLatin1String(UpdateConfiguration::publicKeyKey), QString::fromLatin1(key.publicKey().toBase64())},
    };
    auto made =
        std::make_unique<FeedUpdater>(FeedUpdater::Setup{clock, preferences, relauncher, information, runningBuild,
                                                         std::move(location), QList{certificates->root}},
                                      delegate);
    // Both settings are made before the start, in the same order in which AppUpdates makes them.
    made->setSendsSystemProfile(false);
    made->setAutomaticallyDownloadsUpdates(false);
    made->startUpdater();
    return made;
}

// A file that can't be opened gives empty bytes, just as an empty file does, so this alone can't
// prove that a file exists.
QByteArray FeedUpdaterTest::contents(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Waits for the check to end, whatever its result; the caller reads that from the updater's state.
// The task returns true so that an empty optional can stand for one that never ended.
void FeedUpdaterTest::checkNow(FeedUpdater& feed)
{
    ASSERT_TRUE(feed.canCheckForUpdates());
    const bool ended = awaitTask([](FeedUpdater& running) -> QCoro::Task<bool> {
                           co_await running.check(UpdateCheck::userInitiated);
                           co_return true;
                       }(feed))
                           .has_value();
    ASSERT_TRUE(ended) << "the check did not end";
}

void FeedUpdaterTest::installNow(FeedUpdater& feed)
{
    // An update must have been found first, normally through checkNow(). The status text in the
    // message says why if it wasn't.
    ASSERT_EQ(feed.state(), UpdateState::found) << feed.status().toStdString();
    const bool ended = awaitTask([](FeedUpdater& running) -> QCoro::Task<bool> {
                           co_await running.downloadUpdate();
                           co_return true;
                       }(feed))
                           .has_value();
    ASSERT_TRUE(ended) << "the download did not end";
}
