/*
 * Keeps the chosen area id, the area found for it and the chosen lamps in step with an inventory
 * that is asked for through a callback. The setters only change state and emit; toggling, choosing
 * and reconciling build on them and then save, which a second callback can refuse. Restoring loads
 * the stored ids and reconciles them, so ids that the inventory lacks drop out.
 */
#include "App/LampSelection.h"

#include "App/AssignAndNotify.h"

namespace {

const QString areaKey = QStringLiteral("areaID");
const QString lightsKey = QStringLiteral("selectedLights");

} // namespace

LampSelection::LampSelection(Preferences& preferences, std::function<const HueInventory&()> inventory,
                             std::function<bool()> maySave)
    : m_preferences(preferences), m_inventory(std::move(inventory)), m_maySave(std::move(maySave))
{
    // The inventory callback is already called here, so whatever it reads must exist before this
    // object is built.
    refreshArea();
}

QStringList LampSelection::lightList() const
{
    QStringList lights(m_lights.begin(), m_lights.end());
    // A QSet has no fixed order; sorting makes equal selections give equal stored lists.
    lights.sort();
    return lights;
}

QList<HueResource> LampSelection::areaLights() const
{
    const HueInventory& lamps = m_inventory();
    const QSet<QString> inArea = lamps.lightIDs(m_areaID);
    QList<HueResource> result;
    for (const HueResource& light : lamps.lights()) {
        if (inArea.contains(light.id))
            result.append(light);
    }
    return result;
}

void LampSelection::setAreaID(const QString& areaID)
{
    if (m_areaID == areaID)
        return;
    // The id and its area both change before either signal, so a slot reads a matching pair.
    m_areaID = areaID;
    refreshArea();
    emit areaIDChanged();
    emit areaChanged();
}

void LampSelection::setLights(const QSet<QString>& lights)
{
    assignAndNotify(this, m_lights, lights, &LampSelection::lightsChanged);
}

void LampSelection::refreshArea()
{
    m_area = m_inventory().area(m_areaID);
}

void LampSelection::toggle(const QString& lightID)
{
    const HueInventory& lamps = m_inventory();
    if (!lamps.lightIDs(m_areaID).contains(lightID))
        return;
    // Every channel ends up wholly selected or wholly not.
    const QSet<QString> group = m_area ? lamps.channelGroup(*m_area, lightID) : QSet<QString>{lightID};
    QSet<QString> selection = m_lights;
    // The lamp named decides for its whole group: with a and b on one channel and only a selected,
    // toggling b selects both, while toggling a clears both.
    if (selection.contains(lightID))
        selection.subtract(group);
    else
        selection.unite(group);
    setLights(selection);
    save();
}

void LampSelection::restore()
{
    setAreaID(m_preferences.string(areaKey).value_or(QString()));
    const QStringList saved = m_preferences.stringList(lightsKey).value_or(QStringList());
    setLights(QSet<QString>(saved.begin(), saved.end()));
    reconcile();
}

void LampSelection::reconcile()
{
    const HueInventory& lamps = m_inventory();
    // An area that is kept passes through no setter, so m_area stays as it was; after a new
    // inventory, refreshArea is needed as well.
    if (!lamps.area(m_areaID)) {
        const QList<HueResource> areas = lamps.areas();
        setAreaID(areas.isEmpty() ? QString() : areas.first().id);
        setLights(lamps.lightIDs(m_areaID));
    }
    // Lamps are only dropped here, not added: a saved {a, b, x} in an area of a, b and c becomes
    // {a, b}.
    setLights(m_lights & lamps.lightIDs(m_areaID));
    save();
}

void LampSelection::save()
{
    if (!m_maySave())
        return;
    m_preferences.setString(areaKey, m_areaID);
    m_preferences.setStringList(lightsKey, lightList());
}

void LampSelection::clear()
{
    setAreaID(QString());
    setLights({});
}

void LampSelection::takeCreated(const QString& areaID)
{
    // With the id emptied, choose does not refuse the new area as already chosen, and an id still
    // empty afterwards shows that the inventory lacks it. Listeners see the empty id in between.
    setAreaID(QString());
    choose(areaID);
    if (m_areaID.isEmpty())
        reconcile();
}

bool LampSelection::choose(const QString& areaID)
{
    // An id that names no area would leave the selection pointing at nothing.
    if (areaID == m_areaID || !m_inventory().area(areaID))
        return false;
    setAreaID(areaID);
    setLights(m_inventory().lightIDs(areaID));
    save();
    return true;
}
