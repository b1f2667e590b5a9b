// The signed-feed updater against a loopback HTTPS feed: what it trusts, what it refuses, what it
// sends, and how an update reaches the install.
#include "FeedUpdaterRig.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>

namespace {

using Answer = FakeHueBridge::Answer;

// Runs a real updater against a local HTTPS server and checks the status text, the state, the
// requests made and the files left on disk. A typical test builds a tarball, serves a manifest
// describing it, lets a check find the update, then accepts it. That hands an install callback to
// the relauncher, and files in the install are replaced when the test runs that callback through
// `finishQuit`. The fixture's routes, delegate, preferences and clock are shared by every step, so
// a test sets them before the step that reads them. Three parameterised suites vary the feed, the
// archive contents and the quiet outcomes of a scheduled check.
const std::string signatureFailure = "The update feed's signature didn't check out.";
const std::string mismatch = "The downloaded update didn't match its signed description.";
// The build is `runningBuild` plus the default step of `manifestFor`: 40 + 5 = 45. Changing either
// number changes this text and the file name a kept download gets.
const std::string ready = "Glowmill 1.45.0 (45) is ready to install.";

// One served feed and the outcome it must have. `serve` runs before the updater exists, and
// `status` is compared as a whole string, so rewording a message in the updater breaks its rows. A
// row with `ready` set also needs `downloads` set, because an install is handed on only after its
// download was fetched and checked.
struct FeedCase {
    std::string name;
    std::function<void(FeedUpdaterTest&, const QByteArray& package)> serve;
    std::string status;
    bool downloads; // the download was asked for
    bool ready;     // it passed and was handed on for the install
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `FeedCase`. Without it a failing row would be printed as raw bytes.
void PrintTo(const FeedCase& row, std::ostream* out)
{
    *out << row.name;
}

// A signature covers exact bytes, not the meaning of the JSON. Cases that sign and route a
// manifest by hand therefore serialise it once here and use that one array for both.
QByteArray compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

class FeedTable : public FeedUpdaterTest, public ::testing::WithParamInterface<FeedCase> {};

// The expected state is derived from the row instead of being stored in it. HashMismatch, for
// example, has `downloads` true and `ready` false: its manifest verifies, the state becomes
// `found`, one download is requested, and the end is `failed` with nothing given to the delegate
// or the relauncher.
TEST_P(FeedTable, trustsOnlyASignedNewerBuildAndADownloadThatMatchesIt)
{
    const FeedCase& row = GetParam();
    const QByteArray package = tarball("new");
    row.serve(*this, package);
    auto feed = updater();
    checkNow(*feed);
    // Whatever it found, nothing is downloaded before the user's "Install and Relaunch".
    EXPECT_TRUE(server->requests("GET", "/glowmill.tar.gz").isEmpty());
    // Rows whose manifest is refused or not newer end in another state and have nothing to
    // install. Rows with a bad download do get here, because their manifest is correctly signed.
    if (feed->state() == UpdateState::found)
        installNow(*feed);

    EXPECT_EQ(feed->status().toStdString(), row.status);
    const UpdateState outcome = row.ready                                 ? UpdateState::installing
                                : row.status == "Glowmill is up to date." ? UpdateState::upToDate
                                                                          : UpdateState::failed;
    EXPECT_EQ(feed->state(), outcome);
    // A failed download still names the update it was, for its window.
    EXPECT_EQ(feed->version().isEmpty(), !row.downloads);
    EXPECT_EQ(server->requests("GET", "/glowmill.tar.gz").size(), row.downloads ? 1 : 0);
    // The delegate is asked even though it doesn't postpone here. Its `false` answer lets the
    // install go straight on to the relauncher, so both counts are 1 for a good download.
    EXPECT_EQ(delegate.postponed.size(), row.ready ? 1u : 0u);
    EXPECT_EQ(relauncher.pending.size(), row.ready ? 1u : 0u);
    // Nothing shows beside the install: the download has no name there until it is unpacked.
    EXPECT_EQ(QDir(QFileInfo(prefix).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("glowmill")});
    EXPECT_TRUE(QDir(home + QStringLiteral("/Downloads")).isEmpty());
    EXPECT_EQ(contents(prefix + QStringLiteral("/bin/glowmill")), "#!/bin/sh\necho old\n");
    // Holds for every outcome, failures included: a check or download that has ended must not
    // leave the updater blocked for the next one.
    EXPECT_TRUE(feed->canCheckForUpdates());
}

// The last argument turns each row's name into the test's suffix, so names must be unique and made
// of letters, digits or underscores. A space or a hyphen would make GoogleTest reject the suite.
INSTANTIATE_TEST_SUITE_P(
    Feeds, FeedTable,
    ::testing::Values(
        FeedCase{"GoodSignature", [](FeedUpdaterTest& t, const QByteArray& p) { t.serve(t.manifestFor(p), p); }, ready,
                 true, true},
        FeedCase{"ChangedManifestByte",
                 [](FeedUpdaterTest& t, const QByteArray& p) {
                     // The signature is made over these bytes, which say build 45, while the feed
                     // serves a copy saying 46. The routes are set by hand because `serve` signs
                     // the same bytes it sends.
                     const QByteArray signedBytes = compact(t.manifestFor(p));
                     QByteArray changed = signedBytes;
                     changed.replace("\"build\":45", "\"build\":46");
                     // The replacement above matches only if the manifest is written without a
                     // space after the colon. If that format changed, nothing would be replaced
                     // and this row would serve a perfectly valid feed.
                     ASSERT_NE(changed, signedBytes);
                     t.server->route("GET", "/feed.json", Answer::json(changed));
                     t.server->route("GET", "/feed.json.sig", Answer::json(t.key.sign(signedBytes)));
                 },
                 signatureFailure, false, false},
        FeedCase{"WrongKey",
                 [](FeedUpdaterTest& t, const QByteArray& p) {
                     // The updater knows the fixture's public key. This signature is well formed
                     // and covers the right bytes, so the key is the one thing wrong.
                     const SigningKey other;
                     t.serve(compact(t.manifestFor(p)), p, &other);
                 },
                 signatureFailure, false, false},
        FeedCase{"SignatureCutShort",
                 [](FeedUpdaterTest& t, const QByteArray& p) {
                     const QByteArray bytes = compact(t.manifestFor(p));
                     t.server->route("GET", "/feed.json", Answer::json(bytes));
                     // An Ed25519 signature is 64 bytes long, so this is one byte short. It must
                     // be reported like any other bad signature, not as a separate kind of error.
                     t.server->route("GET", "/feed.json.sig", Answer::json(t.key.sign(bytes).left(63)));
                 },
                 signatureFailure, false, false},
        FeedCase{"OversizedFeed",
                 [](FeedUpdaterTest& t, const QByteArray& p) {
                     QJsonObject manifest = t.manifestFor(p);
                     // Adds 70 * 1024 = 71,680 characters to a manifest that is then signed
                     // correctly. The expected text shows that the size is what stops it, not the
                     // signature.
                     manifest.insert(QStringLiteral("notes"), QString(70 * 1024, QLatin1Char('x')));
                     t.serve(manifest, p);
                 },
                 "The update server sent more than it should.", false, false},
        FeedCase{"HttpDownload",
                 [](FeedUpdaterTest& t, const QByteArray& p) {
                     QJsonObject manifest = t.manifestFor(p);
                     // The first five characters, `https`, become `http`, and the rest of the
                     // address stays. This happens before signing, so the signature holds and the
                     // refusal comes from the address itself, before any download.
                     manifest.insert(QStringLiteral("url"),
                                     t.address("/glowmill.tar.gz").replace(0, 5, QStringLiteral("http")));
                     t.serve(manifest, p);
                 },
                 "The update feed couldn't be used: the download address is not an https address.", false, false},
        FeedCase{"Downgrade",
                 [](FeedUpdaterTest& t, const QByteArray& p) {
                     // Build 39 against a running 40. A valid signature isn't enough to go back to
                     // an older build, and the user sees the ordinary up-to-date answer, not an
                     // error.
                     t.serve(t.manifestFor(p, FeedUpdaterTest::runningBuild - 1), p);
                 },
                 "Glowmill is up to date.", false, false},
        FeedCase{"SameBuild",
                 [](FeedUpdaterTest& t, const QByteArray& p) {
                     // Build 40 against a running 40: an offer needs a strictly greater build
                     // number.
                     t.serve(t.manifestFor(p, FeedUpdaterTest::runningBuild), p);
                 },
                 "Glowmill is up to date.", false, false},
        FeedCase{"HashMismatch",
                 [](FeedUpdaterTest& t, const QByteArray& p) {
                     QByteArray other = p;
                     // Flips the lowest bit of the middle byte, so a byte of 6 would become 7. The
                     // length still agrees with the manifest, which leaves the content hash as the
                     // only thing that can tell the two apart.
                     other[other.size() / 2] = char(other[other.size() / 2] ^ 1);
                     t.serve(t.manifestFor(p), other);
                 },
                 mismatch, true, false},
        FeedCase{"DownloadShorterThanSigned",
                 [](FeedUpdaterTest& t, const QByteArray& p) { t.serve(t.manifestFor(p + "x"), p); }, mismatch, true,
                 false},
        FeedCase{"DownloadLongerThanSigned",
                 [](FeedUpdaterTest& t, const QByteArray& p) { t.serve(t.manifestFor(p), p + "x"); }, mismatch, true,
                 false},
        FeedCase{"DownloadCutOffMidway",
                 [](FeedUpdaterTest& t, const QByteArray& p) {
                     t.serve(t.manifestFor(p), p);
                     // Set after `serve`, so that it replaces the full download routed there. The
                     // body stops halfway through the promised size, and the lost connection is
                     // reported in place of a mismatch.
                     t.server->route("GET", "/glowmill.tar.gz", Answer::cutShort(p.left(p.size() / 2), p.size()));
                 },
                 "The update couldn't be fetched: Connection closed", true, false},
        FeedCase{"RedirectIsNotFollowed",
                 [](FeedUpdaterTest& t, const QByteArray& p) {
                     t.serve(t.manifestFor(p), p);
                     // Replaces the manifest's route after `serve` has set it. The status has to
                     // name the 302 itself, which shows that the updater took the redirect as its
                     // final answer.
                     t.server->route(
                         "GET", "/feed.json",
                         Answer::json("", 302).withHeader("Location", t.address("/elsewhere.json").toLatin1()));
                 },
                 "The update server answered with HTTP 302.", false, false}),
    [](const auto& info) { return info.param.name; });

// Goes through a whole check and install so that the request for the manifest, the signature and
// the download are all inspected, not just the first one.
TEST_F(FeedUpdaterTest, sendsNothingAboutThisComputer)
{
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    auto feed = updater();
    // Has to come before the check, since it must be in force while the requests are made for the
    // assertions below to mean anything.
    feed->setSendsSystemProfile(true); // even so
    checkNow(*feed);
    installNow(*feed);

    QList<QByteArray> paths;
    for (const FakeHueBridge::Request& request : server->requests()) {
        paths.append(request.path);
        // The bare program name: a version or system name added to the header would fail this
        // comparison.
        EXPECT_EQ(request.header("user-agent"), "Glowmill");
        EXPECT_TRUE(request.header("cookie").isEmpty());
        EXPECT_TRUE(request.header("authorization").isEmpty());
    }
    // Pins number and order as well as the paths. The signature is fetched right after the
    // manifest, and the download comes last, once the user has accepted.
    EXPECT_EQ(paths, (QList<QByteArray>{"/feed.json", "/feed.json.sig", "/glowmill.tar.gz"}));
}

TEST_F(FeedUpdaterTest, refusesAFeedHostUnderAnotherRootBeforeAsking)
{
    // The certificate names the address the server is reached at, so its issuer is the only thing
    // wrong. The next test turns this round, with the right root and the wrong name.
    server->setIdentity(certificates->issue(QStringLiteral("updates.test"), TestCertificates::Issuer::rogueRoot,
                                            QStringLiteral("IP:127.0.0.1")));
    auto feed = updater();
    checkNow(*feed);
    // Only the start of the text is compared, because the rest is the reason reported by the
    // network layer.
    EXPECT_TRUE(feed->status().startsWith(QStringLiteral("The update couldn't be fetched: ")))
        << feed->status().toStdString();
    // The refusal belongs in the TLS handshake. A connection may be opened, but no byte of a
    // request may reach the server.
    EXPECT_EQ(server->bytesReceived(), 0);
    EXPECT_TRUE(delegate.postponed.empty());
}

TEST_F(FeedUpdaterTest, refusesAFeedHostWhoseCertificateNamesAnotherHost)
{
    server->setIdentity(certificates->issue(QStringLiteral("updates.test"), TestCertificates::Issuer::testRoot,
                                            QStringLiteral("DNS:updates.test")));
    auto feed = updater();
    checkNow(*feed);
    EXPECT_TRUE(feed->status().startsWith(QStringLiteral("The update couldn't be fetched: ")))
        << feed->status().toStdString();
    EXPECT_EQ(server->bytesReceived(), 0);
}

TEST_F(FeedUpdaterTest, aSilentFeedTimesOutOnTheClock)
{
    server->route("GET", "/feed.json", Answer::silence());
    auto feed = updater();
    bool ended = false;
    // The check is started without being awaited, because it can't end until this test moves the
    // clock. The updater and the flag are parameters, not captures: the lambda object is gone at
    // the end of this statement, while the coroutine keeps running and would be left with dangling
    // captures.
    [](FeedUpdater& running, bool& done) -> QCoro::Task<> {
        co_await running.check(UpdateCheck::userInitiated);
        done = true;
    }(*feed, ended);
    // The request has to reach the server before the clock moves. Otherwise the time would pass
    // before there was an answer to wait for.
    ASSERT_TRUE(QTest::qWaitFor([this] { return server->requests().size() == 1; }, 20000));
    // Stops half a second short of the limit. The second advance goes to half a second past it, so
    // the two steps enclose the limit from both sides.
    clock.advance(FeedUpdater::idleTimeout - 0.5);
    // Real time, not clock time: it runs the event loop, so that a timeout fired too early would
    // have the chance to set `ended`.
    QTest::qWait(50);
    EXPECT_FALSE(ended);
    clock.advance(1);
    ASSERT_TRUE(QTest::qWaitFor([&ended] { return ended; }, 20000));
    EXPECT_EQ(feed->status(), QStringLiteral("The update server stopped answering."));
    EXPECT_TRUE(feed->canCheckForUpdates());
}

TEST_F(FeedUpdaterTest, replacesTheHomeInstallInOneStepAfterTheQuit)
{
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    auto feed = updater();
    checkNow(*feed);
    installNow(*feed);
    ASSERT_EQ(relauncher.pending.size(), 1u);
    // Nothing changes before the quit has run.
    EXPECT_EQ(contents(prefix + QStringLiteral("/bin/glowmill")), "#!/bin/sh\necho old\n");

    EXPECT_EQ(relauncher.finishQuit(true), std::optional(true));
    EXPECT_EQ(contents(prefix + QStringLiteral("/bin/glowmill")), "#!/bin/sh\necho new\n");
    EXPECT_TRUE(QFileInfo(prefix + QStringLiteral("/bin/glowmill")).isExecutable());
    // This file belongs to the old install and not to the new archive. Its absence shows that the
    // folder was replaced as a whole, not unpacked over.
    EXPECT_FALSE(QFile::exists(prefix + QStringLiteral("/share-old.txt")));
    EXPECT_EQ(relauncher.launched, QStringList{prefix + QStringLiteral("/bin/glowmill")});
    // The old install, the staging folder and the download are all gone.
    EXPECT_EQ(QDir(QFileInfo(prefix).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("glowmill")});
}

TEST_F(FeedUpdaterTest, keepsTheOldProgramWhileARecoveryRecordIsOnDisk)
{
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    auto feed = updater();
    checkNow(*feed);
    installNow(*feed);
    // `false` says that the lamps weren't restored. The install then declines although its
    // download passed every check, so the old program stays and isn't relaunched either.
    EXPECT_EQ(relauncher.finishQuit(false), std::optional(false));
    EXPECT_EQ(contents(prefix + QStringLiteral("/bin/glowmill")), "#!/bin/sh\necho old\n");
    EXPECT_TRUE(QFile::exists(prefix + QStringLiteral("/share-old.txt")));
    EXPECT_TRUE(relauncher.launched.isEmpty());
}

TEST_F(FeedUpdaterTest, refusesAnArchiveWithoutTheProgram)
{
    QTemporaryDir empty;
    QProcess tar;
    // Packs an empty folder to standard output, giving a readable archive with no program in it.
    // It is signed and hashed like a good one, so it passes the download checks and is refused
    // only when the install unpacks it.
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-czf"), QStringLiteral("-"), QStringLiteral("-C"), empty.path(), QStringLiteral(".")});
    ASSERT_TRUE(tar.waitForFinished(30000));
    const QByteArray package = tar.readAllStandardOutput();
    serve(manifestFor(package), package);
    auto feed = updater();
    checkNow(*feed);
    installNow(*feed);
    EXPECT_EQ(relauncher.finishQuit(true), std::optional(false));
    EXPECT_EQ(feed->status(), QStringLiteral("The update doesn't hold the program."));
    EXPECT_EQ(contents(prefix + QStringLiteral("/bin/glowmill")), "#!/bin/sh\necho old\n");
    EXPECT_TRUE(relauncher.launched.isEmpty());
}

// One way to spoil an archive. `lay` gets a folder that already holds an executable `bin/glowmill`
// and adds or omits what makes the install incomplete.
struct ArchiveCase {
    std::string name;
    std::function<void(const QString& content)> lay; // the archive's top level, beside its bin/glowmill
};

void PrintTo(const ArchiveCase& row, std::ostream* out)
{
    *out << row.name;
}

class BrokenArchives : public FeedUpdaterTest, public ::testing::WithParamInterface<ArchiveCase> {};

// The program itself is present and executable in every row, so the refusal must come from the
// marker or the entries around it. Each archive is signed as served and therefore gets as far as
// the install.
TEST_P(BrokenArchives, areRefusedAndTheOldInstallStays)
{
    QTemporaryDir content;
    ASSERT_TRUE(QDir().mkpath(content.filePath(QStringLiteral("bin"))));
    QFile program(content.filePath(QStringLiteral("bin/glowmill")));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\necho new\n");
    // Closing writes out the buffered text. Without it, the archive made below could hold an empty
    // program.
    program.close();
    program.setPermissions(program.permissions() | QFile::ExeOwner);
    GetParam().lay(content.path());
    const QByteArray package = archiveOf(content.path());
    serve(manifestFor(package), package);
    auto feed = updater();
    checkNow(*feed);
    installNow(*feed);
    // Taken after the download and just before the quit, so the comparison covers exactly what the
    // refused install does to the folder.
    const auto before = treeDigest(prefix);

    EXPECT_EQ(relauncher.finishQuit(true), std::optional(false));
    EXPECT_EQ(feed->status(), QStringLiteral("The update isn't a complete Glowmill install."));
    EXPECT_EQ(treeDigest(prefix), before);
    EXPECT_TRUE(relauncher.launched.isEmpty());
    // Names that start with a dot are left out of a listing unless `Hidden` is given. Without that
    // flag, this would pass even with a staging folder left behind.
    EXPECT_TRUE(QDir(QFileInfo(prefix).path())
                    .entryList({QStringLiteral(".glowmill-staging*")}, QDir::AllEntries | QDir::Hidden)
                    .isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Archives, BrokenArchives,
    ::testing::Values(
        ArchiveCase{"WithoutAMarker", [](const QString&) {}},
        ArchiveCase{"MarkerListsAnEntryItLacks",
                    [](const QString& content) {
                        // The marker promises `lib`, which the archive doesn't hold. The next row
                        // is the reverse: the archive holds a hidden `.extra` that the marker
                        // doesn't list.
                        FeedUpdaterTest::writeMarker(content, {QStringLiteral(".glowmill-install"),
                                                               QStringLiteral("bin"), QStringLiteral("lib")});
                    }},
        ArchiveCase{
            "EntryTheMarkerDoesNotList",
            [](const QString& content) {
                FeedUpdaterTest::writeMarker(content, {QStringLiteral(".glowmill-install"), QStringLiteral("bin")});
                QFile extra(content + QStringLiteral("/.extra"));
                ASSERT_TRUE(extra.open(QIODevice::WriteOnly));
            }},
        ArchiveCase{"MarkerThatDoesNotListItself",
                    [](const QString& content) { FeedUpdaterTest::writeMarker(content, {QStringLiteral("bin")}); }},
        ArchiveCase{"MarkerThatIsALink",
                    [](const QString& content) {
                        FeedUpdaterTest::writeMarker(content + QStringLiteral("/bin"),
                                                     {QStringLiteral(".glowmill-install"), QStringLiteral("bin")});
                        // The link's target is relative to the folder holding the link, so it
                        // still resolves after unpacking and leads to a list that matches the top
                        // level. Being a link is the only thing wrong with this marker.
                        ASSERT_TRUE(QFile::link(QStringLiteral("bin/.glowmill-install"),
                                                content + QStringLiteral("/.glowmill-install")));
                    }}),
    [](const auto& info) { return info.param.name; });

// The download still runs and is verified, but it ends in `saved`, with the archive in the home
// folder's Downloads under its build number. Neither the delegate nor the relauncher hears of it,
// because there is no install to run.
TEST_F(FeedUpdaterTest, neverTouchesAPackageManagersInstallAndKeepsTheDownload)
{
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    auto feed = updater(installedBySystem());
    checkNow(*feed);
    installNow(*feed);

    EXPECT_EQ(feed->status(), QStringLiteral("Install this update with your package manager."));
    EXPECT_EQ(feed->state(), UpdateState::saved);
    const QString kept = home + QStringLiteral("/Downloads/glowmill-update-45.tar.gz");
    EXPECT_EQ(feed->keptDownload(), kept);
    EXPECT_EQ(contents(kept), package);
    EXPECT_TRUE(delegate.postponed.empty());
    EXPECT_TRUE(relauncher.pending.empty());
    EXPECT_EQ(contents(systemPrefix + QStringLiteral("/bin/glowmill")), "#!/bin/sh\necho old\n");
    EXPECT_EQ(QDir(QFileInfo(systemPrefix).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("glowmill")});
}

TEST_F(FeedUpdaterTest, aRefusedCheckAsksTheFeedNothing)
{
    delegate.refusal = UpdateError{QStringLiteral("Glowmill.Updates"), 1, QStringLiteral("Not now.")};
    auto feed = updater();
    checkNow(*feed);
    EXPECT_EQ(feed->status(), QStringLiteral("Not now."));
    EXPECT_EQ(feed->state(), UpdateState::failed);
    // Stronger than counting requests: the delegate is asked before a connection is even opened.
    EXPECT_EQ(server->connectionCount(), 0);
    EXPECT_TRUE(feed->canCheckForUpdates());
}

TEST_F(FeedUpdaterTest, cannotCheckWhileACheckRuns)
{
    const QByteArray package = tarball("new");
    // Serving the running build lets the check end as up to date, with no found update to handle.
    serve(manifestFor(package, runningBuild), package);
    auto feed = updater();
    QSignalSpy changes(feed.get(), &Updater::canCheckForUpdatesChanged);
    feed->checkForUpdates();
    EXPECT_FALSE(feed->canCheckForUpdates());
    feed->checkForUpdates(); // ignored
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed->canCheckForUpdates(); }, 20000));
    EXPECT_EQ(server->requests("GET", "/feed.json").size(), 1);
    // One change to `false` and one back to `true`. The ignored second call must not add a pair of
    // its own.
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes[0][0].toBool(), false);
    EXPECT_EQ(changes[1][0].toBool(), true);
}

