// The kit's pieces in their states, on the dark room.
import QtQuick
import Glowmill

Item {
    id: root
    width: 880
    height: 520

    property ViewClock clock

    RoomBackdrop {
        anchors.fill: parent
        brightness: 0.35
        clock: root.clock
    }

    Column {
        x: 30
        y: 24
        spacing: 22

        Row {
            spacing: 16
            ChunkyButtonStyle { text: "Start"; size: 26; filled: true; color: Theme.amber; symbol: "play.fill" }
            ChunkyButtonStyle { text: "Stop"; size: 18; color: Theme.red; symbol: "stop.fill" }
            ChunkyButtonStyle { text: "Again"; size: 18.5; filled: true; color: Theme.green }
        }

        Row {
            spacing: 16
            ChunkyButtonStyle { text: "Put them back"; size: 12; filled: true; color: Theme.amber }
            ChunkyButtonStyle { text: "Put them back"; size: 12; filled: true; color: Theme.amber; enabled: false }
            ChunkyButtonStyle { text: "Cancel"; size: 12; color: Theme.amber; enabled: false }
        }

        Row {
            spacing: 16
            RoundButtonStyle { symbol: "slider.horizontal.3"; diameter: 24 }
            RoundButtonStyle { symbol: "minus"; diameter: 30; color: Theme.amber }
            RoundButtonStyle { symbol: "plus"; diameter: 30; color: Theme.amber; enabled: false }
            RoundButtonStyle { symbol: "sun.max.fill"; diameter: 44; color: Theme.glow }
        }

        Row {
            spacing: 12
            Plug { symbol: "figure.indoor.cycle"; title: "Demo bike"; ready: true }
            Plug { symbol: "lightbulb.2.fill"; title: "No bridge"; ready: false }
            Plug { symbol: "lightbulb.2.fill"; title: "4 lamps"; ready: true }
        }

        Row {
            spacing: 36
            Nudger { label: "Full light"; value: 250; step: 10; lower: 50; upper: 600; unit: "W"; color: Theme.amber }
            Nudger { label: "Low"; value: 120; step: 10; lower: 120; upper: 400; unit: "W"; color: Theme.green }
            Nudger { label: "Not a number"; value: NaN; step: 5; lower: 10; upper: 300; unit: "s"; color: Theme.red }
            Nudger { label: "Infinite"; value: Infinity; step: 5; lower: 10; upper: 300; unit: "s"; color: Theme.red }
        }

        Row {
            spacing: 14
            Repeater {
                model: ["lightbulb.max.fill", "figure.indoor.cycle", "exclamationmark.triangle.fill",
                        "arrow.counterclockwise.circle.fill", "wifi.router.fill", "powerplug.fill", "bolt.fill",
                        "flame.fill", "waveform.path", "checkmark.circle.fill", "xmark"]
                SymbolImage { required property string modelData; name: modelData; size: 22; color: "white" }
            }
        }
    }
}
