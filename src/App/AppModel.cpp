/*
 * Joins the trainer, the Bridge link, the lamp selection, the demo and the session runner into one
 * controller that publishes their state as signals. Power enters through receive() from a real
 * bike or through tick() from the demo; both pass it through the same filter into m_watts, which
 * each tick hands to the session before the rattle is worked out and a frame is sent. The pieces
 * report back through the callbacks given in the constructor and the connections made in wire().
 * Rules computed from several pieces are cached in m_derived, and refreshDerived() signals what
 * differs from that cache. Coroutines take a lifetime watch first and test it after a wait before
 * they touch the controller again.
 */
#include "App/AppModel.h"

#include "App/AssignAndNotify.h"
#include "App/LaunchArguments.h"
#include "GeneratorCore/Generator/GeneratorCondition.h"

#include <algorithm>
#include <cmath>

// The order of construction matters. The Bridge link takes the reconnector by reference, and the
// session's links dereference the Bridge link, the lamps, the demo and the streamer, so all of
// those must exist before it. The lambdas capture this and read the members when they are called.
AppModel::AppModel(AppServices services, QObject* parent)
    : QObject(parent), m_clock(services.clock), m_preferences(services.preferences), m_sound(services.sound),
      m_sleep(services.sleep), m_motion(services.motion), m_arguments(services.arguments)
{
    // Sound is on when no preference has been stored yet.
    m_soundEnabled = m_preferences.boolean(QStringLiteral("soundEnabled")).value_or(true);

    m_hueReconnector = std::make_unique<HueReconnector>();
    m_streamer = std::make_unique<HueStreamer>(m_clock);
    // Gives the first tick a dt counted from construction; starting from zero, it would be the
    // clock's whole reading.
    m_lastTick = m_clock.now();

    m_trainer = std::make_unique<TrainerConnection>(m_preferences, m_clock, std::move(services.makeCentral));
    m_discovery = std::make_unique<HueDiscovery>(std::move(services.browser), m_clock);

    // Copied out before services.hue is moved into the Bridge link below, because the session
    // needs the port after that move.
    const std::uint16_t streamPort = services.hue.streamPort;
    m_demo = std::make_unique<DemoDriver>(m_clock, services.demoLamps);
    m_bridge = std::make_unique<BridgeLink>(m_clock, m_preferences, std::move(services.hue), *m_hueReconnector,
                                            [this]() -> std::optional<QString> {
                                                if (const std::optional<RecoveryRecord>& record = recovery())
                                                    return record->bridgeID;
                                                return std::nullopt;
                                            });
    // The selection gets functions, not values, since what they answer changes: the inventory
    // switches with the demo, and the second one says no during a demo even while a Bridge is
    // connected.
    m_lamps = std::make_unique<LampSelection>(
        m_preferences, [this]() -> const HueInventory& { return inventory(); },
        [this] { return !demo() && hueConnected(); });
    m_session =
        std::make_unique<SessionRunner>(m_clock, services.activity, m_sound, services.dataLocation, streamPort,
                                        SessionRunner::Links{*m_bridge, *m_lamps, *m_demo, *m_streamer},
                                        SessionRunner::Host{
                                            .changed = [this](SessionRunner::Change change) { sessionChanged(change); },
                                            .freshPower = [this] { return freshPower(); },
                                            .quitting = [this] { return m_quitting; },
                                            .updateRattle = [this] { updateRattle(m_clock.now()); },
                                            .cue = [this](SoundCue cue) { postCue(cue); },
                                            .went =
                                                [this](double t) {
                                                    setGoUntil(t + goMoment);
                                                    postCue(SoundCue::go);
                                                },
                                        });

    // Comes last because it connects the signals of the pieces made above and may start a demo or
    // a reconnect at once.
    startUp();
}

AppModel::~AppModel()
{
    // Suspended tasks resume here and see the end before they touch anything; their Bridge requests end
    // too, so that no task keeps a client (and the clock it uses) past the controller.
    m_lifetime.end();
    m_waits.cancel();
    m_session->end();
    m_bridge->end();
    m_demo->end();
    // The timer's callback captures this, so it goes while the members that tick() uses still
    // exist.
    m_timer.reset();
    unwire();
}

