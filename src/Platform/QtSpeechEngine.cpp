/*
 * Speaks through a QTextToSpeech made on demand. say() first goes through load(), which makes the
 * engine or recalls that there is none; once m_unavailable is set, later calls return without
 * trying or logging again.
 */
#include "Platform/QtSpeechEngine.h"

#include <QLoggingCategory>
#include <QTextToSpeech>

Q_LOGGING_CATEGORY(speechLog, "com.tallowby.glowmill.desktop")

QtSpeechEngine::QtSpeechEngine(QString engine) : m_engine(std::move(engine)) {}

// Defined here because unique_ptr can only delete a complete type, and the header merely declares
// QTextToSpeech.
QtSpeechEngine::~QtSpeechEngine() = default;

void QtSpeechEngine::say(const QString& text)
{
    if (text.isEmpty() || !load())
        return;
    // A failure shows up as a state, possibly left by an earlier say().
    if (m_speech->state() == QTextToSpeech::Error) {
        qCInfo(speechLog) << "speech engine failed, announcements stay silent:" << m_speech->errorString();
        m_speech.reset();
        m_unavailable = true;
        return;
    }
    if (m_speech->state() == QTextToSpeech::Speaking)
        m_speech->stop(QTextToSpeech::BoundaryHint::Immediate);
    m_speech->say(text);
}

bool QtSpeechEngine::load()
{
    if (m_speech)
        return true;
    if (m_unavailable)
        return false;
    if (!QTextToSpeech::availableEngines().contains(m_engine)) {
        qCInfo(speechLog) << "speech engine" << m_engine << "is not installed, announcements stay silent";
        m_unavailable = true;
        return false;
    }
    m_speech = std::make_unique<QTextToSpeech>(m_engine);
    return true;
}
