#pragma once

#include <QString>
#include <QStringView>

// Text from a stranger (a Bridge, a peripheral, a device announcing itself) made safe to put in a line
// that a person reads, on screen or in the log.
namespace ShownText {

// Control characters (line breaks, terminal escapes), line and paragraph separators and text-direction
// overrides would garble or disguise the line: each becomes a blank. Nothing else changes.
QString blanked(QStringView text);

} // namespace ShownText