// Settings are loaded before the signals are connected and the timer starts, so the first tick
// already uses them. The launch arguments are applied after the saved state has picked a screen,
// which lets them override it.
void AppModel::startUp()
{
    const LaunchArguments launch = LaunchArguments::scan(m_arguments);

    if (const std::optional<QByteArray> stored = m_preferences.data(QStringLiteral("generatorSettings"))) {
        const GeneratorSettings::Read read = GeneratorSettings::fromJson(*stored);
        // Settings that parse but break their own rules are dropped whole, and m_settings keeps
        // its defaults.
        if (read.settings && read.settings->isValid())
            m_settings = *read.settings;
    }

    wire();

    // Read at every launch, a demo launch too: a later real session must not write over the record of
    // a crashed one, or those lamps would never be put back.
    m_session->readRecovery();

    m_timer = m_clock.startTimer(tickInterval, true, [this] { tick(); });

    const bool trainerSaved = m_preferences.string(QStringLiteral("trainerID")).has_value();
    const bool bridgeSaved = m_preferences.string(QStringLiteral("bridgeHost")).has_value();
    const bool lampsSaved =
        !m_preferences.stringList(QStringLiteral("selectedLights")).value_or(QStringList()).isEmpty();
    // The stage needs all three to be saved. A trainer and a Bridge with an empty lamp list, for
    // example, still open the setup.
    m_screen = trainerSaved && bridgeSaved && lampsSaved ? Screen::stage : Screen::setup;

    if (launch.demo) {
        setDemo(true);
    } else {
        m_trainer->reconnectSaved();
        reconnectHue();
    }

    // Runs after the demo is switched on, because setDemo(true) shows the stage and would
    // otherwise hide the setup asked for here. A missing or unknown item opens the setup and
    // leaves the focus where it was.
    if (launch.setup) {
        setScreen(Screen::setup);
        if (const std::optional<SetupItem> item = setupItemFromText(launch.setupItem.value_or(QString())))
            setSetupFocus(*item);
    }

    // Asks demo(), not launch.demo, because setDemo() can refuse. The script's controls call the
    // same methods as any other caller, so their checks of the phase hold for it too.
    if (demo() && launch.demoScript)
        m_demo->runScript(*launch.demoScript,
                          DemoDriver::Controls{
                              .start = [this] { start(); },
                              .pause = [this] { pause(); },
                              .stop = [this] { stop(false); },
                              .again = [this] { playAgain(); },
                              .mode = [this](GeneratorMode mode) { editSettings(&GeneratorSettings::mode, mode); },
                              .rattleTest = [this] { startRattleTest(); },
                              .setup = [this](std::optional<SetupItem> item) { openSetup(item); },
                          });

    // Brings the cached rules up to date with what was set directly above, such as m_settings,
    // which did not go through its setter.
    refreshDerived();
}

