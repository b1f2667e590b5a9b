// The trust rules without a network: reading the shipped roots and PEM texts, naming a Bridge ID, and
// the order in which a peer's identity and its chain are judged.
#include "Connections/HueAPI/HueTrust.h"
#include "support/TestCertificates.h"

#include <gtest/gtest.h>

namespace {

std::string text(const AppError& error)
{
    return error.description().toStdString();
}

TEST(HueTrust, TheShippedRootsLoad)
{
    const Result<QList<QSslCertificate>> roots = HueTrust::bundledRoots();
    ASSERT_TRUE(roots) << text(roots.error());
    ASSERT_EQ(roots->size(), 2); // the file's comment lines around the blocks are ignored
    // subjectInfo returns a list because a subject may hold the same attribute several times, so
    // this also pins that there is just one common name.
    EXPECT_EQ(roots->first().subjectInfo(QSslCertificate::CommonName), QStringList{"root-bridge"});
}

// An empty list of roots is refused at creation, so no verdict can ever be asked of a trust that
// has nothing to check a chain against.
TEST(HueTrust, RefusesToStartWithoutRoots)
{
    const Result<HueTrust> trust = HueTrust::create(QStringLiteral("192.168.1.20"), std::nullopt, {});
    ASSERT_FALSE(trust);
    EXPECT_EQ(text(trust.error()), "Hue certificates could not be loaded.");
}

// One PEM text and what must be read from it. An empty roots list means the text yields no
// certificates, which is an empty result and not an error.
struct PemCase {
    std::string name;
    // Built from the two shipped roots' PEM blocks a and b.
    std::function<QByteArray(const QByteArray& a, const QByteArray& b)> text;
    QList<int> roots; // which of the two roots come back, in order
};

void PrintTo(const PemCase& row, std::ostream* out)
{
    *out << row.name;
}

class PemText : public ::testing::TestWithParam<PemCase> {};

TEST_P(PemText, YieldsItsReadableCertificatesInOrder)
{
    const QList<QSslCertificate> shipped = HueTrust::bundledRoots().value();
    const QByteArray a = shipped[0].toPem();
    const QByteArray b = shipped[1].toPem();
    QList<QSslCertificate> expected;
    // The indexes are turned into certificates so that one list comparison checks content, count
    // and order together.
    for (const int index : GetParam().roots)
        expected.append(shipped[index]);
    EXPECT_EQ(HueTrust::certificates(GetParam().text(a, b)), expected);
}

// Overwrites the fifth to seventh characters of the base64 body with characters base64 doesn't
// have. Both boundary lines stay whole, so the block is still found and has to fail on its
// content.
QByteArray damaged(QByteArray block)
{
    return block.replace(block.indexOf('\n') + 5, 3, "*!*");
}

// Scatters white space through a block's body. Nothing is inserted within the first 31 or the last
// 30 bytes, which keeps the boundary lines intact. For example, a blank and a tab follow index 35,
// and a line break follows index 42.
QByteArray spaced(const QByteArray& block)
{
    QByteArray out;
    for (qsizetype i = 0; i < block.size(); ++i) {
        out += block[i];
        if (i > 30 && i < block.size() - 30 && i % 7 == 0)
            out += (i % 2) ? " \t" : "\r\n";
    }
    return out;
}

// The damaged block is a copy of b placed before the good b, so a reader that gave up at the first
// failure would return only a. Cutting 30 bytes removes the 28-byte opening line and two
// characters of the body. A missing closing line is tolerated because the body before it is
// complete.
INSTANTIATE_TEST_SUITE_P(
    Texts, PemText,
    ::testing::Values(
        PemCase{"TwoBlocksWithADamagedOneBetween", [](auto& a, auto& b) { return a + damaged(b) + b; }, {0, 1}},
        PemCase{"TextAroundAndBetweenBlocks",
                [](auto& a, auto& b) { return "# roots\n" + a + "middle\n" + b + "end"; },
                {0, 1}},
        PemCase{"NoOpeningBoundary", [](auto& a, auto&) { return a.mid(30); }, {}},
        PemCase{"BlanksTabsAndLineBreaksInsideABlock", [](auto& a, auto&) { return spaced(a); }, {0}},
        PemCase{"BlockWithoutClosingBoundary", [](auto& a, auto&) { return a.left(a.indexOf("-----END")); }, {0}},
        PemCase{"BlockThatIsNoCertificate",
                [](auto&, auto& b) { return "-----BEGIN CERTIFICATE-----\naGVsbG8=\n-----END CERTIFICATE-----\n" + b; },
                {1}},
        PemCase{"Empty", [](auto&, auto&) { return QByteArray(); }, {}}),
    [](const auto& info) { return info.param.name; });

class HueTrustVerdict : public ::testing::Test {
protected:
    void SetUp() override
    {
        certificates = TestCertificates::make();
        ASSERT_TRUE(certificates);
    }

