#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace InformationTabs {
Q_NAMESPACE
QML_NAMED_ELEMENT(InformationTab)

// A page of the information window.
enum class InformationTab {
    about,
    help,
    privacy,
    licenses,
};
Q_ENUM_NS(InformationTab)

} // namespace InformationTabs

using InformationTabs::InformationTab;

// The page's title as its segment shows it: "About", "How to play", "Privacy", "Credits & licenses".
QString informationTabText(InformationTab tab);

// Exactly those four titles; absent for any other text.
std::optional<InformationTab> informationTabFromText(QStringView text);