void AppModel::wire()
{
    // What the links tell.
    connect(m_hueReconnector.get(), &HueReconnector::runningChanged, this,
            [this](bool running) { m_bridge->setReconnecting(running); });
    connect(m_trainer.get(), &TrainerConnection::readingDecoded, this,
            [this](const PowerReading& reading) { receive(reading.watts); });
    connect(m_trainer.get(), &TrainerConnection::disconnected, this, [this] { trainerDisconnected(); });
    connect(m_streamer.get(), &HueStreamer::failed, this, &AppModel::streamFailed);

    const auto forwardTrainer = [this] {
        emit trainerChanged();
        refreshDerived();
    };
    // The braced list needs a single element type, so a signal added here must have the same
    // signature as the others; one with an argument needs a connection of its own.
    for (const auto changed : {&TrainerConnection::devicesChanged, &TrainerConnection::statusChanged,
                               &TrainerConnection::connectedNameChanged, &TrainerConnection::scanningChanged,
                               &TrainerConnection::connectingChanged, &TrainerConnection::readingChanged,
                               &TrainerConnection::firmwareChanged, &TrainerConnection::roadFeelChanged,
                               &TrainerConnection::savedNameChanged})
        connect(m_trainer.get(), changed, this, forwardTrainer);
    connect(m_discovery.get(), &HueDiscovery::bridgesChanged, this, &AppModel::discoveryChanged);
    connect(m_discovery.get(), &HueDiscovery::searchingChanged, this, &AppModel::discoveryChanged);
    connect(m_discovery.get(), &HueDiscovery::messageChanged, this, &AppModel::discoveryChanged);

    // The notifier holds the sleep back until its receivers return, so the pause runs first.
    connect(&m_sleep, &SleepNotifier::willSleep, this,
            [this] { pause(QStringLiteral("Your computer went to sleep")); });

    // The pieces: their changes are the controller's, and some move the derived rules.
    const auto refresh = [this] { refreshDerived(); };
    connect(m_demo.get(), &DemoDriver::wattsChanged, this, &AppModel::demoWattsChanged);
    connect(m_demo.get(), &DemoDriver::automaticChanged, this, &AppModel::automaticDemoChanged);
    // Switching the demo changes which inventory inventory() returns, so the area is refreshed
    // against the new one before listeners are told to read it.
    connect(m_demo.get(), &DemoDriver::onChanged, this, [this] {
        m_lamps->refreshArea();
        emit demoChanged();
        emit inventoryChanged();
        refreshDerived();
    });

    connect(m_lamps.get(), &LampSelection::areaIDChanged, this, &AppModel::areaIDChanged);
    connect(m_lamps.get(), &LampSelection::areaChanged, this, [this] {
        emit inventoryChanged();
        refreshDerived();
    });
    connect(m_lamps.get(), &LampSelection::lightsChanged, this, &AppModel::selectedLightsChanged);
    // Qt runs the connections of one signal in the order they were made, so selectedLightsChanged
    // goes out before the derived rules are worked out again.
    connect(m_lamps.get(), &LampSelection::lightsChanged, this, refresh);

    // During a demo the published inventory is the demo's, so a change on the Bridge raises only
    // the signal for the real one.
    connect(m_bridge.get(), &BridgeLink::inventoryChanged, this, [this] {
        m_lamps->refreshArea();
        emit realInventoryChanged();
        if (!demo())
            emit inventoryChanged();
        refreshDerived();
    });
    connect(m_bridge.get(), &BridgeLink::hostChanged, this, &AppModel::bridgeHostChanged);
    connect(m_bridge.get(), &BridgeLink::connectedChanged, this, &AppModel::hueConnectedChanged);
    connect(m_bridge.get(), &BridgeLink::connectedChanged, this, refresh);
    connect(m_bridge.get(), &BridgeLink::busyChanged, this, &AppModel::hueBusyChanged);
    connect(m_bridge.get(), &BridgeLink::busyChanged, this, refresh);
    connect(m_bridge.get(), &BridgeLink::reconnectingChanged, this, &AppModel::reconnectingHueChanged);
    connect(m_bridge.get(), &BridgeLink::reconnectingChanged, this, refresh);
    connect(m_bridge.get(), &BridgeLink::pairingHostChanged, this, &AppModel::pairingHostChanged);
    connect(m_bridge.get(), &BridgeLink::pairingChanged, this, &AppModel::pairingChanged);
    connect(m_bridge.get(), &BridgeLink::pairingSecondsLeftChanged, this, &AppModel::pairingSecondsLeftChanged);
    connect(m_bridge.get(), &BridgeLink::messageChanged, this, &AppModel::hueMessageChanged);
    connect(m_bridge.get(), &BridgeLink::reconnected, this, [this] { m_lamps->restore(); });
    // The lamp selection holds the demo's lamps while a demo is on. The check here, as in the two
    // handlers below, keeps news from the Bridge from replacing or clearing them; setDemo(false)
    // restores the real selection later.
    connect(m_bridge.get(), &BridgeLink::paired, this, [this] {
        if (demo())
            return;
        m_lamps->restore();
        advanceSetup();
    });
    connect(m_bridge.get(), &BridgeLink::refreshed, this, [this] {
        if (!demo())
            m_lamps->reconcile();
    });
    connect(m_bridge.get(), &BridgeLink::forgotten, this, [this] {
        if (!demo())
            m_lamps->clear();
    });
    // No session can start while the link creates an area: the choice needs no check of the phase.
    connect(m_bridge.get(), &BridgeLink::areaCreated, m_lamps.get(), &LampSelection::takeCreated);
    connect(m_bridge.get(), &BridgeLink::failed, this, [this](const QString& text) { setError(text); });
}

