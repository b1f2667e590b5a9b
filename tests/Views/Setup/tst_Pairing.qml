// A whole pairing on the setup screen: the real controller pairs a fake Bridge over loopback HTTPS while
// the Bridge panel shows the ring. The ring and the controller run on virtual time, the sockets on real
// time: each step waits (with a long bound) for the real reply to arrive and the controller to settle
// into its pause, and only then moves virtual time.
import QtQuick
import QtTest
import Glowmill
import GlowmillTest

Item {
    id: scene
    width: 1000
    height: 820

    SetupRig { id: rig }

    Loader {
        id: loader
        anchors.fill: parent
        active: false
        sourceComponent: SetupView {
            model: rig.model
            clock: rig.clock
        }
    }

    TestCase {
        name: "Pairing"
        when: windowShown

        readonly property string bridgeID: "001788FFFE23BFC2"
        readonly property int replyBound: 20000
        property var view: loader.item
        property var panel: view ? find("panel").item : null

        function init() {
            verify(rig.launchWithBridgeToPair(), "the fake Bridge could not be made")
            rig.model.setupFocus = SetupItem.Bridge
            loader.active = true
            verify(view)
            compare(panel.shown, SetupRules.BridgeState.Discovery)
        }

        function cleanup() {
            loader.active = false
            // Nothing the tests did may have asked the Bridge for what it does not serve.
            for (const request of rig.bridgeRequests())
                verify(["POST /api", "GET /clip/v2/resource"].includes(request), request)
        }

        function find(name, within) {
            const item = findChild(within || view, name)
            verify(item, name)
            return item
        }

        function click(item) {
            waitForItemPolished(item.parent)
            waitForItemPolished(panel)
            mouseClick(item)
        }

        function pairFound() {
            rig.findBridge("Hue Bridge - 23BF", "127.0.0.1", bridgeID.toLowerCase())
            click(find("bridgeRow", panel))
        }

        function pairTyped() {
            click(find("typeAddress", panel))
            find("address", panel).forceActiveFocus()
            for (const character of "127.0.0.1")
                keyClick(character)
            click(find("pair", panel))
        }

        // Waits in real time for the Bridge's reply: the controller then pauses `seconds` before it
        // asks again, or the attempt is over.
        function settleInto(seconds) {
            tryVerify(() => rig.waitsFor(seconds) || !rig.model.hasPairing, replyBound,
                      "the controller never settled into its " + seconds + " s pause")
        }

        function pairingEnds() {
            tryVerify(() => !rig.model.hasPairing, replyBound, "the pairing never ended")
            verify(!rig.model.hueBusy)
        }

        function ring() {
            return find("ring", panel)
        }

        function test_theRingCountsDownUntilTheButtonIsPressed_data() {
            return [
                { tag: "a found Bridge", start: pairFound, name: "Hue Bridge - 23BF" },
                { tag: "a typed address", start: pairTyped, name: "127.0.0.1" },
            ]
        }

        function test_theRingCountsDownUntilTheButtonIsPressed(data) {
            data.start()
            verify(rig.model.hasPairing)
            compare(panel.shown, SetupRules.BridgeState.Pairing)
            compare(find("pairingTitle", panel).detail, "The big round one on top of " + data.name + ".")
            verify(ring().visible)
            compare(ring().shownSeconds, 90)
            compare(rig.model.pairingSecondsLeft, 90)

            // Every "link button not pressed" keeps the ring and the title, with no message, while the
            // ring follows the controller's seconds left on its clock.
            for (let refusal = 1; refusal <= 25; ++refusal) {
                settleInto(1.2)
                verify(rig.model.hasPairing, rig.model.hueMessage)
                compare(rig.model.hueMessage, "")
                compare(panel.shown, SetupRules.BridgeState.Pairing)
                verify(find("pairingTitle", panel).visible && ring().visible)
                rig.run(1.2)
                if (refusal === 1) {
                    compare(rig.model.pairingSecondsLeft, 89)
                    tryCompare(ring(), "shownSeconds", 89, replyBound)
                }
            }
            // 30.6 s in: 59.4 s left.
            settleInto(1.2)
            rig.run(0.6)
            compare(rig.model.pairingSecondsLeft, 60)
            tryCompare(ring(), "shownSeconds", 60, replyBound)
            compare(rig.pairingRequestCount(), 26)
            verify(rig.model.hasPairing)

            rig.pressLinkButton()
            rig.run(0.6)
            pairingEnds()
            verify(rig.model.hueConnected, rig.model.hueMessage)
            compare(rig.model.hueMessage, "")
            compare(rig.keyringSaves().map(id => id.toUpperCase()), [bridgeID])
            compare(rig.model.pairingHost, "127.0.0.1")
            compare(rig.bridgeRequests()[rig.bridgeRequests().length - 1], "GET /clip/v2/resource")

            // The Bridge socket lights up and the focus moves on to the first item not ready.
            const socket = find("bridgeSocket")
            verify(socket.ready)
            compare(socket.look.color, Theme.green)
            compare(socket.Accessible.description, "Connected")
            compare(rig.model.setupFocus, SetupItem.Bike)

            // Back on the Bridge, the panel shows the paired Bridge and no ring.
            click(socket)
            compare(panel.shown, SetupRules.BridgeState.Connected)
            compare(find("connectedTitle", panel).detail, "127.0.0.1")
            compare(find("lampCount", panel).text, "1", "the one whole lamp of the fixture inventory")
            compare(find("areaCount", panel).text, "1")
            compare(ring().visible, false)
        }

        function test_noButtonPressWithinNinetySeconds() {
            pairTyped()
            const start = rig.now()
            while (rig.now() + 1.2 < start + 90) {
                settleInto(1.2)
                verify(rig.model.hasPairing, rig.model.hueMessage)
                rig.run(1.2)
            }
            // The last request goes out at 90 s and its answer is kept back: past the limit the ring is
            // empty and shows 0 while the controller still waits for it.
            settleInto(1.2)
            rig.holdPairingAnswers()
            rig.run(1.7)
            verify(rig.now() > start + 90)
            tryVerify(() => rig.pairingRequestCount() === 76, replyBound)
            verify(rig.model.hasPairing)
            compare(rig.model.pairingSecondsLeft, 0)
            tryCompare(ring(), "shownSeconds", 0, replyBound)
            verify(ring().visible)

            rig.releasePairingAnswers()
            pairingEnds()
            compare(panel.shown, SetupRules.BridgeState.Discovery)
            compare(ring().visible, false)
            const line = find("messageLine", panel)
            verify(line.visible)
            compare(line.text, "No button press. Try again.")
            compare(rig.keyringSaves(), [])
            verify(!rig.model.hueConnected)
        }

        function test_cancelStopsTheRingAndTheRequests_data() {
            return [
                { tag: "while it waits to ask again", hold: false },
                { tag: "while a request is out", hold: true },
            ]
        }

        function test_cancelStopsTheRingAndTheRequests(data) {
            if (data.hold)
                rig.holdPairingAnswers()
            pairFound()
            if (data.hold)
                tryVerify(() => rig.pairingRequestCount() === 1, replyBound)
            else
                settleInto(1.2)
            verify(rig.model.hasPairing)

            click(find("cancelPairing", panel))
            pairingEnds()
            compare(panel.shown, SetupRules.BridgeState.Discovery)
            compare(ring().visible, false)
            compare(rig.model.hueMessage, "", "a cancelled attempt says nothing")

            rig.releasePairingAnswers()
            const asked = rig.pairingRequestCount()
            rig.run(10)
            // A request the controller sent anyway would reach the Bridge in this time; the wait can only
            // miss a fault, never invent one.
            wait(100)
            compare(rig.pairingRequestCount(), asked, "no request after the cancel")
            compare(rig.model.hueMessage, "")
            verify(!rig.model.hueConnected)
            compare(rig.keyringSaves(), [])
            // The found row can start again.
            verify(find("bridgeRow", panel).enabled)
        }

        function tabTo(target) {
            for (let i = 0; i < 40 && !target.activeFocus; ++i)
                keyClick(Qt.Key_Tab)
            verify(target.activeFocus, target.objectName + " is not reached by Tab")
        }

        function takesFocus(target) {
            tryVerify(() => target.activeFocus, replyBound, target.objectName + " takes the focus")
            verify(target.visualFocus, target.objectName + " shows its ring")
        }

        // By the keyboard alone: the address field takes "Type its address"'s place, Cancel takes the
        // place of the way in, and the way in takes Cancel's back.
        function test_theFocusFollowsAPairingThatIsCancelled_data() {
            return [
                { tag: "a found Bridge", typed: false },
                { tag: "a typed address", typed: true },
            ]
        }

        function test_theFocusFollowsAPairingThatIsCancelled(data) {
            let wayIn
            if (data.typed) {
                tabTo(find("typeAddress", panel))
                keyClick(Qt.Key_Space)
                const address = find("address", panel)
                verify(address.activeFocus, "the field takes the button's place")
                verify(findChild(address, "focusRing").visible, "and shows its ring")
                for (const character of "127.0.0.1")
                    keyClick(character)
                wayIn = find("pair", panel)
                keyClick(Qt.Key_Tab)
                verify(wayIn.activeFocus && wayIn.visualFocus, "Pair follows the field")
            } else {
                rig.findBridge("Hue Bridge - 23BF", "127.0.0.1", bridgeID.toLowerCase())
                wayIn = find("bridgeRow", panel)
                tabTo(wayIn)
            }
            keyClick(Qt.Key_Space)
            verify(rig.model.hasPairing)
            takesFocus(find("cancelPairing", panel))
            settleInto(1.2)
            keyClick(Qt.Key_Space)
            pairingEnds()
            takesFocus(wayIn)
        }

        function test_aBridgeThatRefusesShowsItsMessage_data() {
            return [
                {
                    tag: "the Bridge's own refusal",
                    prepare: () => rig.refusePairing("invalid value, glowmill#linux, for parameter, devicetype"),
                    start: pairTyped,
                    requests: 1,
                    message: "invalid value, glowmill#linux, for parameter, devicetype",
                },
                {
                    tag: "another Bridge at the found address",
                    prepare: () => rig.impersonateOtherBridge(),
                    start: pairFound,
                    requests: 0, // refused in the handshake, before a word is sent
                    message: "A different Hue Bridge answered at this address. Search again.",
                },
            ]
        }

        function test_aBridgeThatRefusesShowsItsMessage(data) {
            data.prepare()
            data.start()
            pairingEnds()
            compare(rig.pairingRequestCount(), data.requests)
            compare(panel.shown, SetupRules.BridgeState.Discovery)
            compare(find("messageLine", panel).text, data.message)
            verify(find("messageLine", panel).visible)
            verify(!rig.model.hueConnected)
            compare(rig.keyringSaves(), [])
        }

        function test_aBridgeThatCannotBeReachedShowsTheSystemsText() {
            rig.unplugBridge()
            pairTyped()
            // Asked again every 1.5 s until the limit, the ring still up.
            let retries = 0
            for (; retries < 100; ++retries) {
                settleInto(1.5)
                if (!rig.model.hasPairing)
                    break
                compare(rig.model.hueMessage, "Can't reach the Bridge yet…")
                compare(panel.shown, SetupRules.BridgeState.Pairing)
                verify(ring().visible)
                rig.run(1.5)
            }
            pairingEnds()
            compare(retries, 60)
            compare(panel.shown, SetupRules.BridgeState.Discovery)
            const line = find("messageLine", panel)
            verify(line.visible)
            verify(line.text !== "" && line.text !== "Can't reach the Bridge yet…", line.text)
            compare(line.text, rig.model.hueMessage)
        }

        function test_underReduceMotionTheRingStillCounts() {
            view.reduceMotion = true
            pairFound()
            compare(ring().frameInterval, 1000)
            settleInto(1.2)
            rig.run(1.2)
            tryCompare(ring(), "shownSeconds", 89, replyBound)
        }
    }
}
