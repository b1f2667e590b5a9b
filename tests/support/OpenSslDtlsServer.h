#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// `openssl s_server` as a DTLS 1.2 peer with a pre-shared key (cipher PSK-AES128-GCM-SHA256) on a free
// loopback UDP port: a DTLS stack that is not ours, for checking what a client puts on the wire. It
// prints what it decrypts, raw, into output(); a client's frames are found there byte for byte.
//
// It only warns about an unexpected identity and goes on, so it cannot test identity checks (use
// DtlsTestServer). Its standard input stays open as a pipe, or it would quit at once; command() writes
// to it ("Q\n" ends the session with close_notify and quits).
class OpenSslDtlsServer {
public:
    // `key` is the pre-shared key's bytes; `extraArguments` go to s_server as they are (for example
    // "-msg", which also prints every handshake message it receives).
    OpenSslDtlsServer(QByteArray identity, QByteArray key, QStringList extraArguments = {});
    ~OpenSslDtlsServer();
    OpenSslDtlsServer(const OpenSslDtlsServer&) = delete;
    OpenSslDtlsServer& operator=(const OpenSslDtlsServer&) = delete;

    // Starts the server and waits until it accepts. False (with errorText()) when it did not start.
    bool start(int timeoutMs = 10000);
    quint16 port() const { return m_port; }
    QString errorText() const { return m_error; }

    // Everything it printed so far (standard output and error, merged).
    QByteArray output();
    // Runs the event loop until output() contains `text`; false on the time-out.
    bool waitForOutput(const QByteArray& text, int timeoutMs = 10000);
    // Every occurrence of `marker` followed by at least size - marker.size() bytes, as `size` bytes.
    QList<QByteArray> records(const QByteArray& marker, qsizetype size);

    void command(const QByteArray& line);

private:
    QByteArray m_identity;
    QByteArray m_key;
    QStringList m_extraArguments;
    QProcess m_process;
    QByteArray m_output;
    quint16 m_port = 0;
    QString m_error;
};
