#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A full disk, for real: a tiny tmpfs in a mount namespace of the test's own.
//
// A test calls run() first. In the test process that re-runs this one test of the same binary under
// `unshare --mount` (as another user `unshare --user --map-root-user --mount`) and waits for it; there
// the mount is private, so nothing the copy mounts is seen outside it, and the namespace ends with that
// process. In the copy run() returns at once with inside() true, and the test goes on to mount one:
//
//   TEST(Store, FullDisk)
//   {
//       const TinyDisk::Outcome outcome = TinyDisk::run();
//       if (!TinyDisk::inside()) {
//           TinyDisk::expectPassed(outcome);
//           return;
//       }
//       QTemporaryDir folder;
//       const TinyDisk::Mount disk(folder.path());
//       ASSERT_FALSE(disk.failure()) << disk.failure()->toStdString();
//       ... fill it, write, check ...
//   }
namespace TinyDisk {

// What the copy inside the namespace came to.
struct Outcome {
    std::optional<QString> skipped; // why it could not run there (no namespaces here, say)
    int exitCode = 0;
    QByteArray output;
};

// True in the copy that runs inside the namespace.
bool inside();

// Outside: runs the current test again inside a mount namespace of its own and waits for it.
// Inside: does nothing.
Outcome run();

// Checks, outside, that the copy ran the test and passed; skips the test when it could not run there.
void expectPassed(const Outcome& outcome);

// Inside only: a tmpfs of `kib` KiB over `folder`, which must be an empty folder under the temporary
// folder (so nothing is ever hidden by the mount), for as long as this lives; gone again before the folder is removed.
// A failure for lack of rights ends the copy as skipped.
class Mount {
public:
    explicit Mount(QString folder, int kib = 16);
    ~Mount();
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    // Why there is no tmpfs, or nothing.
    const std::optional<QString>& failure() const { return m_failure; }

private:
    QString m_folder;
    std::optional<QString> m_failure;
};

// Writes zeros into `folder` until its file system has no byte left; the file's path.
QString fill(const QString& folder);

} // namespace TinyDisk
