#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class Preferences;

// Whether Quick Start is offered at launch (stored under "hideQuickStartOnLaunch"), and whether it has
// been offered in this launch already. Main thread only.
class QuickStartPreferences : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program makes the one QuickStartPreferences.")
    Q_PROPERTY(bool dontShowAgain READ dontShowAgain WRITE setDontShowAgain NOTIFY dontShowAgainChanged)

public:
    // Reads the stored choice; an absent or unreadable value reads as false. `preferences` must outlive
    // this object.
    explicit QuickStartPreferences(Preferences& preferences, QObject* parent = nullptr);

    bool dontShowAgain() const { return m_dontShowAgain; }
    // Publishes the value, then stores it at once, an unchanged one too.
    void setDontShowAgain(bool dontShow);

    bool offeredThisLaunch() const { return m_offeredThisLaunch; }
    void setOfferedThisLaunch(bool offered) { m_offeredThisLaunch = offered; }

    static constexpr const char* key = "hideQuickStartOnLaunch";

signals:
    void dontShowAgainChanged();

private:
    Preferences& m_defaults;
    bool m_offeredThisLaunch = false;
    bool m_dontShowAgain = false;
};
