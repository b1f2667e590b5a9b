#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT and SIGTERM delivered as a Qt signal on the thread that made this object, read from a
// signalfd. The two signals must be blocked (block()) before the process starts any thread, so that
// no thread takes them with their default action; they then wait for the descriptor instead.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    // Blocks SIGINT and SIGTERM for the calling thread and every thread it starts later.
    static void block();

    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the descriptor could not be made; the signals then keep their default action.
    bool listening() const { return m_fd >= 0; }

signals:
    void received(int signal);

private:
    void readPending();

    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
};