// With `postpone` set, the delegate keeps both install callbacks, for builds 41 and 42. The older
// one is called first and must do nothing. If it still worked, the relauncher would hold an
// install for a build that has been superseded.
TEST_F(FeedUpdaterTest, aNewerDownloadRetiresTheOlderInstall)
{
    delegate.postpone = true;
    const QByteArray older = tarball("older");
    serve(manifestFor(older, runningBuild + 1), older);
    auto feed = updater();
    checkNow(*feed);
    installNow(*feed);
    const QByteArray newer = tarball("newer");
    serve(manifestFor(newer, runningBuild + 2), newer);
    checkNow(*feed);
    installNow(*feed);
    ASSERT_EQ(delegate.installs.size(), 2u);
    EXPECT_EQ(delegate.postponed[1].build, runningBuild + 2);

    delegate.installs[0]();
    EXPECT_TRUE(relauncher.pending.empty());
    delegate.installs[1]();
    ASSERT_EQ(relauncher.pending.size(), 1u);
    EXPECT_EQ(relauncher.finishQuit(true), std::optional(true));
    EXPECT_EQ(contents(prefix + QStringLiteral("/bin/glowmill")), "#!/bin/sh\necho newer\n");
}

TEST_F(FeedUpdaterTest, aScheduledCheckOnlySaysWhatItFound)
{
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    auto feed = updater();
    EXPECT_FALSE(feed->automaticallyChecksForUpdates());
    feed->setAutomaticallyChecksForUpdates(true);
    EXPECT_EQ(preferences.boolean(QLatin1String(FeedUpdater::automaticChecksKey)), std::optional(true));
    // The scheduled check hangs on the manual clock, so this starts it without real waiting. The
    // check itself then talks to the server in real time.
    clock.advance(FeedUpdater::firstScheduledCheck);
    // Both conditions are needed: a check is also possible before one has begun, and a status
    // alone doesn't show that the check is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !feed->status().isEmpty() && feed->canCheckForUpdates(); }, 20000));

    EXPECT_EQ(feed->status(), QStringLiteral("Glowmill 1.45.0 (45) is available."));
    EXPECT_EQ(feed->state(), UpdateState::found) << "an update found shows its window";
    EXPECT_EQ(delegate.checksAsked, std::vector{UpdateCheck::scheduled});
    EXPECT_TRUE(server->requests("GET", "/glowmill.tar.gz").isEmpty());

    // A later launch remembers the switch.
    auto later = updater();
    EXPECT_TRUE(later->automaticallyChecksForUpdates());
}

