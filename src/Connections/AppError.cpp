/*
 * Builds an error of each kind through a named factory and picks the text to show: a fixed prompt
 * for the link button, the stored text otherwise.
 */
#include "Connections/AppError.h"

AppError AppError::message(QString text)
{
    return AppError(Kind::message, std::move(text), 0);
}

AppError AppError::linkButtonNotPressed()
{
    return AppError(Kind::linkButtonNotPressed, {}, 0);
}

AppError AppError::platform(QString description, int code)
{
    return AppError(Kind::platform, std::move(description), code);
}

QString AppError::description() const
{
    if (m_kind == Kind::linkButtonNotPressed)
        return QStringLiteral("Press the round button on your Hue Bridge.");
    return m_text;
}