// Members are destroyed before the QObject base drops its connections, so a signal sent by the
// trainer or the discovery in between would run a handler on a half-destroyed controller.
void AppModel::unwire()
{
    QObject::disconnect(m_trainer.get(), nullptr, this, nullptr);
    QObject::disconnect(m_discovery.get(), nullptr, this, nullptr);
}

void AppModel::sessionChanged(SessionRunner::Change change)
{
    using Change = SessionRunner::Change;
    switch (change) {
    case Change::phase:
        emit phaseChanged();
        // Showing "go" depends on the phase as well as on the time, and setGoUntil() may come
        // before or after the change of phase, so both recompute it.
        refreshShowsGo();
        refreshDerived();
        return;
    case Change::brightness:
        emit brightnessChanged();
        // Brightness enters the derived rules only through the displayed value, so the short
        // refresh is enough here.
        refreshDisplay();
        return;
    case Change::engine:
        emit engineChanged();
        return;
    case Change::countdown:
        emit countdownChanged();
        return;
    case Change::poofAt:
        emit poofAtChanged();
        return;
    case Change::statusNote:
        emit statusNoteChanged();
        return;
    case Change::frames:
        emit framesChanged();
        return;
    case Change::recovery:
        emit recoveryChanged();
        // The record takes part in canRecoverLights, busyForUpdates and the readiness.
        refreshDerived();
        return;
    case Change::error:
        emit errorChanged();
        return;
    }
}

// --- published state

void AppModel::setScreen(Screen screen)
{
    assignAndNotify(this, m_screen, screen, &AppModel::screenChanged);
}

void AppModel::setSetupFocus(SetupItem item)
{
    assignAndNotify(this, m_setupFocus, item, &AppModel::setupFocusChanged);
}

void AppModel::setSettings(const GeneratorSettings& settings)
{
    // Must be worked out before the next line overwrites the old value. Equal settings are still
    // written to the preferences but raise no signal.
    const bool changed = !(m_settings == settings);
    m_settings = settings;
    // Stored at every assignment; settings JSON cannot hold (and so does not store) a non-finite number.
    if (const std::optional<QByteArray> json = settings.toJson())
        m_preferences.setData(QStringLiteral("generatorSettings"), *json);
    if (!changed)
        return;
    emit settingsChanged();
    refreshDerived();
}

void AppModel::setSoundEnabled(bool enabled)
{
    if (m_soundEnabled == enabled)
        return;
    m_soundEnabled = enabled;
    m_preferences.setBoolean(QStringLiteral("soundEnabled"), enabled);
    // Once sound is off, updateRattle() returns before it sets levels, so the last hum would stay
    // set if it were not zeroed here. Turning sound on needs no counterpart: the next tick sets
    // the levels again.
    if (!enabled) {
        m_sound.setLevels(0, 0);
        m_sound.stopSoon();
    }
    emit soundEnabledChanged();
}

// The time is a moment on the controller's clock, not a duration; prepareToQuit() passes 0 to end
// a running test. The end of a test that runs out is noticed by tick(), not here.
void AppModel::setRattleTestUntil(double until)
{
    if (assignAndNotify(this, m_rattleTestUntil, until, &AppModel::rattleTestUntilChanged))
        refreshDerived();
}

void AppModel::setWatts(double watts)
{
    // The watts move only the preview brightness among the derived rules, so the full refresh is
    // not needed for each sample.
    if (assignAndNotify(this, m_watts, watts, &AppModel::wattsChanged))
        refreshDisplay();
}

void AppModel::setRattle(RattleLevel rattle)
{
    assignAndNotify(this, m_rattle, rattle, &AppModel::rattleChanged);
}

