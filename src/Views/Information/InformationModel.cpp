/*
 * Holds the shown page, signalling only on a real change, so bindings settle.
 */
#include "Views/Information/InformationModel.h"

void InformationModel::setTab(InformationTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit tabChanged();
}
