/*
 * Drives s_server as a child process: start() launches it and learns the port from what it prints.
 * The other readers go through output(), which drains the process into m_output. That buffer only
 * grows, so waitForOutput() returns at once for text seen earlier; to wait for a repeat, a test
 * has to count records().
 */
#include "support/OpenSslDtlsServer.h"

#include <QRegularExpression>
#include <QTest>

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
    // On port 0 s_server binds a free port itself and names it on its ACCEPT line: no other process can
    // take the port between our choosing it and the server binding it.
    QStringList arguments{QStringLiteral("s_server"), QStringLiteral("-dtls1_2"), QStringLiteral("-nocert")};
    // s_server takes the key as hex digits: the bytes 0A FF become "0aff".
    arguments << QStringLiteral("-psk") << QString::fromLatin1(m_key.toHex());
    arguments << QStringLiteral("-psk_identity") << QString::fromUtf8(m_identity);
    arguments << QStringLiteral("-cipher") << QStringLiteral("PSK-AES128-GCM-SHA256");
    arguments << QStringLiteral("-accept") << QStringLiteral("127.0.0.1:0");
    arguments += m_extraArguments;
    m_process.start(QStringLiteral("openssl"), arguments);
    if (!m_process.waitForStarted(timeoutMs)) {
        m_error = m_process.errorString();
        return false;
    }
    // The line end is part of the pattern because output arrives in pieces: port 54321 read as
    // "543" and then "21" would otherwise be taken for 543.
    static const QRegularExpression acceptLine(QStringLiteral("ACCEPT 127\\.0\\.0\\.1:(\\d+)\\r?\\n"));
    QRegularExpressionMatch accepted;
    const bool ended = QTest::qWaitFor(
        [&] {
            accepted = acceptLine.match(QString::fromLatin1(output()));
            return accepted.hasMatch() || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    // Port 0 stands for failure, whether by time-out or early exit.
    m_port = ended && accepted.hasMatch() ? accepted.captured(1).toUShort() : 0;
    if (m_port == 0) {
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
    // An exit of the process also ends the wait; the last check then picks up what it printed
    // before that.
    return QTest::qWaitFor([&] { return output().contains(text) || m_process.state() == QProcess::NotRunning; },
                           timeoutMs) &&
           output().contains(text);
}

QList<QByteArray> OpenSslDtlsServer::records(const QByteArray& marker, qsizetype size)
{
    const QByteArray text = output();
    QList<QByteArray> found;
    // Matches do not overlap, and a cut-off last one is left out: marker "AB" with size 4 finds
    // only "ABxx" in "ABxxABy", as the second has just 3 bytes. The size has to cover at least the
    // marker.
    for (qsizetype at = text.indexOf(marker); at >= 0 && at + size <= text.size(); at = text.indexOf(marker, at + size))
        found.append(text.mid(at, size));
    return found;
}

void OpenSslDtlsServer::command(const QByteArray& line)
{
    m_process.write(line);
    m_process.waitForBytesWritten(1000);
}
