#pragma once

#include <QString>

// The application's error. `message` and `linkButtonNotPressed` are the program's own failures;
// `platform` carries a failure of Qt or the system, shown by the system's description, with its
// code kept so callers can tell classes of failure apart (for example which network errors mean
// "no network yet").
class AppError {
public:
    enum class Kind { message, linkButtonNotPressed, platform };

    static AppError message(QString text);
    static AppError linkButtonNotPressed();
    static AppError platform(QString description, int code = 0);

    Kind kind() const { return m_kind; }
    // What the user is shown.
    QString description() const;
    // The platform's code; 0 for the program's own failures.
    int code() const { return m_code; }

    bool isLinkButtonNotPressed() const { return m_kind == Kind::linkButtonNotPressed; }

    friend bool operator==(const AppError&, const AppError&) = default;

private:
    AppError(Kind kind, QString text, int code) : m_kind(kind), m_text(std::move(text)), m_code(code) {}

    Kind m_kind;
    QString m_text;
    int m_code;
};