void AppModel::setQuitting(bool quitting)
{
    if (assignAndNotify(this, m_quitting, quitting, &AppModel::quittingChanged))
        refreshDerived();
}

void AppModel::setGoUntil(double until)
{
    if (assignAndNotify(this, m_goUntil, until, &AppModel::goUntilChanged))
        refreshShowsGo();
}

void AppModel::refreshShowsGo()
{
    assignAndNotify(this, m_showsGo, phase() == SessionPhase::running && m_clock.now() < m_goUntil,
                    &AppModel::showsGoChanged);
}

// --- derived rules

const HueInventory& AppModel::inventory() const
{
    return demo() ? m_demo->inventory() : m_bridge->inventory();
}

bool AppModel::canChangeDemo() const
{
    // A reconnect in progress does not stand in the way, because setDemo(true) cancels it. Any
    // other work with the Bridge does.
    return phase() == SessionPhase::idle && !m_quitting && (!hueBusy() || reconnectingHue());
}

bool AppModel::canRecoverLights() const
{
    // A restore talks to the Bridge, so it needs one connected and free.
    return recovery() && phase() == SessionPhase::idle && !demo() && !m_quitting && hueConnected() && !hueBusy();
}

bool AppModel::busyForUpdates() const
{
    // A recovery record alone keeps this true, even when idle, as lamps still wait to be put back.
    // The rattle test ends by time alone, which is why tick() compares this rule too.
    return phase() != SessionPhase::idle || hueBusy() || recovery().has_value() || m_clock.now() < m_rattleTestUntil ||
           m_trainer->hasPendingRoadFeel() || m_quitting;
}

bool AppModel::freshPower() const
{
    // The demo's power counts as always fresh. For a real bike the trainer's own last reading
    // decides, not m_lastSample, which the demo writes too; no reading at all, or one exactly
    // stalePower old, is not fresh.
    if (demo())
        return true;
    const std::optional<double> last = m_trainer->lastReading();
    return last && m_clock.now() - *last < stalePower;
}

bool AppModel::rattleTesting() const
{
    return m_clock.now() < m_rattleTestUntil;
}

Readiness::Snapshot AppModel::readinessSnapshot() const
{
    Readiness::Snapshot state;
    state.phase = phase();
    state.quitting = m_quitting;
    state.demo = demo();
    state.bikeConnected = m_trainer->connectedName().has_value();
    // The saved name is filled in only when a real bike is wanted and missing; a demo or a
    // connected bike leaves it empty.
    if (!state.demo && !state.bikeConnected)
        state.savedBike = m_trainer->savedName();
    state.hueConnected = hueConnected();
    state.hueBusy = hueBusy();
    state.reconnectingHue = reconnectingHue();
    state.hasSelection = !selectedLights().isEmpty();
    state.hasArea = area().has_value();
    state.hasRecovery = recovery().has_value();
    state.settingsValid = m_settings.isValid();
    state.freshPower = freshPower();
    return state;
}

double AppModel::previewBrightness() const
{
    return m_settings.previewBrightness(m_watts);
}

double AppModel::displayBrightness() const
{
    // When idle there is no session to show, so the lamps' brightness is previewed from the
    // current watts; in every other phase the session's own brightness counts.
    return phase() == SessionPhase::idle ? previewBrightness() : brightness();
}

void AppModel::refreshDerived()
{
    Derived next;
    next.canChangeDemo = canChangeDemo();
    next.canRecoverLights = canRecoverLights();
    next.busyForUpdates = busyForUpdates();
    next.rattleTesting = rattleTesting();
    next.freshPower = freshPower();
    next.readiness = readiness();
    next.previewBrightness = previewBrightness();
    next.displayBrightness = displayBrightness();

    // The cache is replaced before the first signal goes out. A slot that ends up calling
    // refreshDerived() again then compares against the new values and does not repeat signals
    // already due, while this call goes on with its own two copies.
    const Derived previous = std::exchange(m_derived, next);
    if (previous.canChangeDemo != next.canChangeDemo)
        emit canChangeDemoChanged();
    if (previous.canRecoverLights != next.canRecoverLights)
        emit canRecoverLightsChanged();
    if (previous.busyForUpdates != next.busyForUpdates)
        emit busyForUpdatesChanged();
    if (previous.rattleTesting != next.rattleTesting)
        emit rattleTestingChanged();
    if (previous.freshPower != next.freshPower)
        emit freshPowerChanged();
    if (previous.readiness.ready != next.readiness.ready)
        emit readinessChanged();
    if (previous.readiness.canStart != next.readiness.canStart)
        emit canStartChanged();
    if (previous.readiness.blocker != next.readiness.blocker)
        emit blockerChanged();
    // One signal stands for both values, so listeners to either must follow this one.
    if (previous.previewBrightness != next.previewBrightness || previous.displayBrightness != next.displayBrightness)
        emit displayBrightnessChanged();
}

