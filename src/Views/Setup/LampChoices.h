#pragma once

#include "App/AppModel.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// What the lamps panel lists, read from the controller's inventory as QML can take it: the
// Entertainment areas, the rooms a new area can be made from, and the lamps of the chosen area.
// Nothing is kept but the lists as last read; every change of the inventory or the choice reads
// them again. "Select all" and "Clear" go through the controller's toggle, one channel group at a time.
class LampChoices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* model READ model WRITE setModel NOTIFY modelChanged)
    // Each {id, name}, in area order.
    Q_PROPERTY(QVariantList areas READ areas NOTIFY changed)
    // Each {id, name, members (the Entertainment lamps the room offers)}, in room order.
    Q_PROPERTY(QVariantList rooms READ rooms NOTIFY changed)
    // The lamps of the chosen area, each {id, name, symbol}, in lamp order.
    Q_PROPERTY(QVariantList lamps READ lamps NOTIFY changed)
    // The lamps and the Entertainment areas of the real Bridge's inventory, never the demo's.
    Q_PROPERTY(int realLamps READ realLamps NOTIFY changed)
    Q_PROPERTY(int realAreas READ realAreas NOTIFY changed)
    // The chosen area exists and another application streams to it.
    Q_PROPERTY(bool areaActive READ areaActive NOTIFY changed)

public:
    using Toggle = std::function<void(const QString&)>;
    using Contains = std::function<bool(const QString&)>;

    using QObject::QObject;

    // Toggles each lamp of `lamps`, in order, that is not selected at that moment; a toggle may
    // select others with it, which are then passed over.
    static void selectAll(const QStringList& lamps, const Contains& selected, const Toggle& toggle);
    // Toggles each lamp of a copy of the selection that is still selected at that moment.
    static void clear(const QStringList& selection, const Contains& selected, const Toggle& toggle);
    // The chosen room when it is still among `rooms`, else none (empty): a vanished room is no choice.
    static QString keptRoomChoice(const QString& choice, const QStringList& rooms);

    AppModel* model() const { return m_model; }
    void setModel(AppModel* model);
    const QVariantList& areas() const { return m_areas; }
    const QVariantList& rooms() const { return m_rooms; }
    const QVariantList& lamps() const { return m_lamps; }
    bool areaActive() const { return m_areaActive; }
    int realLamps() const { return m_realLamps; }
    int realAreas() const { return m_realAreas; }

    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void clear();
    Q_INVOKABLE QString keptRoom(const QString& choice) const;

signals:
    void modelChanged();
    void changed();

private:
    void read();
    void toggle(const QString& lamp);

    QPointer<AppModel> m_model;
    QVariantList m_areas;
    QVariantList m_rooms;
    QVariantList m_lamps;
    QStringList m_roomIDs;
    bool m_areaActive = false;
    int m_realLamps = 0;
    int m_realAreas = 0;
};