TEST_F(FeedUpdaterTest, aFoundUpdateWaitsForTheUsersWordThenReportsItsProgress)
{
    // Large enough to arrive in pieces; it is never unpacked here.
    const QByteArray package(1 << 20, 'g');
    serve(manifestFor(package), package);
    auto feed = updater();
    std::vector<UpdateState> states;
    QObject::connect(feed.get(), &FeedUpdater::stateChanged, [&] { states.push_back(feed->state()); });

    checkNow(*feed);
    EXPECT_EQ(feed->state(), UpdateState::found);
    EXPECT_EQ(feed->version(), QStringLiteral("1.45.0"));
    EXPECT_EQ(feed->build(), 45);
    EXPECT_TRUE(feed->canCheckForUpdates());
    EXPECT_TRUE(delegate.postponed.empty());
    EXPECT_TRUE(relauncher.pending.empty());

    // "Later" forgets it: "Install and Relaunch" has nothing left to fetch.
    feed->later();
    EXPECT_EQ(feed->state(), UpdateState::idle);
    EXPECT_TRUE(feed->version().isEmpty());
    feed->installUpdate();
    EXPECT_EQ(feed->state(), UpdateState::idle);
    EXPECT_TRUE(server->requests("GET", "/glowmill.tar.gz").isEmpty());

    checkNow(*feed);
    std::vector<std::pair<double, UpdateState>> progress;
    // Connected after the second check, so that only the download's own progress is recorded. The
    // checks below rely on that when they expect `downloading` beside every value.
    QObject::connect(feed.get(), &FeedUpdater::progressChanged,
                     [&] { progress.emplace_back(feed->progress(), feed->state()); });
    installNow(*feed);
    EXPECT_EQ(server->requests("GET", "/glowmill.tar.gz").size(), 1);
    // The two checks account for the repeated `checking` and `found`. The single `idle` comes from
    // `later()`, and the `installUpdate()` call that followed it adds nothing.
    EXPECT_EQ(states, (std::vector{UpdateState::checking, UpdateState::found, UpdateState::idle, UpdateState::checking,
                                   UpdateState::found, UpdateState::downloading, UpdateState::installing}));
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].second, UpdateState::downloading) << i;
        if (i > 0) {
            // Equal neighbours are allowed, but progress must not go backwards.
            EXPECT_GE(progress[i].first, progress[i - 1].first) << i;
        }
    }
    EXPECT_DOUBLE_EQ(progress.back().first, 1);
    EXPECT_EQ(delegate.postponed, std::vector{(UpdateItem{QStringLiteral("1.45.0"), 45})});
    EXPECT_EQ(relauncher.pending.size(), 1u);
}