void AppModel::refreshDisplay()
{
    const double preview = previewBrightness();
    const double display = phase() == SessionPhase::idle ? preview : brightness();
    if (preview == m_derived.previewBrightness && display == m_derived.displayBrightness)
        return;
    // Written back to the cache so that the next refreshDerived() does not announce the same
    // change again.
    m_derived.previewBrightness = preview;
    m_derived.displayBrightness = display;
    emit displayBrightnessChanged();
}

// --- the main loop

void AppModel::tick()
{
    const double t = m_clock.now();
    // The time that really passed, not the timer's nominal interval: after a late tick the session
    // advances by the longer step.
    const double dt = t - m_lastTick;
    m_lastTick = t;

    if (demo()) {
        if (const std::optional<double> pedal = m_demo->pace(t)) {
            // Takes the same path as a real reading in receive(), so smoothing acts alike in the
            // demo. When pace() returns nothing, the last watts stay.
            setWatts(m_filter.ingest(*pedal, t, m_settings.smoothing));
            m_lastSample = t;
        }
    }

    // A bike that falls silent without disconnecting drops to zero only when idle; in a session
    // the last watts are kept and the runner can ask freshPower(). The test for nonzero watts
    // stops this from repeating on every tick.
    if (!demo() && m_lastSample && t - *m_lastSample > stalePower && phase() == SessionPhase::idle && m_watts != 0) {
        setWatts(0);
        m_filter.reset();
    }

    // Comes before the rattle and the frame, so that both follow the step just taken and do not
    // lag one tick behind.
    m_session->advance(t, dt, m_watts, m_settings, m_motion);

    updateRattle(t);
    refreshShowsGo();
    m_session->sendFrame(t);

    // Time alone moves these; the rest of the derived rules follow the setters.
    if (freshPower() != m_derived.freshPower || busyForUpdates() != m_derived.busyForUpdates ||
        rattleTesting() != m_derived.rattleTesting)
        refreshDerived();
    emit ticked();
}

void AppModel::updateRattle(double now)
{
    const bool running = phase() == SessionPhase::running;
    const GeneratorEngine& game = engine();
    // The level is settled by overrides, the later one winning: the engine's rattle counts only in
    // a running challenge, a rattle test raises it to meltdown, and quitting forces it off. A test
    // in free ride thus goes from off to meltdown, and back to off if the program starts to quit.
    RattleLevel level = running && m_settings.mode == GeneratorMode::challenge ? game.rattle() : RattleLevel::off;
    if (now < m_rattleTestUntil)
        level = RattleLevel::meltdown;
    if (m_quitting)
        level = RattleLevel::off;
    setRattle(level);
    // The trainer may get less than what was just published: in a demo, or with road feel switched
    // off, it is told off while m_rattle keeps the level.
    m_trainer->setRattle(m_settings.roadFeel && !demo() ? level : RattleLevel::off, m_settings.roadFeelStrength);

    const double stress = running ? game.stress(m_settings) : 0.0;
    if (!m_soundEnabled)
        return;
    double hum = 0;
    double crackle = 0;
    if (running && game.condition == GeneratorCondition::overload) {
        // At a stress of 0.5 the hum is 0.25 + 0.375 = 0.625 and the crackle 0.2; at 1 they are
        // 1.0 and 0.4. The hum so starts at a quarter as soon as the overload begins, while the
        // crackle grows from nothing.
        hum = 0.25 + 0.75 * stress;
        crackle = 0.4 * stress;
    } else if (running && game.condition == GeneratorCondition::blowing) {
        hum = 1.0;
        crackle = 1.0;
    }
    // Reached with zeros in any other condition, which is what silences the hum after an overload
    // or at the end of a run.
    m_sound.setLevels(hum, crackle);
}

