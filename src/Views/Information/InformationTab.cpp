/*
 * Maps pages to their titles and back, the way back by comparing with the forward mapping, so each
 * title is written once.
 */
#include "Views/Information/InformationTab.h"

#include <array>

namespace {

// The pages the reverse lookup tries: one left out here still has a title but is never found by
// it.
constexpr std::array tabs{InformationTab::about, InformationTab::help, InformationTab::privacy,
                          InformationTab::licenses};

} // namespace

QString informationTabText(InformationTab tab)
{
    switch (tab) {
    case InformationTab::about:
        return QStringLiteral("About");
    case InformationTab::help:
        return QStringLiteral("How to play");
    case InformationTab::privacy:
        return QStringLiteral("Privacy");
    case InformationTab::licenses:
        return QStringLiteral("Credits & licenses");
    }
    // Reached only by a value outside the enumerators.
    return {};
}

std::optional<InformationTab> informationTabFromText(QStringView text)
{
    for (InformationTab tab : tabs)
        if (text == informationTabText(tab))
            return tab;
    return std::nullopt;
}
