/*
 * Copies the model's inventory into plain lists of maps and refreshes them whenever one of four
 * model signals fires. setModel() wires those signals to read(), which rebuilds everything and
 * announces it with one signal. Changes of the lamp selection take the other direction: they go to
 * the model through toggle(), and this object stores no selection itself.
 */
#include "Views/Setup/LampChoices.h"

#include "Views/Setup/SetupRules.h"

#include <QMetaObject>

// The selection is asked again before each lamp. With A, B and C unselected, if toggling A also
// selects B, then B is skipped and C toggled; toggling B as well would undo the selection just
// made.
void LampChoices::selectAll(const QStringList& lamps, const Contains& selected, const Toggle& toggle)
{
    for (const QString& lamp : lamps) {
        if (!selected(lamp))
            toggle(lamp);
    }
}

void LampChoices::clear(const QStringList& selection, const Contains& selected, const Toggle& toggle)
{
    // The parameter is a reference and toggling changes the selection, so the loop walks a copy
    // that cannot shift beneath it.
    const QStringList copy = selection;
    for (const QString& lamp : copy) {
        if (selected(lamp))
            toggle(lamp);
    }
}

QString LampChoices::keptRoomChoice(const QString& choice, const QStringList& rooms)
{
    return rooms.contains(choice) ? choice : QString();
}

void LampChoices::setModel(AppModel* model)
{
    if (model == m_model)
        return;
    // Without this the former model would keep triggering reads of the new one.
    if (m_model)
        disconnect(m_model, nullptr, this, nullptr);
    m_model = model;
    if (m_model) {
        connect(m_model, &AppModel::inventoryChanged, this, &LampChoices::read);
        connect(m_model, &AppModel::realInventoryChanged, this, &LampChoices::read);
        connect(m_model, &AppModel::demoChanged, this, &LampChoices::read);
        connect(m_model, &AppModel::areaIDChanged, this, &LampChoices::read);
    }
    // Read before announcing the model, so that handlers of modelChanged already find its lists.
    read();
    emit modelChanged();
}

// Starts from empty lists and zero counts, so a null model leaves exactly that state. The changed
// signal follows every read, even when the contents come out equal.
void LampChoices::read()
{
    m_areas.clear();
    m_rooms.clear();
    m_lamps.clear();
    m_roomIDs.clear();
    m_areaActive = false;
    m_realLamps = 0;
    m_realAreas = 0;
    if (m_model) {
        m_realLamps = int(m_model->realInventory().lights().size());
        m_realAreas = int(m_model->realInventory().areas().size());
        const HueInventory& inventory = m_model->inventory();
        for (const HueResource& area : inventory.areas())
            m_areas.append(QVariantMap{{QStringLiteral("id"), area.id}, {QStringLiteral("name"), area.name()}});
        for (const HueResource& room : inventory.entertainmentRooms()) {
            m_roomIDs.append(room.id);
            m_rooms.append(QVariantMap{{QStringLiteral("id"), room.id},
                                       {QStringLiteral("name"), room.name()},
                                       {QStringLiteral("members"), inventory.entertainmentServices(room).size()}});
        }
        for (const HueResource& lamp : m_model->areaLights()) {
            // A lamp without metadata or archetype passes an empty string, which matches no word
            // and gets the plain bulb symbol.
            const QString archetype = lamp.metadata && lamp.metadata->archetype ? *lamp.metadata->archetype : QString();
            m_lamps.append(QVariantMap{{QStringLiteral("id"), lamp.id},
                                       {QStringLiteral("name"), lamp.name()},
                                       {QStringLiteral("symbol"), SetupRules::archetypeSymbol(archetype)}});
        }
        const std::optional<HueResource> area = m_model->area();
        m_areaActive = area && area->status == QStringLiteral("active");
    }
    emit changed();
}

// The method is looked up by name at run time, so a renamed toggleLight would still compile and
// fail only when called.
void LampChoices::toggle(const QString& lamp)
{
    // Through the meta-object, as QML calls the controller: the same operation, with its own checks.
    QMetaObject::invokeMethod(m_model.data(), "toggleLight", Q_ARG(QString, lamp));
}

void LampChoices::selectAll()
{
    if (!m_model)
        return;
    // The ids are gathered before the first toggle, while the selection is read live from the
    // model in the lambda.
    QStringList lamps;
    for (const HueResource& lamp : m_model->areaLights())
        lamps.append(lamp.id);
    selectAll(
        lamps, [this](const QString& id) { return m_model->selectedLights().contains(id); },
        [this](const QString& id) { toggle(id); });
}

void LampChoices::clear()
{
    if (!m_model)
        return;
    clear(
        m_model->selectedLightList(), [this](const QString& id) { return m_model->selectedLights().contains(id); },
        [this](const QString& id) { toggle(id); });
}

QString LampChoices::keptRoom(const QString& choice) const
{
    return keptRoomChoice(choice, m_roomIDs);
}