void AppModel::postCue(SoundCue cue)
{
    if (m_soundEnabled)
        m_sound.post(cue);
}

// --- callbacks

void AppModel::receive(double watts)
{
    // In a demo tick() feeds the same filter and the same watts, so a real reading let in here
    // would mix with the made-up ones.
    if (demo())
        return;
    const double t = m_clock.now();
    // After a long gap the filter starts afresh, so the new reading is not blended with power from
    // before the silence. This must precede the next line, which overwrites the old time.
    if (m_lastSample && t - *m_lastSample > stalePower)
        m_filter.reset();
    m_lastSample = t;
    setWatts(m_filter.ingest(watts, t, m_settings.smoothing));
}

void AppModel::trainerDisconnected()
{
    if (demo())
        return;
    // Clears the power at once, where tick() would wait for stalePower to pass, and forgets the
    // sample so that no later reading is measured against it.
    m_lastSample.reset();
    m_filter.reset();
    setWatts(0);
    if (phase() == SessionPhase::running || phase() == SessionPhase::countdown)
        pause(QStringLiteral("Bike disconnected"));
}

// --- the session

void AppModel::start()
{
    if (canStart())
        m_session->start(demo());
}

void AppModel::recoverLights()
{
    // While quitting, a restore could not finish before the program ends.
    if (phase() != SessionPhase::idle || hueBusy() || demo() || !recovery() || m_quitting)
        return;
    m_session->recoverLights();
}

// Shuts down in steps: the quitting flag closes the other actions first, then the running work is
// cancelled and the session told to stop, then road feel gets a limited time to end, and last the
// session's cleanup is polled up to quitPollLimit. Every wait carries the m_waits token, which the
// destructor cancels.
QCoro::Task<> AppModel::prepareToQuit()
{
    const LifetimeWatch alive = m_lifetime.watch();
    setQuitting(true);
    setRattleTestUntil(0);
    m_bridge->cancelPairing();
    m_hueReconnector->cancel();
    m_sound.setLevels(0, 0);
    m_sound.stopSoon();
    stop(false);

    co_await m_trainer->stopRoadFeel(quitRoadFeelLimit, m_waits);
    if (alive.expired())
        co_return;

    // Only these two phases have work under way that quitting waits for; any other ends the
    // polling at once.
    const auto busy = [this] { return phase() == SessionPhase::starting || phase() == SessionPhase::stopping; };
    const double pollStart = m_clock.now();
    while (busy() && m_clock.now() < pollStart + quitPollLimit) {
        CancelToken cancel = m_waits; // a fresh named token each pass (see waitForBike)
        co_await m_clock.wait(quitPollInterval, std::move(cancel));
        if (alive.expired())
            co_return;
    }
    if (!busy())
        co_return;
    // Give up on the cleanup: the record stays on disk for the next launch.
    m_session->abandon();
    // Nothing of the controller is touched after this wait, so it needs no check of the lifetime.
    co_await m_clock.wait(quitPollInterval, m_waits);
}

// --- demo

void AppModel::setDemo(bool on)
{
    if (!canChangeDemo())
        return;
    if (on) {
        m_hueReconnector->cancel();
        setHueMessage(std::nullopt);
    }
    // demo() still gives the old state here, before setOn(). The real selection is saved now
    // because the demo's lamps replace it below; when a demo is already on, the current selection
    // is the demo's and must not be saved.
    if (!demo())
        saveSelection();
    m_demo->setOn(on);
    // The two sources of power share the filter, so nothing from the one may carry over into the
    // other.
    m_filter.reset();
    setWatts(0);
    m_lastSample.reset();
    if (on) {
        m_lamps->setAreaID(DemoDriver::areaID());
        m_lamps->setLights(m_demo->lampIDs());
        setScreen(Screen::stage);
    } else {
        // Works on the real inventory, because setOn(false) has already run.
        restoreSelection();
        m_trainer->reconnectSaved();
        if (!hueConnected())
            reconnectHue();
        if (!allReady())
            openSetup(std::nullopt);
    }
}

