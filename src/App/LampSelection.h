#pragma once

#include "GeneratorCore/Hue/HueInventory.h"
#include "GeneratorCore/Hue/HueResource.h"
#include "Platform/Preferences.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The chosen Entertainment area and lamps in the current inventory (the Bridge's or the demo's), kept
// in the preferences "areaID" and "selectedLights" while a Bridge is connected outside demo mode. The
// controller decides when the selection may change.
class LampSelection : public QObject {
    Q_OBJECT

public:
    // `inventory` is the current one; `maySave` says whether the selection may be stored now.
    LampSelection(Preferences& preferences, std::function<const HueInventory&()> inventory,
                  std::function<bool()> maySave);

    const QString& areaID() const { return m_areaID; }
    // The chosen area in the current inventory, found again only when either changes.
    const std::optional<HueResource>& area() const { return m_area; }
    const QSet<QString>& lights() const { return m_lights; }
    // The chosen lamps, sorted: as they are stored.
    QStringList lightList() const;
    // The lamps of the chosen area, in lamp order.
    QList<HueResource> areaLights() const;

    void setAreaID(const QString& areaID);
    void setLights(const QSet<QString>& lights);
    // The current inventory changed (a new one, or demo mode switched): finds the area again, unannounced.
    void refreshArea();

    // Selects or clears the lamp together with its channel group; nothing for a lamp outside the area.
    void toggle(const QString& lightID);
    // The stored selection, then reconciled with the inventory.
    void restore();
    // Keeps the area when the inventory still has it (else takes its first area with all its lamps),
    // keeps only the lamps still in the area, and stores the result.
    void reconcile();
    void save();
    // Chooses another area that the inventory has, with all its lamps; false when nothing changed.
    bool choose(const QString& areaID);
    // No area and no lamps, unstored: the Bridge was forgotten.
    void clear();
    // Chooses an area just created; a Bridge that does not list it yet leaves an area that exists.
    void takeCreated(const QString& areaID);

signals:
    void areaIDChanged();
    // The area found for the id: follows areaIDChanged.
    void areaChanged();
    void lightsChanged();

private:
    Preferences& m_preferences;
    std::function<const HueInventory&()> m_inventory;
    std::function<bool()> m_maySave;
    QString m_areaID;
    std::optional<HueResource> m_area;
    QSet<QString> m_lights;
};
