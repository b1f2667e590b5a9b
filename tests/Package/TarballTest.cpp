/*
 * Runs scripts/tarball on the test build tree, once with a good request and then with bad ones,
 * and judges it by its output and by what it leaves on disk. The good run is read back through
 * tar, and its manifest goes through FeedManifest::verified with the public half of a key made for
 * the test. Each test works in its own temporary folder with its own key, so neither depends on
 * the other having run.
 */
#include "PackageRig.h"
#include "Updates/FeedManifest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that can't be opened reads as empty, so a missing manifest or signature reaches
// verified() as empty bytes and not as a separate error.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The tarball's top level is the install and its marker, listing exactly that top level; with a key,
// the manifest beside it verifies as the updater verifies it and describes this very tarball.
TEST(Tarball, HoldsTheInstallWithItsMarkerAndASignedManifest)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString key = out.filePath(QStringLiteral("key.pem"));
    const CommandResult generated =
        runCommand(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                               QStringLiteral("ed25519"), QStringLiteral("-out"), key});
    ASSERT_EQ(generated.exitCode, 0) << generated.output.toStdString();
    const QString address = QStringLiteral("https://updates.test/glowmill/newest.tar.gz");
    // The key stays one level above `dist`, and `dist` is new, so makeTarball finds just the one
    // tarball it made.
    const QString tarball = makeTarball(out.filePath(QStringLiteral("dist")),
                                        {QStringLiteral("--key"), key, QStringLiteral("--url"), address});
    ASSERT_FALSE(tarball.isEmpty());
    const QString arch =
        QString::fromLatin1(runCommand(QStringLiteral("uname"), {QStringLiteral("-m")}).output.trimmed());
    // The name is built from the version and the machine: version 1.2.0 on x86_64 would have to
    // end in /glowmill-1.2.0-x86_64.tar.gz.
    EXPECT_TRUE(
        tarball.endsWith(QStringLiteral("/glowmill-" GLOWMILL_TEST_VERSION "-") + arch + QStringLiteral(".tar.gz")))
        << tarball.toStdString();

    const CommandResult listing = runCommand(QStringLiteral("tar"), {QStringLiteral("-tzf"), tarball});
    ASSERT_EQ(listing.exitCode, 0);
    QStringList top;
    for (const QByteArray& line : listing.output.split('\n')) {
        // The listing ends in a newline, so split leaves an empty last piece that would otherwise
        // count as a top-level name.
        if (line.isEmpty())
            continue;
        // Names must be plain relative paths. One starting with ./ would also make its first
        // section "." and spoil the top level collected below.
        EXPECT_FALSE(line.startsWith('/') || line.startsWith("./") || line.contains("..")) << line.toStdString();
        // Both bin/ and bin/glowmill give bin, which is then kept once.
        const QString first = QString::fromUtf8(line).section(QLatin1Char('/'), 0, 0);
        if (!top.contains(first))
            top.append(first);
    }
    // tar lists in archive order; sorted, the dot of the marker comes before the letters, as in
    // the expected list.
    top.sort();
    EXPECT_EQ(top, (QStringList{QStringLiteral(".glowmill-install"), QStringLiteral("bin"), QStringLiteral("share")}));
    // Whole lines are compared, so a longer path that merely contains one of these does not count.
    for (const char* path :
         {"bin/glowmill", "share/glowmill/ThirdPartyNotices.txt", "share/glowmill/Tallowby.svg",
          "share/applications/com.tallowby.glowmill.desktop", "share/metainfo/com.tallowby.glowmill.metainfo.xml",
          "share/icons/hicolor/scalable/apps/com.tallowby.glowmill.svg",
          "share/icons/hicolor/48x48/apps/com.tallowby.glowmill.png"})
        EXPECT_TRUE(listing.output.split('\n').contains(QByteArray(path))) << path;

    const CommandResult marker =
        runCommand(QStringLiteral("tar"), {QStringLiteral("-xzOf"), tarball, QStringLiteral(".glowmill-install")});
    // The first line is a fixed heading, then come the top-level names in sorted order, the
    // marker's own among them. runCommand merges stderr into the output, so a warning from tar
    // would fail this too.
    EXPECT_EQ(marker.output, "Glowmill install\n.glowmill-install\nbin\nshare\n");
    const CommandResult markerKind =
        runCommand(QStringLiteral("tar"), {QStringLiteral("-tvzf"), tarball, QStringLiteral(".glowmill-install")});
    // The verbose listing opens with the mode string: - for a regular file, d for a folder, l for
    // a link.
    EXPECT_TRUE(markerKind.output.startsWith("-")) << "a regular file: " << markerKind.output.toStdString();

    // sh -c takes the first argument after the script as $0, so the key's path needs no quoting
    // into the script text. An Ed25519 public key in DER is a short header followed by the 32 raw
    // key bytes, which tail keeps.
    const CommandResult publicKey = runCommand(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("openssl pkey -in \"$0\" -pubout -outform DER | tail -c 32"), key});
    // An openssl message in the merged output would change the length, so this stops the test
    // before a bad key reaches verified().
    ASSERT_EQ(publicKey.output.size(), 32);
    const QString dist = out.filePath(QStringLiteral("dist"));
    const QByteArray manifestBytes = readAll(dist + QStringLiteral("/glowmill-feed.json"));
    const Result<FeedManifest> manifest = FeedManifest::verified(
        manifestBytes, readAll(dist + QStringLiteral("/glowmill-feed.json.sig")), publicKey.output);
    ASSERT_TRUE(manifest.ok()) << manifestBytes.toStdString();
    const QByteArray bytes = readAll(tarball);
    EXPECT_EQ(manifest->version, QStringLiteral(GLOWMILL_TEST_VERSION));
    EXPECT_EQ(manifest->build, GLOWMILL_TEST_BUILD);
    EXPECT_EQ(manifest->download, QUrl(address));
    EXPECT_EQ(manifest->size, bytes.size());
    // The manifest holds the raw 32-byte digest, not its hex form.
    EXPECT_EQ(manifest->sha256, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));

    // Another key's signature is not this one's: the feed would be refused.
    const CommandResult otherKey = runCommand(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("openssl genpkey -algorithm ed25519 | openssl pkey -pubout -outform DER | tail -c 32")});
    EXPECT_FALSE(FeedManifest::verified(manifestBytes, readAll(dist + QStringLiteral("/glowmill-feed.json.sig")),
                                        otherKey.output)
                     .ok());
}