void AppModel::startRattleTest()
{
    // Starting again during a test counts the full time from now and does not add to what is left.
    if (phase() == SessionPhase::idle && !m_quitting)
        setRattleTestUntil(m_clock.now() + rattleTestSeconds);
}

// --- setup focus and lamp selection

void AppModel::openSetup(std::optional<SetupItem> item)
{
    if (phase() != SessionPhase::idle)
        return;
    // A given item wins; otherwise the first one not ready gets the focus, and the bike when all
    // are ready.
    setSetupFocus(item ? *item : readiness().firstNotReady().value_or(SetupItem::bike));
    setScreen(Screen::setup);
}

void AppModel::advanceSetup()
{
    if (const std::optional<SetupItem> item = readiness().firstNotReady())
        setSetupFocus(*item);
}

void AppModel::chooseArea(const QString& areaID)
{
    // Lamps may change only when idle, so a session keeps the ones it started with; toggleLight()
    // follows the same rule.
    if (phase() == SessionPhase::idle)
        m_lamps->choose(areaID);
}

void AppModel::toggleLight(const QString& lightID)
{
    if (phase() == SessionPhase::idle)
        m_lamps->toggle(lightID);
}

void AppModel::advanceWhenBikeReady()
{
    // The returned task is dropped: a QCoro task starts at the call and runs to its end without
    // its handle.
    waitForBike();
}

QCoro::Task<> AppModel::waitForBike()
{
    const LifetimeWatch alive = m_lifetime.watch();
    for (int waits = 0;;) {
        // Each pass hands the wait a named copy of the token, made in the loop. GCC 12 at -O2 miscompiles
        // the by-value token argument copied, inside a co_await in a loop, from a variable that outlives
        // the loop: on a later pass it copies from a stale stack slot and the wait gets a wild pointer.
        CancelToken cancel = m_waits;
        co_await m_clock.wait(bikePollSeconds, std::move(cancel));
        ++waits;
        if (alive.expired())
            co_return;
        if (m_trainer->connectedName()) {
            // The focus moves on only if the bike step is still open, so someone who has gone
            // elsewhere in the meantime is not pulled away.
            if (m_screen == Screen::setup && m_setupFocus == SetupItem::bike)
                advanceSetup();
            co_return;
        }
        // Gives up when the trainer is no longer connecting or after bikePollLimit waits. The
        // connection was tested first, so a bike that connects during the last wait still counts.
        if (!m_trainer->connecting() || waits >= bikePollLimit)
            co_return;
    }
}

// --- the Bridge

void AppModel::reconnectHue()
{
    if (!demo() && phase() == SessionPhase::idle && !m_quitting)
        m_bridge->reconnect();
}

void AppModel::pair(const QString& host, const QString& name, const QString& expectedID)
{
    // An empty string means "not given". Wrapping both values in optionals also selects the other
    // overload, so this does not call itself.
    pair(host, name.isEmpty() ? std::nullopt : std::optional(name),
         expectedID.isEmpty() ? std::nullopt : std::optional(expectedID));
}

void AppModel::pair(const QString& host, const std::optional<QString>& name, const std::optional<QString>& expectedID)
{
    if (phase() == SessionPhase::idle && !m_quitting)
        m_bridge->pair(host, name, expectedID);
}

void AppModel::refreshHue()
{
    if (phase() == SessionPhase::idle)
        m_bridge->refresh();
}

void AppModel::forgetHue()
{
    // While a record exists its lamps still have to be put back, and that needs the connected
    // Bridge, so it cannot be forgotten yet.
    if (phase() == SessionPhase::idle && !recovery())
        m_bridge->forget();
}

void AppModel::createArea(const QString& roomID)
{
    // The demo's rooms are made up: no Bridge could create an area from them.
    if (!demo() && phase() == SessionPhase::idle)
        m_bridge->createArea(roomID);
}
