#pragma once

#include "Views/Information/InformationTab.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Which page the information window shows. One for the program, shared by that window, the menu
// commands and the Settings window, so each can open the window on a chosen page.
class InformationModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program makes the one InformationModel.")
    Q_PROPERTY(InformationTab tab READ tab WRITE setTab NOTIFY tabChanged)

public:
    using QObject::QObject;

    InformationTab tab() const { return m_tab; }
    void setTab(InformationTab tab);

signals:
    void tabChanged();

private:
    InformationTab m_tab = InformationTab::about;
};
