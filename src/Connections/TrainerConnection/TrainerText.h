#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// Texts that a trainer sends us, made fit to show.
namespace TrainerText {

constexpr qsizetype maximumNameLength = 64;

// An advertised name is display text from a stranger: control and format characters go, surrounding
// white space goes, and it is cut to maximumNameLength characters (never inside a surrogate pair).
// Absent when nothing is left.
std::optional<QString> displayName(const QString& advertised);

// A Firmware Revision String: UTF-8 without the NUL padding some trainers send, its control and
// text-direction characters blanked; absent when it is not valid UTF-8.
std::optional<QString> firmware(QByteArrayView value);

// Whether `text` is a Bluetooth address, six pairs of hexadecimal digits separated by colons and not
// all zero; on success it is given back in upper case.
std::optional<QString> bluetoothAddress(const QString& text);

} // namespace TrainerText
