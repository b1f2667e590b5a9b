#include "support/OpenSslDtlsServer.h"

#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

namespace {

// A port that was free a moment ago. s_server cannot be given port 0 and report the port back.
quint16 freeUdpPort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress::LocalHost, 0))
        return 0;
    return probe.localPort();
}

} // namespace

OpenSslDtlsServer::OpenSslDtlsServer(QByteArray identity, QByteArray key, QStringList extraArguments)
    : m_identity(std::move(identity)), m_key(std::move(key)), m_extraArguments(std::move(extraArguments))
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

OpenSslDtlsServer::~OpenSslDtlsServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool OpenSslDtlsServer::start(int timeoutMs)
{
    m_port = freeUdpPort();
    if (m_port == 0) {
        m_error = QStringLiteral("no free loopback UDP port");
        return false;
    }
    QStringList arguments{QStringLiteral("s_server"),
                          QStringLiteral("-dtls1_2"),
                          QStringLiteral("-nocert"),
                          QStringLiteral("-psk"),
                          QString::fromLatin1(m_key.toHex()),
                          QStringLiteral("-psk_identity"),
                          QString::fromUtf8(m_identity),
                          QStringLiteral("-cipher"),
                          QStringLiteral("PSK-AES128-GCM-SHA256"),
                          QStringLiteral("-accept"),
                          QStringLiteral("127.0.0.1:%1").arg(m_port)};
    arguments += m_extraArguments;
    m_process.start(QStringLiteral("openssl"), arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = m_process.errorString();
        return false;
    }
    if (!waitForOutput("ACCEPT", timeoutMs)) {
        m_error = QStringLiteral("openssl s_server did not accept: ") + QString::fromLocal8Bit(m_output);
        return false;
    }
    return true;
}

QByteArray OpenSslDtlsServer::output()
{
    m_output += m_process.readAll();
    return m_output;
}

bool OpenSslDtlsServer::waitForOutput(const QByteArray& text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return output().contains(text) || m_process.state() == QProcess::NotRunning; },
                           timeoutMs) &&
           output().contains(text);
}

QList<QByteArray> OpenSslDtlsServer::records(const QByteArray& marker, qsizetype size)
{
    const QByteArray text = output();
    QList<QByteArray> found;
    for (qsizetype at = text.indexOf(marker); at >= 0 && at + size <= text.size(); at = text.indexOf(marker, at + size))
        found.append(text.mid(at, size));
    return found;
}

void OpenSslDtlsServer::command(const QByteArray& line)
{
    m_process.write(line);
    m_process.waitForBytesWritten(1000);
}