// Bad requests fail with a message and make nothing.
TEST(Tarball, RefusesWhatWouldMakeAnUnusableRelease)
{
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString key = out.filePath(QStringLiteral("key.pem"));
    ASSERT_EQ(runCommand(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                     QStringLiteral("ed25519"), QStringLiteral("-out"), key})
                  .exitCode,
              0);
    // Each message is a piece of text the output has to contain, so a run that fails without
    // mentioning it does not pass.
    const struct {
        const char* name;
        QStringList arguments;
        const char* message;
    } cases[] = {
        {"a key but nowhere to publish", {QStringLiteral("--key"), key}, "--url"},
        {"a download that is not https",
         {QStringLiteral("--key"), key, QStringLiteral("--url"), QStringLiteral("http://updates.test/g.tar.gz")},
         "https"},
        {"a tree's compiled-in values overridden", {QStringLiteral("--version"), QStringLiteral("9.9")}, "--from"},
        {"a key that is no key", {QStringLiteral("--key"), QStringLiteral(GLOWMILL_SOURCE_DIR "/README.md")}, "key"},
    };
    for (const auto& c : cases) {
        // Each case gets a folder named after it, for example a-key-but-nowhere-to-publish, so one
        // case's leftovers can't be taken for another's.
        const QString dist = out.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        // Called directly because makeTarball itself expects exit code 0.
        const CommandResult made = runCommand(
            QStringLiteral(GLOWMILL_SOURCE_DIR "/scripts/tarball"),
            QStringList{QStringLiteral("--from"), QStringLiteral(GLOWMILL_BUILD_DIR), QStringLiteral("--out"), dist} +
                c.arguments);
        EXPECT_NE(made.exitCode, 0) << c.name;
        EXPECT_TRUE(made.output.contains(c.message)) << c.name << ": " << made.output.toStdString();
        // The pattern covers the manifest and its .sig. A folder that was never created lists as
        // empty and passes as well.
        EXPECT_TRUE(QDir(dist).entryList({QStringLiteral("*.json*")}, QDir::Files).isEmpty()) << c.name;
    }
}

} // namespace