    // Calling value() relies on create succeeding, which needs at least one root, so SetUp must
    // have made the certificates.
    HueTrust trust(std::optional<QString> expectedID = std::nullopt) const
    {
        return HueTrust::create(QStringLiteral("127.0.0.1"), std::move(expectedID), {certificates->root}).value();
    }

    std::unique_ptr<TestCertificates> certificates;
};

TEST_F(HueTrustVerdict, NamesTheBridgeInLowerCase)
{
    const QList<QSslCertificate> leaf = certificates->bridge.chain;
    EXPECT_EQ(HueTrust::bridgeID(leaf.first()), QStringLiteral("001788fffe23bfc2"));
    // The client connects by address while the leaf is named after a Bridge ID, so a host name
    // mismatch is normal and must not spoil the verdict. A passing verdict carries the ID read
    // from the leaf.
    const Result<QString> seen = trust().verdict(leaf, {QSslError(QSslError::HostNameMismatch, leaf.first())});
    ASSERT_TRUE(seen) << text(seen.error());
    EXPECT_EQ(seen.value(), "001788fffe23bfc2");
    // Of the two errors only the mismatch comes back, so an expired certificate isn't let through
    // along with it.
    EXPECT_EQ(HueTrust::ignorableErrors({QSslError(QSslError::HostNameMismatch, leaf.first()),
                                         QSslError(QSslError::CertificateExpired, leaf.first())}),
              QList{QSslError(QSslError::HostNameMismatch, leaf.first())});
}

TEST_F(HueTrustVerdict, LeafNamesThatAreNoBridgeID)
{
    // A Bridge ID is exactly sixteen hex digits. These names have fifteen digits, seventeen
    // digits, sixteen characters ending in a G, and plain words.
    for (const QString& name : {QStringLiteral("001788FFFE23BFC"), QStringLiteral("001788FFFE23BFC2A"),
                                QStringLiteral("001788FFFE23BFCG"), QStringLiteral("Philips hue")}) {
        const QSslCertificate leaf = certificates->issue(name).chain.value(0);
        EXPECT_EQ(HueTrust::bridgeID(leaf), std::nullopt) << name.toStdString();
        EXPECT_EQ(text(trust().verdict({leaf}, {}).error()), "That device didn't identify itself as a Hue Bridge.");
    }
    // A peer that sent no certificate gets the same answer, so the chain has to be checked for
    // being empty before its leaf is read.
    EXPECT_EQ(text(trust().verdict({}, {}).error()), "That device didn't identify itself as a Hue Bridge.");
}

// The identity comes first, then the expected ID, then the chain; only a host name mismatch is forgiven.
TEST_F(HueTrustVerdict, JudgesIdentityBeforeTheChain)
{
    const QList<QSslCertificate> stranger = certificates->notABridge.chain;
    const QList<QSslCertificate> other = certificates->otherBridge.chain;
    const QList<QSslCertificate> bridge = certificates->bridge.chain;
    const QSslError untrusted(QSslError::UnableToGetLocalIssuerCertificate, bridge.first());
    const QSslError expired(QSslError::CertificateExpired, bridge.first());

    // Each of the first two calls has both a wrong identity and a chain error, so the message
    // shows which was judged first.
    EXPECT_EQ(text(trust().verdict(stranger, {untrusted}).error()),
              "That device didn't identify itself as a Hue Bridge.");
    EXPECT_EQ(text(trust(QStringLiteral("001788FFFE23BFC2")).verdict(other, {untrusted}).error()),
              "A different Hue Bridge answered at this address. Search again.");
    // The mismatch is listed first, yet the message names the expiry: forgiven errors are skipped
    // over, and the first one that counts is reported.
    EXPECT_EQ(text(trust().verdict(bridge, {QSslError(QSslError::HostNameMismatch, bridge.first()), expired}).error()),
              "The Bridge's certificate didn't check out: " + expired.errorString().toStdString());
}

} // namespace
