// One lamp tile per lamp symbol the archetypes map to, selected above and not below: each kind of
// lamp has a picture of its own.
import QtQuick
import Glowmill

Item {
    id: root
    width: 740
    height: 230

    Rectangle { anchors.fill: parent; color: Theme.night }

    Grid {
        x: 20
        y: 20
        columns: 5
        spacing: 10

        Repeater {
            model: [true, false]

            Repeater {
                id: row
                required property bool modelData
                model: [
                    { name: "Lightstrip", symbol: "light.strip.2" },
                    { name: "Pendant", symbol: "lamp.ceiling.fill" },
                    { name: "Floor lamp", symbol: "lamp.floor.fill" },
                    { name: "Desk lamp", symbol: "lamp.desk.fill" },
                    { name: "Bulb", symbol: "lightbulb.fill" },
                ]

                LampTile {
                    required property var modelData
                    width: 132
                    name: modelData.name
                    symbol: modelData.symbol
                    selected: row.modelData
                }
            }
        }
    }
}