// The second check sees build 45 again while its download is already waiting. It has to return to
// `waiting`, not to `found`, without a second fetch or a second callback for the delegate. A newer
// build would be offered, as `aNewerDownloadRetiresTheOlderInstall` shows.
TEST_F(FeedUpdaterTest, aDownloadWaitingForItsInstallIsNotOfferedAgain)
{
    delegate.postpone = true;
    const QByteArray package = tarball("new");
    serve(manifestFor(package), package);
    auto feed = updater();
    checkNow(*feed);
    installNow(*feed);
    EXPECT_EQ(feed->state(), UpdateState::waiting);
    checkNow(*feed);
    EXPECT_EQ(feed->state(), UpdateState::waiting);
    EXPECT_EQ(feed->version(), QStringLiteral("1.45.0"));
    EXPECT_EQ(server->requests("GET", "/glowmill.tar.gz").size(), 1);
    EXPECT_EQ(delegate.installs.size(), 1u);
}

struct QuietCase {
    std::string name;
    std::function<void(FeedUpdaterTest&)> prepare;
};

void PrintTo(const QuietCase& row, std::ostream* out)
{
    *out << row.name;
}

class QuietScheduledCheck : public FeedUpdaterTest, public ::testing::WithParamInterface<QuietCase> {};

// The same results show a status when the user asks for the check. On a scheduled one there must
// be no text and no state change at all, not even a passing `checking`, which is why the spy is
// connected before the switch is turned on.
TEST_P(QuietScheduledCheck, showsNothing)
{
    GetParam().prepare(*this);
    auto feed = updater();
    QSignalSpy states(feed.get(), &FeedUpdater::stateChanged);
    feed->setAutomaticallyChecksForUpdates(true);
    clock.advance(FeedUpdater::firstScheduledCheck);
    // Shows that the check really began. Without this, the wait below could succeed at once and
    // the test would pass with no check made.
    ASSERT_EQ(delegate.checksAsked, std::vector{UpdateCheck::scheduled});
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed->canCheckForUpdates(); }, 20000));

    EXPECT_EQ(feed->state(), UpdateState::idle);
    EXPECT_EQ(states.size(), 0);
    EXPECT_TRUE(feed->status().isEmpty()) << feed->status().toStdString();
    EXPECT_TRUE(server->requests("GET", "/glowmill.tar.gz").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Scheduled, QuietScheduledCheck,
    ::testing::Values(
        QuietCase{"UpToDate",
                  [](FeedUpdaterTest& t) {
                      const QByteArray p = t.tarball("same");
                      t.serve(t.manifestFor(p, FeedUpdaterTest::runningBuild), p);
                  }},
        QuietCase{"FeedMissing",
                  [](FeedUpdaterTest& t) { t.server->route("GET", "/feed.json", Answer::json("", 404)); }},
        QuietCase{
            "Refused",
            [](FeedUpdaterTest& t) {
                t.delegate.refusal = UpdateError{QStringLiteral("Glowmill.Updates"), 1, QStringLiteral("Not now.")};
            }}),
    [](const auto& info) { return info.param.name; });

TEST_F(FeedUpdaterTest, withoutAConfigurationItNeverChecks)
{
    // The settings are empty and there are no roots, so the updater has neither a feed address nor
    // a public key. Starting it must leave checks disabled and say why.
    auto feed = std::make_unique<FeedUpdater>(FeedUpdater::Setup{clock, preferences, relauncher, QVariantMap{},
                                                                 runningBuild, installedAtHome(), std::nullopt},
                                              delegate);
    feed->startUpdater();
    EXPECT_FALSE(feed->canCheckForUpdates());
    EXPECT_EQ(feed->status(), QStringLiteral("Updates are unavailable in this development build."));
}

} // namespace
