#include "App/AppModel.h"

#include "App/LaunchArguments.h"
#include "App/SessionStore.h"
#include "GeneratorCore/Generator/GeneratorCondition.h"
#include "GeneratorCore/Hue/LightSnapshot.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace {

Q_LOGGING_CATEGORY(recoveryLog, "com.tallowby.glowmill.recovery")

const QString activityReason = QStringLiteral("Keep the generator's light stream running during a session");

AppError cancelled()
{
    return AppError::message(QStringLiteral("The session start was cancelled."));
}

bool isStreamed(const HueResource& area)
{
    return area.status == QStringLiteral("active");
}

std::optional<QString> activeOwner(const HueResource& area)
{
    if (!area.active_streamer)
        return std::nullopt;
    return area.active_streamer->rid;
}

} // namespace

AppModel::AppModel(AppServices services, QObject* parent)
    : QObject(parent), m_clock(services.clock), m_preferences(services.preferences),
      m_hueServices(std::move(services.hue)), m_sound(services.sound), m_activity(services.activity),
      m_sleep(services.sleep), m_motion(services.motion), m_dataLocation(services.dataLocation),
      m_arguments(services.arguments), m_demoLamps(Demo::areaLamps(services.demoLamps.value_or(QString()))),
      m_demoInventory(Demo::inventory(m_demoLamps))
{
    m_soundEnabled = m_preferences.boolean(QStringLiteral("soundEnabled")).value_or(true);

    m_hueReconnector = std::make_unique<HueReconnector>();
    m_streamer = std::make_unique<HueStreamer>(m_clock);
    m_lastTick = m_clock.now();

    m_trainer = std::make_unique<TrainerConnection>(m_preferences, m_clock, std::move(services.makeCentral));
    m_discovery = std::make_unique<HueDiscovery>(std::move(services.browser), m_clock);

    refreshArea();
    startUp();
}

AppModel::~AppModel()
{
    // Suspended tasks resume here and see the cancel before they touch anything. Their Bridge requests
    // end too, so that no task keeps a client (and the clock it uses) past the controller.
    m_lifetime.cancel();
    m_sessionTask.cancel();
    m_healthTask.cancel();
    m_timer.reset();
    QObject::disconnect(m_trainer.get(), nullptr, this, nullptr);
    QObject::disconnect(m_discovery.get(), nullptr, this, nullptr);
}

void AppModel::startUp()
{
    const LaunchArguments launch = LaunchArguments::scan(m_arguments);
    const bool demoLaunch = launch.demo;

    if (const std::optional<QByteArray> stored = m_preferences.data(QStringLiteral("generatorSettings"))) {
        const GeneratorSettings::Read read = GeneratorSettings::fromJson(*stored);
        if (read.settings && read.settings->isValid())
            m_settings = *read.settings;
    }

    connect(m_hueReconnector.get(), &HueReconnector::runningChanged, this, [this](bool running) {
        setReconnectingHue(running);
        setHueBusy(running);
    });

    // Read at every launch, a demo launch too: a later real session must not write over the record of
    // a crashed one, or those lamps would never be put back.
    readRecovery();

    const auto forwardTrainer = [this] {
        emit trainerChanged();
        refreshDerived();
    };
    connect(m_trainer.get(), &TrainerConnection::devicesChanged, this, forwardTrainer);
    connect(m_trainer.get(), &TrainerConnection::statusChanged, this, forwardTrainer);
    connect(m_trainer.get(), &TrainerConnection::connectedNameChanged, this, forwardTrainer);
    connect(m_trainer.get(), &TrainerConnection::scanningChanged, this, forwardTrainer);
    connect(m_trainer.get(), &TrainerConnection::connectingChanged, this, forwardTrainer);
    connect(m_trainer.get(), &TrainerConnection::readingChanged, this, forwardTrainer);
    connect(m_trainer.get(), &TrainerConnection::firmwareChanged, this, forwardTrainer);
    connect(m_trainer.get(), &TrainerConnection::roadFeelChanged, this, forwardTrainer);
    connect(m_trainer.get(), &TrainerConnection::savedNameChanged, this, forwardTrainer);
    connect(m_discovery.get(), &HueDiscovery::bridgesChanged, this, &AppModel::discoveryChanged);
    connect(m_discovery.get(), &HueDiscovery::searchingChanged, this, &AppModel::discoveryChanged);
    connect(m_discovery.get(), &HueDiscovery::messageChanged, this, &AppModel::discoveryChanged);

    connect(m_trainer.get(), &TrainerConnection::readingDecoded, this,
            [this](const PowerReading& reading) { receive(reading.watts); });
    connect(m_trainer.get(), &TrainerConnection::disconnected, this, [this] { trainerDisconnected(); });
    connect(m_streamer.get(), &HueStreamer::failed, this, &AppModel::streamFailed);

    m_timer = m_clock.startTimer(tickInterval, true, [this] { tick(); });

    // The notifier holds the sleep back until its receivers return, so the pause runs first.
    connect(&m_sleep, &SleepNotifier::willSleep, this,
            [this] { pause(QStringLiteral("Your computer went to sleep")); });

    const bool trainerSaved = m_preferences.string(QStringLiteral("trainerID")).has_value();
    const bool bridgeSaved = m_preferences.string(QStringLiteral("bridgeHost")).has_value();
    const bool lampsSaved =
        !m_preferences.stringList(QStringLiteral("selectedLights")).value_or(QStringList()).isEmpty();
    m_screen = trainerSaved && bridgeSaved && lampsSaved ? Screen::stage : Screen::setup;

    if (demoLaunch) {
        setDemo(true);
    } else {
        m_trainer->reconnectSaved();
        reconnectHue();
    }

    if (launch.setup) {
        setScreen(Screen::setup);
        if (const std::optional<SetupItem> item = setupItemFromText(launch.setupItem.value_or(QString())))
            setSetupFocus(*item);
    }

    if (m_demo && launch.demoScript)
        runDemoScript(*launch.demoScript);

    refreshDerived();
}

void AppModel::readRecovery()
{
    // Without a data folder there is no record to find; a session start reports the missing folder.
    const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
    if (!path)
        return;
    const SessionStore::Loaded loaded = SessionStore::load(*path);
    m_recoveryFolderUnreadable = loaded.folderUnreadable;
    if (loaded.record) {
        setRecovery(loaded.record);
    } else if (loaded.folderUnreadable) {
        qCWarning(recoveryLog, "%s", qUtf8Printable(loaded.failure->description()));
        setError(loaded.failure->description());
    } else if (loaded.failure) {
        qCWarning(recoveryLog, "Saved light recovery couldn't be read, kept as %s: %s", qUtf8Printable(loaded.setAside),
                  qUtf8Printable(loaded.failure->description()));
        setError(QStringLiteral("Saved light recovery couldn't be read: ") + loaded.failure->description());
    }
}

bool AppModel::recheckRecoveryFolder()
{
    const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
    if (!path)
        return true;
    const SessionStore::Loaded loaded = SessionStore::load(*path);
    if (loaded.folderUnreadable) {
        setError(loaded.failure->description());
        return false;
    }
    m_recoveryFolderUnreadable = false;
    setError(std::nullopt);
    if (loaded.record) {
        setRecovery(loaded.record);
        return false;
    }
    if (loaded.failure) {
        setError(QStringLiteral("Saved light recovery couldn't be read: ") + loaded.failure->description());
        return false;
    }
    return true;
}

// --- published state

void AppModel::setScreen(Screen screen)
{
    if (m_screen == screen)
        return;
    m_screen = screen;
    emit screenChanged();
}

void AppModel::setSetupFocus(SetupItem item)
{
    if (m_setupFocus == item)
        return;
    m_setupFocus = item;
    emit setupFocusChanged();
}

void AppModel::setSettings(const GeneratorSettings& settings)
{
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
    if (!enabled) {
        m_sound.setLevels(0, 0);
        m_sound.stopSoon();
    }
    emit soundEnabledChanged();
}

void AppModel::setDemoWatts(double watts)
{
    if (m_demoWatts == watts)
        return;
    m_demoWatts = watts;
    emit demoWattsChanged();
}

void AppModel::setAutomaticDemo(bool automatic)
{
    if (m_automaticDemo == automatic)
        return;
    m_automaticDemo = automatic;
    emit automaticDemoChanged();
}

void AppModel::setPairingHost(const QString& host)
{
    if (m_pairingHost == host)
        return;
    m_pairingHost = host;
    emit pairingHostChanged();
}

void AppModel::setHueMessage(const std::optional<QString>& message)
{
    if (m_hueMessage == message)
        return;
    m_hueMessage = message;
    emit hueMessageChanged();
}

void AppModel::setError(const std::optional<QString>& error)
{
    if (m_error == error)
        return;
    m_error = error;
    emit errorChanged();
}

void AppModel::setRattleTestUntil(double until)
{
    if (m_rattleTestUntil == until)
        return;
    m_rattleTestUntil = until;
    emit rattleTestUntilChanged();
    refreshDerived();
}

void AppModel::setPhase(SessionPhase phase)
{
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged();
    refreshShowsGo();
    refreshDerived();
}

void AppModel::setDemoFlag(bool demo)
{
    if (m_demo == demo)
        return;
    m_demo = demo;
    refreshArea();
    emit demoChanged();
    emit inventoryChanged();
    refreshDerived();
}

void AppModel::setWatts(double watts)
{
    if (m_watts == watts)
        return;
    m_watts = watts;
    emit wattsChanged();
    refreshDisplay();
}

void AppModel::setBrightness(double brightness)
{
    if (m_brightness == brightness)
        return;
    m_brightness = brightness;
    emit brightnessChanged();
    refreshDisplay();
}

void AppModel::setEngine(const GeneratorEngine& engine)
{
    m_engine = engine;
    emit engineChanged();
}

void AppModel::setCountdown(int countdown)
{
    if (m_countdown == countdown)
        return;
    m_countdown = countdown;
    emit countdownChanged();
}

void AppModel::setRattle(RattleLevel rattle)
{
    if (m_rattle == rattle)
        return;
    m_rattle = rattle;
    emit rattleChanged();
}

void AppModel::setPoofAt(std::optional<double> poofAt)
{
    if (m_poofAt == poofAt)
        return;
    m_poofAt = poofAt;
    emit poofAtChanged();
}

void AppModel::setAreaID(const QString& areaID)
{
    if (m_areaID == areaID)
        return;
    m_areaID = areaID;
    refreshArea();
    emit areaIDChanged();
    emit inventoryChanged();
    refreshDerived();
}

void AppModel::setSelectedLights(const QSet<QString>& lights)
{
    if (m_selectedLights == lights)
        return;
    m_selectedLights = lights;
    emit selectedLightsChanged();
    refreshDerived();
}

void AppModel::setRealInventory(const HueInventory& inventory)
{
    if (m_realInventory == inventory)
        return;
    m_realInventory = inventory;
    refreshArea();
    emit realInventoryChanged();
    if (!m_demo)
        emit inventoryChanged();
    refreshDerived();
}

void AppModel::setBridgeHost(const std::optional<QString>& host)
{
    if (m_bridgeHost == host)
        return;
    m_bridgeHost = host;
    emit bridgeHostChanged();
}

void AppModel::setHueConnected(bool connected)
{
    if (m_hueConnected == connected)
        return;
    m_hueConnected = connected;
    emit hueConnectedChanged();
    refreshDerived();
}

void AppModel::setHueBusy(bool busy)
{
    if (m_hueBusy == busy)
        return;
    m_hueBusy = busy;
    emit hueBusyChanged();
    refreshDerived();
}

void AppModel::setReconnectingHue(bool reconnecting)
{
    if (m_reconnectingHue == reconnecting)
        return;
    m_reconnectingHue = reconnecting;
    emit reconnectingHueChanged();
    refreshDerived();
}

void AppModel::setRecovery(const std::optional<RecoveryRecord>& record)
{
    if (m_recovery == record)
        return;
    m_recovery = record;
    emit recoveryChanged();
    refreshDerived();
}

void AppModel::setStatusNote(const std::optional<QString>& note)
{
    if (m_statusNote == note)
        return;
    m_statusNote = note;
    emit statusNoteChanged();
}

void AppModel::setFrames(qint64 frames)
{
    if (m_frames == frames)
        return;
    m_frames = frames;
    emit framesChanged();
}

void AppModel::setQuitting(bool quitting)
{
    if (m_quitting == quitting)
        return;
    m_quitting = quitting;
    emit quittingChanged();
    refreshDerived();
}

void AppModel::setGoUntil(double until)
{
    if (m_goUntil == until)
        return;
    m_goUntil = until;
    emit goUntilChanged();
    refreshShowsGo();
}

void AppModel::refreshShowsGo()
{
    const bool shows = m_phase == SessionPhase::running && m_clock.now() < m_goUntil;
    if (shows == m_showsGo)
        return;
    m_showsGo = shows;
    emit showsGoChanged();
}

// --- derived rules

const HueInventory& AppModel::inventory() const
{
    return m_demo ? m_demoInventory : m_realInventory;
}

void AppModel::refreshArea()
{
    // The first in the order areas() lists them, which a duplicated id makes matter.
    m_area.reset();
    for (const HueResource& candidate : inventory().areas()) {
        if (candidate.id == m_areaID) {
            m_area = candidate;
            return;
        }
    }
}

QList<HueResource> AppModel::areaLights() const
{
    const HueInventory& lamps = inventory();
    const QSet<QString> inArea = lamps.lightIDs(m_areaID);
    QList<HueResource> result;
    for (const HueResource& light : lamps.lights()) {
        if (inArea.contains(light.id))
            result.append(light);
    }
    return result;
}

bool AppModel::canChangeDemo() const
{
    return m_phase == SessionPhase::idle && !m_quitting && (!m_hueBusy || m_reconnectingHue);
}

bool AppModel::lampsRestored() const
{
    if (m_recovery)
        return false;
    // Without a place for the record none can have been left there.
    const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
    return !path || !QFileInfo::exists(*path);
}

bool AppModel::canRecoverLights() const
{
    // A restore talks to the Bridge, so it needs one connected and free.
    return m_recovery && m_phase == SessionPhase::idle && !m_demo && !m_quitting && m_hueConnected && !m_hueBusy;
}

bool AppModel::busyForUpdates() const
{
    return m_phase != SessionPhase::idle || m_hueBusy || m_recovery.has_value() || m_clock.now() < m_rattleTestUntil ||
           m_trainer->hasPendingRoadFeel() || m_quitting;
}

bool AppModel::freshPower() const
{
    if (m_demo)
        return true;
    const std::optional<double> last = m_trainer->lastReading();
    return last && m_clock.now() - *last < stalePower;
}

bool AppModel::bikeReady() const
{
    return m_demo || m_trainer->connectedName().has_value();
}

bool AppModel::isReady(SetupItem item) const
{
    switch (item) {
    case SetupItem::bike:
        return bikeReady();
    case SetupItem::bridge:
        return m_demo || m_hueConnected;
    case SetupItem::lamps:
        return (m_demo || m_hueConnected) && !m_selectedLights.isEmpty() && area().has_value();
    }
    return false;
}

bool AppModel::allReady() const
{
    return std::all_of(allSetupItems.begin(), allSetupItems.end(), [this](SetupItem item) { return isReady(item); });
}

bool AppModel::canStart() const
{
    return m_phase == SessionPhase::idle && !m_quitting && !m_hueBusy && m_settings.isValid() && allReady() &&
           freshPower() && (m_demo || !m_recovery);
}

std::optional<AppModel::Blocker> AppModel::blocker() const
{
    if (!m_demo && m_recovery)
        return Blocker{QStringLiteral("Restore your lights first"), std::nullopt};
    if (m_reconnectingHue)
        return Blocker{QStringLiteral("Connecting to your Hue Bridge…"), SetupItem::bridge};
    if (!bikeReady()) {
        if (const std::optional<QString> saved = m_trainer->savedName())
            return Blocker{QStringLiteral("Pedal to wake ") + *saved, SetupItem::bike};
        return Blocker{QStringLiteral("Plug in your bike"), SetupItem::bike};
    }
    if (!m_demo && !m_hueConnected)
        return Blocker{QStringLiteral("Plug in your Hue Bridge"), SetupItem::bridge};
    if (m_selectedLights.isEmpty() || !area())
        return Blocker{QStringLiteral("Pick your lamps"), SetupItem::lamps};
    if (!m_settings.isValid())
        return Blocker{QStringLiteral("Fix your watt range"), std::nullopt};
    if (!freshPower())
        return Blocker{QStringLiteral("Pedal to wake your bike"), std::nullopt};
    return std::nullopt;
}

double AppModel::previewBrightness() const
{
    // Invalid settings (a zero full-light wattage, a band of zero width...) would divide by zero.
    if (!m_settings.isValid())
        return 0;
    if (m_settings.mode == GeneratorMode::free)
        return std::min(m_watts / m_settings.fullWatts, 1.0);
    const double lower = m_settings.lowerWatts;
    const double upper = m_settings.upperWatts;
    if (m_watts < lower)
        return 0.7 * m_watts / lower;
    if (m_watts <= upper)
        return 0.7 + 0.3 * (m_watts - lower) / std::max(upper - lower, 1.0);
    return 1;
}

double AppModel::displayBrightness() const
{
    return m_phase == SessionPhase::idle ? previewBrightness() : m_brightness;
}

void AppModel::refreshDerived()
{
    Derived next;
    next.canChangeDemo = canChangeDemo();
    next.canRecoverLights = canRecoverLights();
    next.busyForUpdates = busyForUpdates();
    next.rattleTesting = rattleTesting();
    next.freshPower = freshPower();
    next.bikeReady = bikeReady();
    for (std::size_t i = 0; i < allSetupItems.size(); ++i)
        next.ready[i] = isReady(allSetupItems[i]);
    next.canStart = canStart();
    next.blocker = blocker();
    next.previewBrightness = previewBrightness();
    next.displayBrightness = displayBrightness();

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
    if (previous.bikeReady != next.bikeReady || previous.ready != next.ready)
        emit readinessChanged();
    if (previous.canStart != next.canStart)
        emit canStartChanged();
    if (previous.blocker != next.blocker)
        emit blockerChanged();
    if (previous.previewBrightness != next.previewBrightness || previous.displayBrightness != next.displayBrightness)
        emit displayBrightnessChanged();
}

void AppModel::refreshDisplay()
{
    const double preview = previewBrightness();
    const double display = m_phase == SessionPhase::idle ? preview : m_brightness;
    if (preview == m_derived.previewBrightness && display == m_derived.displayBrightness)
        return;
    m_derived.previewBrightness = preview;
    m_derived.displayBrightness = display;
    emit displayBrightnessChanged();
}

// --- QML forms

QString AppModel::modeText() const
{
    return generatorModeText(m_settings.mode);
}

void AppModel::setModeText(const QString& mode)
{
    if (const std::optional<GeneratorMode> chosen = generatorModeFromText(mode))
        editSettings(&GeneratorSettings::mode, *chosen);
}

QString AppModel::conditionText() const
{
    return generatorConditionText(m_engine.condition);
}

QStringList AppModel::selectedLightList() const
{
    QStringList lights(m_selectedLights.begin(), m_selectedLights.end());
    lights.sort();
    return lights;
}

void AppModel::setHueMessageText(const QString& message)
{
    setHueMessage(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

void AppModel::setErrorText(const QString& error)
{
    setError(error.isEmpty() ? std::nullopt : std::optional<QString>(error));
}

QString AppModel::blockerText() const
{
    const std::optional<Blocker> found = blocker();
    return found ? found->text : QString();
}

QString AppModel::blockerItem() const
{
    const std::optional<Blocker> found = blocker();
    return found && found->item ? setupItemText(*found->item) : QString();
}

// --- the main loop

void AppModel::tick()
{
    const double t = m_clock.now();
    const double dt = t - m_lastTick;
    m_lastTick = t;

    // Five 0.04 s ticks make 0.2 s even where the sum of their times rounds a hair below it.
    if (m_demo && t - m_lastDemoSample >= demoPacing - 1e-9) {
        m_lastDemoSample = t;
        if (m_automaticDemo)
            setDemoWatts(std::max(0.0, 125 + 80 * std::sin(t / 6)));
        setWatts(m_filter.ingest(m_demoWatts, t, m_settings.smoothing));
        m_lastSample = t;
    }

    if (!m_demo && m_lastSample && t - *m_lastSample > stalePower && m_phase == SessionPhase::idle && m_watts != 0) {
        setWatts(0);
        m_filter.reset();
    }

    const auto counting = [this] { return m_phase == SessionPhase::running || m_phase == SessionPhase::countdown; };
    if (dt > lateTick && counting())
        pause(QStringLiteral("Session interrupted"));
    if (!m_sessionDemo && counting() && !freshPower())
        pause(QStringLiteral("Lost your bike's power signal"));

    if (m_phase == SessionPhase::countdown) {
        const int left = std::max(1, static_cast<int>(std::ceil(m_countdownUntil - t)));
        if (left != m_countdown) {
            setCountdown(left);
            postCue(SoundCue::tick);
        }
        setBrightness(0);
        if (t >= m_countdownUntil) {
            setPhase(SessionPhase::running);
            setGoUntil(t + goMoment);
            postCue(SoundCue::go);
        }
    }

    if (m_phase == SessionPhase::running) {
        const GeneratorCondition before = m_engine.condition;
        const double flicker = 0.5 + 0.3 * std::sin(13 * t) + 0.2 * std::sin(29 * t);
        GeneratorSettings stepping = m_settings;
        stepping.gentleEffects = m_settings.gentleEffects || m_motion.reduceMotion();
        m_engine.step(m_watts, dt, stepping, flicker);
        emit engineChanged();
        setBrightness(m_engine.brightness);
        if (m_engine.condition != before) {
            if (m_engine.condition == GeneratorCondition::blown) {
                setPoofAt(t);
                postCue(SoundCue::poof);
            } else if (m_engine.condition == GeneratorCondition::complete) {
                postCue(SoundCue::win);
            }
        }
        if (m_engine.finished()) {
            setPhase(SessionPhase::result);
            m_sound.stopSoon();
        }
    }

    updateRattle(t);
    refreshShowsGo();

    switch (m_phase) {
    case SessionPhase::countdown:
    case SessionPhase::running:
    case SessionPhase::paused:
    case SessionPhase::result:
        if (m_sessionDemo)
            setFrames(m_frames + 1);
        else {
            sendFrame();
            launchHealthCheck(t);
        }
        break;
    default:
        break;
    }

    // Time alone moves these; the rest of the derived rules follow the setters.
    if (freshPower() != m_derived.freshPower || busyForUpdates() != m_derived.busyForUpdates ||
        rattleTesting() != m_derived.rattleTesting)
        refreshDerived();
}

void AppModel::sendFrame()
{
    m_frame.clear();
    const RGB lit = RGB::warm.scaled(m_brightness);
    for (const FrameChannel& channel : m_frameChannels)
        m_frame.emplace_back(channel.id, channel.selected ? lit : channel.baseline);
    if (m_sessionHeader)
        m_streamer->send(*m_sessionHeader, m_frame);
    setFrames(m_streamer->sentFrames());
}

void AppModel::updateRattle(double now)
{
    const bool running = m_phase == SessionPhase::running;
    RattleLevel level = running && m_settings.mode == GeneratorMode::challenge ? m_engine.rattle() : RattleLevel::off;
    if (now < m_rattleTestUntil)
        level = RattleLevel::meltdown;
    if (m_quitting)
        level = RattleLevel::off;
    setRattle(level);
    m_trainer->setRattle(m_settings.roadFeel && !m_demo ? level : RattleLevel::off, m_settings.roadFeelStrength);

    const double stress = running ? m_engine.stress(m_settings) : 0.0;
    if (!m_soundEnabled)
        return;
    double hum = 0;
    double crackle = 0;
    if (running && m_engine.condition == GeneratorCondition::overload) {
        hum = 0.25 + 0.75 * stress;
        crackle = 0.4 * stress;
    } else if (running && m_engine.condition == GeneratorCondition::blowing) {
        hum = 1.0;
        crackle = 1.0;
    }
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
    if (m_demo)
        return;
    const double t = m_clock.now();
    if (m_lastSample && t - *m_lastSample > stalePower)
        m_filter.reset();
    m_lastSample = t;
    setWatts(m_filter.ingest(watts, t, m_settings.smoothing));
}

void AppModel::trainerDisconnected()
{
    if (m_demo)
        return;
    m_lastSample.reset();
    m_filter.reset();
    setWatts(0);
    if (m_phase == SessionPhase::running || m_phase == SessionPhase::countdown)
        pause(QStringLiteral("Bike disconnected"));
}

void AppModel::pause(const std::optional<QString>& reason)
{
    if (m_phase != SessionPhase::running && m_phase != SessionPhase::countdown)
        return;
    setPhase(SessionPhase::paused);
    setBrightness(pausedBrightness);
    setStatusNote(reason);
    updateRattle(m_clock.now());
}

void AppModel::streamFailed(const QString& description)
{
    if (m_phase == SessionPhase::idle || m_phase == SessionPhase::starting || m_phase == SessionPhase::stopping)
        return;
    if (m_phase != SessionPhase::result) {
        setPhase(SessionPhase::paused);
        setBrightness(pausedBrightness);
    }
    setStatusNote(QStringLiteral("Light connection lost"));
    setError(description);
    updateRattle(m_clock.now());
}

// --- session start

void AppModel::start()
{
    if (!canStart())
        return;
    if (!m_demo && m_recoveryFolderUnreadable && !recheckRecoveryFolder())
        return;
    setPhase(SessionPhase::starting);
    m_stopRequested = false;
    m_pendingLightsOn = false;
    m_sessionDemo = m_demo;
    m_activity.begin(activityReason);
    m_activityHeld = true;
    setEngine(GeneratorEngine());
    setBrightness(0);
    setStatusNote(std::nullopt);
    setError(std::nullopt);
    setFrames(0);
    m_streamingAttempted = false;
    m_sessionSelection = m_selectedLights;
    m_sessionAreaID = m_areaID;
    m_sessionHeader = HueStreamHeader::forArea(m_sessionAreaID);
    m_health = SessionHealth{QUuid::createUuid(), 0};
    m_lastHealthCheck = 0;
    m_sessionTask = CancelToken();
    runSession(m_sessionTask);
}

std::optional<AppError> AppModel::startCheckpoint(const CancelToken& token) const
{
    if (token.isCancelled() || m_stopRequested || m_quitting)
        return cancelled();
    if (!freshPower())
        return AppError::message(QStringLiteral("Bike power stopped arriving. Pedal and try again."));
    return std::nullopt;
}

QCoro::Task<> AppModel::runSession(CancelToken token)
{
    const CancelToken lifetime = m_lifetime;
    const Result<void> outcome = co_await startSession(token);
    if (lifetime.isCancelled() || outcome)
        co_return;
    co_await startFailed(outcome.error());
}

QCoro::Task<Result<void>> AppModel::startSession(CancelToken token)
{
    const CancelToken lifetime = m_lifetime;
    if (m_sessionDemo) {
        m_sessionInventory = m_demoInventory;
    } else {
        const std::shared_ptr<HueAPI> client = m_hue;
        if (!client)
            co_return AppError::message(QStringLiteral("Connect to Hue first."));
        const Result<HueInventory> fetched = co_await client->inventory(token);
        if (lifetime.isCancelled())
            co_return cancelled();
        if (!fetched)
            co_return fetched.error();
        m_sessionInventory = *fetched;
        setRealInventory(*fetched);
    }

    QList<LightSnapshot> snapshots;
    if (const std::optional<AppError> invalid = validateArea(snapshots))
        co_return *invalid;

    if (m_sessionDemo) {
        if (const std::optional<AppError> stopped = startCheckpoint(token))
            co_return *stopped;
        beginCountdown();
        co_return Result<void>::success();
    }
    co_return co_await startRealSession(token, std::move(snapshots));
}

std::optional<AppError> AppModel::validateArea(QList<LightSnapshot>& snapshots)
{
    const HueResource* found = nullptr;
    const QList<HueResource> areas = m_sessionInventory.areas();
    for (const HueResource& candidate : areas) {
        if (candidate.id == m_sessionAreaID) {
            found = &candidate;
            break;
        }
    }
    if (!found || !found->channels || found->channels->isEmpty())
        return AppError::message(
            QStringLiteral("This Entertainment area has no streaming channels. Refresh your lamps."));
    if (isStreamed(*found))
        return AppError::message(
            QStringLiteral("This Entertainment area is already in use. Stop Hue Sync or the other app first."));
    const QSet<QString> areaLamps = m_sessionInventory.lightIDs(m_sessionAreaID);
    if (!areaLamps.contains(m_sessionSelection))
        return AppError::message(QStringLiteral("Your lamps changed. Pick them again."));

    m_channels = *found->channels;
    QList<QSet<QString>> channelLamps;
    for (const HueChannel& channel : std::as_const(m_channels)) {
        const QSet<QString> lamps = m_sessionInventory.lightIDs(channel);
        if (lamps.isEmpty() || channel.channel_id < 0 || channel.channel_id > 255)
            return AppError::message(
                QStringLiteral("An Entertainment channel couldn't be matched to its lamps. Refresh the area in Hue."));
        const bool any = lamps.intersects(m_sessionSelection);
        if (any && !m_sessionSelection.contains(lamps))
            return AppError::message(
                QStringLiteral("Some lamps share a streaming channel. Select all of them, or none."));
        channelLamps.append(lamps);
    }

    for (const HueResource& light : m_sessionInventory.lights()) {
        if (areaLamps.contains(light.id))
            snapshots.append(LightSnapshot::fromLight(light));
    }

    m_baselineColors.clear();
    m_frameChannels.clear();
    for (qsizetype i = 0; i < m_channels.size(); ++i) {
        const auto id = static_cast<std::uint8_t>(m_channels[i].channel_id);
        RGB baseline = RGB::black;
        for (const LightSnapshot& snapshot : std::as_const(snapshots)) {
            if (channelLamps[i].contains(snapshot.id)) {
                baseline = snapshot.rgb();
                break;
            }
        }
        m_baselineColors.insert(id, baseline);
        m_frameChannels.push_back({id, channelLamps[i].intersects(m_sessionSelection), baseline});
    }
    m_frame.reserve(m_frameChannels.size());
    return std::nullopt;
}

QCoro::Task<Result<void>> AppModel::startRealSession(CancelToken token, QList<LightSnapshot> snapshots)
{
    const CancelToken lifetime = m_lifetime;
    const std::shared_ptr<HueAPI> client = m_hue;
    if (!client || !client->credentials())
        co_return AppError::message(QStringLiteral("Pair with Hue first."));
    const HueCredentials credentials = *client->credentials();

    const Result<HueResponse> identity =
        co_await client->response(QStringLiteral("/auth/v1"), "GET", std::nullopt, true, token);
    if (lifetime.isCancelled())
        co_return cancelled();
    if (!identity)
        co_return identity.error();
    const Result<QString> applicationID = HueAPI::applicationID(*identity);
    if (!applicationID)
        co_return applicationID.error();
    if (const std::optional<AppError> stopped = startCheckpoint(token))
        co_return *stopped;

    const RecoveryRecord record{credentials.bridgeID, m_sessionAreaID, *applicationID, std::move(snapshots)};
    const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
    if (!path)
        co_return path.error();
    if (const Result<void> saved = SessionStore::save(record, *path); !saved)
        co_return AppError::message(saved.error().description() +
                                    QStringLiteral(" The session didn't start, and no lamp was changed."));
    setRecovery(record);
    if (const std::optional<AppError> stopped = startCheckpoint(token))
        co_return *stopped;

    m_streamingAttempted = true;
    const Result<void> streaming = co_await client->setStreaming(m_sessionAreaID, true, token);
    if (lifetime.isCancelled())
        co_return cancelled();
    if (!streaming)
        co_return streaming.error();

    const AppError notAssigned = AppError::message(QStringLiteral(
        "Hue didn't assign this Entertainment area to this app. Stop the other sync session and try again."));
    for (int attempt = 0;; ++attempt) {
        if (const std::optional<AppError> stopped = startCheckpoint(token))
            co_return *stopped;
        const Result<std::optional<HueResource>> looked = co_await client->entertainmentArea(m_sessionAreaID, token);
        if (lifetime.isCancelled())
            co_return cancelled();
        if (!looked)
            co_return looked.error();
        const std::optional<HueResource>& area = *looked;
        if (area && isStreamed(*area) && record.mayStop(activeOwner(*area)))
            break;
        // Another owner, or an empty id on either side: no point in asking again. This application named
        // but the area not yet active, or no streamer yet, may still settle.
        if (area && area->active_streamer && !record.mayStop(activeOwner(*area)))
            co_return notAssigned;
        if (attempt == 2)
            co_return notAssigned;
        const bool waited = co_await m_clock.wait(0.2, token);
        if (lifetime.isCancelled())
            co_return cancelled();
        if (!waited)
            co_return cancelled();
    }

    if (const std::optional<AppError> stopped = startCheckpoint(token))
        co_return *stopped;
    const Result<void> connected = co_await m_streamer->connect(credentials, *applicationID, m_hueServices.streamPort);
    if (lifetime.isCancelled())
        co_return cancelled();
    if (!connected)
        co_return connected.error();
    if (const std::optional<AppError> stopped = startCheckpoint(token))
        co_return *stopped;
    beginCountdown();
    co_return Result<void>::success();
}

QCoro::Task<> AppModel::startFailed(AppError failure)
{
    const CancelToken lifetime = m_lifetime;
    if (m_abandonedCleanup)
        co_return;
    std::optional<QString> message;
    if (!m_stopRequested && !m_quitting)
        message = failure.description();
    // The cleanup runs as a task of its own: a cancelled start does not cancel the restoration.
    m_sessionTask = CancelToken();
    co_await cleanup(m_pendingLightsOn, true, m_sessionTask);
    if (lifetime.isCancelled())
        co_return;
    // The cleanup's own text says the lamps are still in game mode or the record is kept: the player
    // must read that, not the reason the start failed.
    if (message && m_phase == SessionPhase::idle && !m_cleanupReported)
        setError(message);
}

// --- countdown, stop and cleanup

void AppModel::beginCountdown()
{
    setPoofAt(std::nullopt);
    m_countdownUntil = m_clock.now() + countdownSeconds;
    setCountdown(3);
    setPhase(SessionPhase::countdown);
    postCue(SoundCue::tick);
}

void AppModel::resume()
{
    if (m_phase != SessionPhase::paused)
        return;
    if (!freshPower()) {
        setError(QStringLiteral("Pedal first, then resume."));
        return;
    }
    if (!m_sessionDemo && !m_streamer->connected()) {
        setError(QStringLiteral("The light connection stopped. Stop and start again."));
        return;
    }
    setStatusNote(std::nullopt);
    beginCountdown();
}

void AppModel::playAgain()
{
    if (m_phase != SessionPhase::result || !freshPower())
        return;
    if (!m_sessionDemo && !m_streamer->connected()) {
        setError(QStringLiteral("The light connection stopped. Stop and start again."));
        return;
    }
    setEngine(GeneratorEngine());
    beginCountdown();
}

void AppModel::stop(bool lightsOn)
{
    switch (m_phase) {
    case SessionPhase::idle:
    case SessionPhase::stopping:
        return;
    case SessionPhase::starting:
        m_stopRequested = true;
        m_pendingLightsOn = lightsOn;
        setPhase(SessionPhase::stopping);
        // Once the Bridge was asked to stream, its answer is awaited: the cleanup must know the outcome.
        if (!m_streamingAttempted)
            m_sessionTask.cancel();
        m_streamer->stop();
        updateRattle(m_clock.now());
        return;
    default:
        setPhase(SessionPhase::stopping);
        updateRattle(m_clock.now());
        m_sessionTask = CancelToken();
        cleanup(lightsOn, true, m_sessionTask);
        return;
    }
}

void AppModel::recoverLights()
{
    // While quitting, a restore could not finish before the program ends.
    if (m_phase != SessionPhase::idle || m_hueBusy || m_demo || !m_recovery || m_quitting)
        return;
    setPhase(SessionPhase::stopping);
    m_sessionTask = CancelToken();
    cleanup(false, false, m_sessionTask);
}

void AppModel::clearHealth()
{
    m_health = SessionHealth();
    m_healthTask.cancel();
    m_healthTaskRunning = false;
}

QCoro::Task<> AppModel::cleanup(bool lightsOn, bool ownedSession, CancelToken token)
{
    const CancelToken lifetime = m_lifetime;
    m_cleanupReported = false;
    setPhase(SessionPhase::stopping);
    m_streamer->stop();
    clearHealth();

    if (!(m_sessionDemo && ownedSession) && m_recovery) {
        if (ownedSession && !m_streamingAttempted) {
            // The Bridge was never asked to stream: no lamp changed, the record is not needed.
            const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
            const Result<void> cleared = path ? SessionStore::clear(*path) : Result<void>(path.error());
            if (cleared)
                setRecovery(std::nullopt);
            else
                reportCleanup(QStringLiteral("Couldn't clear the unused recovery record: ") +
                              cleared.error().description());
        } else {
            co_await restoreRecord(lightsOn, ownedSession, token);
            if (lifetime.isCancelled())
                co_return;
        }
    }
    closingReset();
}

QCoro::Task<> AppModel::restoreRecord(bool lightsOn, bool ownedSession, CancelToken token)
{
    const CancelToken lifetime = m_lifetime;
    const RecoveryRecord record = *m_recovery;
    const std::shared_ptr<HueAPI> client = m_hue;
    if (!client || !client->credentials() ||
        client->credentials()->bridgeID.compare(record.bridgeID, Qt::CaseInsensitive) != 0) {
        reportCleanup(QStringLiteral("Reconnect to the original Hue Bridge to restore its lights."));
        co_return;
    }
    const auto keptForRetry = [this](const AppError& failure) {
        reportCleanup(QStringLiteral("Light recovery is saved for retry. ") + failure.description());
    };

    const Result<HueInventory> before = co_await client->inventory(lifetime);
    if (lifetime.isCancelled())
        co_return;
    if (!before) {
        keptForRetry(before.error());
        co_return;
    }
    std::optional<HueResource> area;
    for (const HueResource& candidate : before->areas()) {
        if (candidate.id == record.areaID) {
            area = candidate;
            break;
        }
    }
    if (area && isStreamed(*area)) {
        const std::optional<QString> owner = activeOwner(*area);
        if (!record.mayStop(owner)) {
            if (!record.ownerID || !owner)
                keptForRetry(AppError::message(QStringLiteral(
                    "The Bridge hasn't confirmed this stream's owner. Wait a moment, or stop any other Hue sync "
                    "session, then try restoring your saved lights again.")));
            else
                keptForRetry(AppError::message(QStringLiteral("This area's stream belongs to another app. Stop its "
                                                              "sync session, then restore your saved lights.")));
            co_return;
        }
        const Result<void> stopped = co_await client->setStreaming(record.areaID, false, lifetime);
        if (lifetime.isCancelled())
            co_return;
        if (!stopped) {
            keptForRetry(stopped.error());
            co_return;
        }
    }

    const QJsonObject lightsOnBody{{QStringLiteral("on"), QJsonObject{{QStringLiteral("on"), true}}},
                                   {QStringLiteral("dimming"), QJsonObject{{QStringLiteral("brightness"), 70}}}};
    const bool selectionCounts = lightsOn && ownedSession;
    // A lamp deleted from the Bridge since the record was written has nothing left to restore. Only the
    // Bridge's own word counts: it answers that it has no such light, and its list has none either.
    QSet<QString> listed;
    for (const HueResource& light : before->lights())
        listed.insert(light.id);
    QList<LightSnapshot> failed;
    qsizetype gone = 0;
    for (qsizetype i = 0; i < record.lights.size(); ++i) {
        const LightSnapshot& snapshot = record.lights[i];
        const QJsonObject body =
            selectionCounts && m_sessionSelection.contains(snapshot.id) ? lightsOnBody : snapshot.restoration();
        const Result<QString> path = HueAPI::resourcePath(QStringLiteral("light"), snapshot.id);
        // No co_await inside a conditional expression: GCC 12 destroys its result twice.
        Result<HueAPI::Updated> written = HueAPI::Updated::done;
        if (path)
            written = co_await client->updateIfFound(*path, body, lifetime);
        else
            written = path.error();
        if (lifetime.isCancelled())
            co_return;
        if (written && *written == HueAPI::Updated::notFound && !listed.contains(snapshot.id))
            ++gone;
        else if (!written || *written == HueAPI::Updated::notFound)
            failed.append(snapshot);
        if (token.isCancelled()) {
            failed.append(record.lights.mid(i + 1));
            break;
        }
        co_await m_clock.wait(0.125, token);
        if (lifetime.isCancelled())
            co_return;
    }

    const Result<QString> path = SessionStore::recoveryURL(m_dataLocation);
    if (!path) {
        keptForRetry(path.error());
        co_return;
    }
    const QString skipped =
        gone == 0   ? QString()
        : gone == 1 ? QStringLiteral("1 lamp no longer exists on the Bridge and was skipped.")
                    : QString::number(gone) + QStringLiteral(" lamps no longer exist on the Bridge and were skipped.");
    if (failed.isEmpty()) {
        if (const Result<void> cleared = SessionStore::clear(*path); !cleared) {
            keptForRetry(cleared.error());
            co_return;
        }
        setRecovery(std::nullopt);
        if (gone > 0)
            reportCleanup(skipped);
    } else {
        const RecoveryRecord remaining{record.bridgeID, record.areaID, record.ownerID, failed};
        if (const Result<void> saved = SessionStore::save(remaining, *path); !saved) {
            keptForRetry(saved.error());
            co_return;
        }
        setRecovery(remaining);
        const qsizetype n = failed.size();
        reportCleanup((gone > 0 ? skipped + QLatin1Char(' ') : QString()) + QString::number(n) +
                      QStringLiteral(" lamp") + (n == 1 ? QString() : QStringLiteral("s")) +
                      QStringLiteral(" couldn't be restored. Try again when they're reachable."));
    }

    const Result<HueInventory> after = co_await client->inventory(lifetime);
    if (lifetime.isCancelled())
        co_return;
    setRealInventory(after ? *after : *before);
}

void AppModel::closingReset()
{
    setPhase(SessionPhase::idle);
    setBrightness(0);
    setEngine(GeneratorEngine());
    setPoofAt(std::nullopt);
    m_channels.clear();
    m_baselineColors.clear();
    m_frameChannels.clear();
    m_stopRequested = false;
    m_streamingAttempted = false;
    updateRattle(m_clock.now());
    m_sound.setLevels(0, 0);
    m_sound.stopSoon();
    if (m_activityHeld) {
        m_activity.end();
        m_activityHeld = false;
    }
}

QCoro::Task<> AppModel::prepareToQuit()
{
    const CancelToken lifetime = m_lifetime;
    setQuitting(true);
    setRattleTestUntil(0);
    m_pairTask.cancel();
    m_hueReconnector->cancel();
    m_sound.setLevels(0, 0);
    m_sound.stopSoon();
    stop(false);

    co_await m_trainer->stopRoadFeel(quitRoadFeelLimit, lifetime);
    if (lifetime.isCancelled())
        co_return;

    const auto busy = [this] { return m_phase == SessionPhase::starting || m_phase == SessionPhase::stopping; };
    const double pollStart = m_clock.now();
    while (busy() && m_clock.now() < pollStart + quitPollLimit) {
        co_await m_clock.wait(quitPollInterval, lifetime);
        if (lifetime.isCancelled())
            co_return;
    }
    if (!busy())
        co_return;
    // Give up on the cleanup: the record stays on disk for the next launch.
    m_abandonedCleanup = true;
    m_sessionTask.cancel();
    m_streamer->stop();
    clearHealth();
    co_await m_clock.wait(quitPollInterval, lifetime);
}

void AppModel::reportCleanup(const QString& text)
{
    m_cleanupReported = true;
    setError(text);
}

// --- session health

void AppModel::launchHealthCheck(double now)
{
    if (now - m_lastHealthCheck <= healthCheckSpacing || m_healthTaskRunning || !m_streamer->connected() || !m_hue ||
        !m_health.generation)
        return;
    m_lastHealthCheck = now;
    m_healthTask = CancelToken();
    m_healthTaskRunning = true;
    std::optional<QString> owner;
    if (m_recovery)
        owner = m_recovery->ownerID;
    checkHealth(*m_health.generation, m_hue, m_sessionAreaID, owner, m_healthTask);
}

QCoro::Task<> AppModel::checkHealth(QUuid generation, std::shared_ptr<HueAPI> client, QString areaID,
                                    std::optional<QString> owner, CancelToken token)
{
    const CancelToken lifetime = m_lifetime;
    const Result<std::optional<HueResource>> looked = co_await client->entertainmentArea(areaID, token);
    if (lifetime.isCancelled())
        co_return;
    if (looked) {
        const bool over = m_phase == SessionPhase::idle || m_phase == SessionPhase::stopping;
        if (!token.isCancelled() && m_health.accepts(generation) && !over) {
            m_health.succeeded(generation);
            const std::optional<HueResource>& area = *looked;
            const bool healthy = area && isStreamed(*area) && owner && area->active_streamer &&
                                 area->active_streamer->rid.toLower() == owner->toLower();
            if (!healthy) {
                m_streamer->stop();
                streamFailed(QStringLiteral("Hue stopped or reassigned this area. Stop and start again."));
            }
        }
    } else if (!token.isCancelled() && m_health.failed(generation)) {
        m_streamer->stop();
        streamFailed(QStringLiteral("Hue stopped responding. Scoring is paused. Stop and reconnect to the Bridge."));
    }
    if (m_health.accepts(generation))
        m_healthTaskRunning = false;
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
    if (!m_demo)
        saveSelection();
    setDemoFlag(on);
    m_filter.reset();
    setWatts(0);
    m_lastSample.reset();
    if (on) {
        setAreaID(QString::fromLatin1(Demo::areaID));
        setSelectedLights(Demo::lampIDs(m_demoLamps));
        setScreen(Screen::stage);
    } else {
        restoreSelection();
        m_trainer->reconnectSaved();
        if (!m_hueConnected)
            reconnectHue();
        if (!allReady())
            openSetup(std::nullopt);
    }
}

bool AppModel::rattleTesting() const
{
    return m_clock.now() < m_rattleTestUntil;
}

void AppModel::startRattleTest()
{
    if (m_phase == SessionPhase::idle && !m_quitting)
        setRattleTestUntil(m_clock.now() + rattleTestSeconds);
}

void AppModel::runDemoScript(const QString& text)
{
    for (const Demo::Step& step : Demo::script(text))
        runScriptStep(step);
}

QCoro::Task<> AppModel::runScriptStep(Demo::Step step)
{
    const CancelToken lifetime = m_lifetime;
    co_await m_clock.wait(step.delay, lifetime);
    if (lifetime.isCancelled())
        co_return;
    perform(Demo::command(step.command));
}

void AppModel::perform(const Demo::Command& command)
{
    using Kind = Demo::Command::Kind;
    switch (command.kind) {
    case Kind::none:
        return;
    case Kind::start:
        start();
        return;
    case Kind::pause:
        pause();
        return;
    case Kind::stop:
        stop(false);
        return;
    case Kind::again:
        playAgain();
        return;
    case Kind::free:
        editSettings(&GeneratorSettings::mode, GeneratorMode::free);
        return;
    case Kind::challenge:
        editSettings(&GeneratorSettings::mode, GeneratorMode::challenge);
        return;
    case Kind::rattle:
        startRattleTest();
        return;
    case Kind::setup:
        openSetup(std::nullopt);
        return;
    case Kind::bike:
        openSetup(SetupItem::bike);
        return;
    case Kind::bridge:
        openSetup(SetupItem::bridge);
        return;
    case Kind::lamps:
        openSetup(SetupItem::lamps);
        return;
    case Kind::watts:
        if (std::isfinite(command.watts))
            setDemoWatts(std::max(0.0, command.watts));
        return;
    }
}

// --- setup focus and lamp selection

void AppModel::openSetup(std::optional<SetupItem> item)
{
    if (m_phase != SessionPhase::idle)
        return;
    if (!item) {
        item = SetupItem::bike;
        for (const SetupItem candidate : allSetupItems) {
            if (!isReady(candidate)) {
                item = candidate;
                break;
            }
        }
    }
    setSetupFocus(*item);
    setScreen(Screen::setup);
}

void AppModel::advanceSetup()
{
    for (const SetupItem candidate : allSetupItems) {
        if (!isReady(candidate)) {
            setSetupFocus(candidate);
            return;
        }
    }
}

void AppModel::restoreSelection()
{
    setAreaID(m_preferences.string(QStringLiteral("areaID")).value_or(QString()));
    const QStringList saved = m_preferences.stringList(QStringLiteral("selectedLights")).value_or(QStringList());
    setSelectedLights(QSet<QString>(saved.begin(), saved.end()));
    reconcileSelection();
}

void AppModel::reconcileSelection()
{
    const HueInventory& lamps = inventory();
    const QList<HueResource> areas = lamps.areas();
    const bool kept =
        std::any_of(areas.begin(), areas.end(), [this](const HueResource& a) { return a.id == m_areaID; });
    if (!kept) {
        setAreaID(areas.isEmpty() ? QString() : areas.first().id);
        setSelectedLights(lamps.lightIDs(m_areaID));
    }
    setSelectedLights(m_selectedLights & lamps.lightIDs(m_areaID));
    saveSelection();
}

void AppModel::saveSelection()
{
    if (m_demo || !m_hueConnected)
        return;
    m_preferences.setString(QStringLiteral("areaID"), m_areaID);
    m_preferences.setStringList(QStringLiteral("selectedLights"), selectedLightList());
}

void AppModel::chooseArea(const QString& areaID)
{
    if (m_phase != SessionPhase::idle || areaID == m_areaID)
        return;
    // An id that names no area would leave the selection pointing at nothing.
    const QList<HueResource> areas = inventory().areas();
    if (std::none_of(areas.begin(), areas.end(), [&](const HueResource& a) { return a.id == areaID; }))
        return;
    setAreaID(areaID);
    setSelectedLights(inventory().lightIDs(areaID));
    saveSelection();
}

// --- Bridge

void AppModel::reconnectHue()
{
    if (m_demo || m_hueBusy || m_phase != SessionPhase::idle || m_quitting || !m_hueServices.loadSaved)
        return;
    setHueMessage(std::nullopt);
    std::optional<QString> expected;
    if (m_recovery)
        expected = m_recovery->bridgeID;
    m_hueReconnector->start(
        [this, expected](CancelToken cancel) { return m_hueServices.loadSaved(expected, std::move(cancel)); },
        [this](HueReconnector::Outcome outcome) {
            if (!outcome) {
                setHueMessage(QStringLiteral("Saved Bridge unavailable: ") + outcome.error().description() +
                              QStringLiteral(" Select your Bridge to reconnect, or try the demo."));
                return;
            }
            if (!outcome.value())
                return;
            HueReconnector::Connection& connection = *outcome.value();
            m_preferences.setString(QStringLiteral("bridgeHost"), connection.credentials.host);
            m_hue = connection.client;
            setBridgeHost(connection.credentials.host);
            setPairingHost(connection.credentials.host);
            setRealInventory(connection.inventory);
            setHueConnected(true);
            setHueMessage(std::nullopt);
            restoreSelection();
        });
}

void AppModel::cancelHueReconnect()
{
    m_hueReconnector->cancel();
}

// --- pairing

namespace {

const QString switchingBridgesText =
    QStringLiteral("Restore the saved lights on the original Bridge before switching Bridges.");

AppError pairingCancelled()
{
    return AppError::platform(QStringLiteral("The pairing was cancelled."), QNetworkReply::OperationCanceledError);
}

// Failures that mean the Bridge cannot be reached yet, so that asking again soon may succeed.
bool retryableWhilePairing(const AppError& error)
{
    if (error.kind() != AppError::Kind::platform)
        return false;
    switch (error.code()) {
    case QNetworkReply::UnknownNetworkError:          // no route to the network
    case QNetworkReply::TemporaryNetworkFailureError: // network access is not possible right now
    case QNetworkReply::NetworkSessionFailedError:    // the network went away
    case QNetworkReply::RemoteHostClosedError:        // the connection was lost
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
        return true;
    default:
        return false;
    }
}

bool meansNotOnTheNetwork(const AppError& error)
{
    return error.code() == QNetworkReply::UnknownNetworkError ||
           error.code() == QNetworkReply::TemporaryNetworkFailureError;
}

bool isBridgeID(const QString& text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{16}")));
    return pattern.match(text).hasMatch();
}

bool sameBridge(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

void AppModel::pair(const QString& host, const QString& name, const QString& expectedID)
{
    pair(host, name.isEmpty() ? std::nullopt : std::optional(name),
         expectedID.isEmpty() ? std::nullopt : std::optional(expectedID));
}

void AppModel::pair(const QString& host, const std::optional<QString>& name, const std::optional<QString>& expectedID)
{
    if (m_hueBusy || m_phase != SessionPhase::idle || m_quitting)
        return;
    if (expectedID && m_recovery && !sameBridge(m_recovery->bridgeID, *expectedID)) {
        setHueMessage(switchingBridgesText);
        return;
    }
    setHueBusy(true);
    setHueMessage(std::nullopt);
    // The limit runs on the monotonic clock; the wall-clock deadline is only what the panel may show.
    m_pairingUntil = m_clock.now() + pairingSeconds;
    setPairing(
        PairingState{name.value_or(host), QDateTime::currentDateTimeUtc().addMSecs(qint64(pairingSeconds * 1000))});
    m_pairTask = CancelToken();
    runPairing(host, expectedID, m_pairTask);
}

void AppModel::cancelPairing()
{
    m_pairTask.cancel();
}

QCoro::Task<> AppModel::runPairing(QString host, std::optional<QString> expectedID, CancelToken token)
{
    const CancelToken lifetime = m_lifetime;
    // The client's requests end with the controller too.
    CancelToken::Subscription link = lifetime.subscribe([token] { token.cancel(); });
    const Result<void> outcome = co_await pairBridge(std::move(host), std::move(expectedID), token);
    link.reset();
    if (lifetime.isCancelled())
        co_return;
    if (!outcome && !token.isCancelled())
        setHueMessage(outcome.error().description());
    endPairing();
}

QCoro::Task<Result<void>> AppModel::pairBridge(QString host, std::optional<QString> expectedID, CancelToken token)
{
    const CancelToken lifetime = m_lifetime;
    std::optional<QString> trusted;
    if (m_recovery)
        trusted = m_recovery->bridgeID;
    else if (expectedID && isBridgeID(*expectedID))
        trusted = expectedID;

    Result<std::unique_ptr<HueAPI>> made =
        HueAPI::create(m_clock, host, std::nullopt, trusted, m_hueServices.client.port, m_hueServices.client.roots);
    if (!made)
        co_return made.error();
    const std::shared_ptr<HueAPI> client(std::move(made).value());

    std::optional<HueCredentials> credentials;
    while (!credentials) {
        Result<HueCredentials> paired = co_await client->pair(token);
        if (lifetime.isCancelled() || token.isCancelled())
            co_return pairingCancelled();
        if (paired) {
            credentials = std::move(paired).value();
            break;
        }
        const AppError failure = paired.error();
        // Only the moment a failure arrives counts: a reply after the limit is never retried.
        const bool inTime = m_clock.now() < m_pairingUntil;
        double pause = 0;
        if (failure.isLinkButtonNotPressed()) {
            if (!inTime)
                co_return AppError::message(QStringLiteral("No button press. Try again."));
            setHueMessage(std::nullopt);
            pause = linkButtonRetrySeconds;
        } else if (retryableWhilePairing(failure)) {
            if (!inTime)
                co_return failure;
            setHueMessage(meansNotOnTheNetwork(failure)
                              ? QStringLiteral("Check that this computer is on the same network as the Bridge.")
                              : QStringLiteral("Can't reach the Bridge yet…"));
            pause = unreachableRetrySeconds;
        } else {
            co_return failure;
        }
        const bool waited = co_await m_clock.wait(pause, token);
        if (lifetime.isCancelled() || !waited)
            co_return pairingCancelled();
    }

    setHueMessage(std::nullopt);
    if (m_recovery && !sameBridge(m_recovery->bridgeID, credentials->bridgeID))
        co_return AppError::message(switchingBridgesText);

    if (!m_hueServices.saveCredentials)
        co_return AppError::message(QStringLiteral("Couldn't save the Hue connection in keyring."));
    const Result<void> saved = co_await m_hueServices.saveCredentials(*credentials);
    if (lifetime.isCancelled())
        co_return pairingCancelled();
    if (!saved)
        co_return saved.error();

    m_preferences.setString(QStringLiteral("bridgeHost"), host);
    m_hue = client;
    setBridgeHost(host);
    setPairingHost(host);

    const Result<HueInventory> fetched = co_await client->inventory(token);
    if (lifetime.isCancelled())
        co_return pairingCancelled();
    if (!fetched) {
        // The lamps of the Bridge paired before must not show beside the new Bridge's client.
        setHueConnected(false);
        setRealInventory(HueInventory());
        co_return fetched.error();
    }
    setRealInventory(*fetched);
    setHueConnected(true);
    if (!m_demo) {
        restoreSelection();
        advanceSetup();
    }
    co_return Result<void>::success();
}

void AppModel::endPairing()
{
    setHueBusy(false);
    setPairing(std::nullopt);
}

void AppModel::setPairing(const std::optional<PairingState>& pairing)
{
    if (m_pairing == pairing)
        return;
    m_pairing = pairing;
    emit pairingChanged();
    updatePairingSecondsLeft();
}

void AppModel::updatePairingSecondsLeft()
{
    const double left = m_pairing ? std::max(m_pairingUntil - m_clock.now(), 0.0) : 0.0;
    const int shown = static_cast<int>(std::ceil(left));
    if (shown > 0) {
        // The figure next changes once `left` falls to the whole number below it.
        const double untilChange = std::max(left - (shown - 1), 1e-3);
        m_pairingCountdown = m_clock.startTimer(untilChange, false, [this] { updatePairingSecondsLeft(); });
    } else {
        m_pairingCountdown.reset();
    }
    if (shown == m_pairingSecondsLeft)
        return;
    m_pairingSecondsLeft = shown;
    emit pairingSecondsLeftChanged();
}

// --- refresh and forget

void AppModel::refreshHue()
{
    if (!m_hue || m_hueBusy || m_phase != SessionPhase::idle)
        return;
    setHueBusy(true);
    runRefresh(m_hue);
}

QCoro::Task<> AppModel::runRefresh(std::shared_ptr<HueAPI> client)
{
    const CancelToken lifetime = m_lifetime;
    const Result<HueInventory> fetched = co_await client->inventory(lifetime);
    if (lifetime.isCancelled())
        co_return;
    if (fetched) {
        setRealInventory(*fetched);
        setHueConnected(true);
        setHueMessage(std::nullopt);
        if (!m_demo)
            reconcileSelection();
    } else {
        setHueMessage(fetched.error().description());
        setHueConnected(false);
    }
    setHueBusy(false);
}

void AppModel::forgetHue()
{
    if (m_phase != SessionPhase::idle || m_recovery || m_hueBusy)
        return;
    setHueBusy(true);
    runForget();
}

QCoro::Task<> AppModel::runForget()
{
    const CancelToken lifetime = m_lifetime;
    const Result<void> removed =
        m_hueServices.removeCredentials
            ? co_await m_hueServices.removeCredentials()
            : Result<void>(AppError::message(QStringLiteral("Couldn't remove the Hue keyring item.")));
    if (lifetime.isCancelled())
        co_return;
    if (!removed) {
        setError(removed.error().description());
        setHueBusy(false);
        co_return;
    }
    m_preferences.remove(QStringLiteral("bridgeHost"));
    m_hue.reset();
    setHueConnected(false);
    setRealInventory(HueInventory());
    setBridgeHost(std::nullopt);
    if (!m_demo) {
        setAreaID(QString());
        setSelectedLights({});
    }
    setHueBusy(false);
}

// --- lamps

void AppModel::toggleLight(const QString& lightID)
{
    if (m_phase != SessionPhase::idle)
        return;
    const HueInventory& lamps = inventory();
    if (!lamps.lightIDs(m_areaID).contains(lightID))
        return;
    const std::optional<HueResource> chosen = area();
    QList<QSet<QString>> channels;
    if (chosen && chosen->channels) {
        for (const HueChannel& channel : *chosen->channels)
            channels.append(lamps.lightIDs(channel));
    }
    // Grows the group until no channel holds some of its lamps without all of them, so that every
    // channel ends up wholly selected or wholly not.
    QSet<QString> group{lightID};
    for (bool grew = true; grew;) {
        grew = false;
        for (const QSet<QString>& channel : std::as_const(channels)) {
            if (channel.intersects(group) && !group.contains(channel)) {
                group.unite(channel);
                grew = true;
            }
        }
    }
    QSet<QString> selection = m_selectedLights;
    if (selection.contains(lightID))
        selection.subtract(group);
    else
        selection.unite(group);
    setSelectedLights(selection);
    saveSelection();
}

void AppModel::createArea(const QString& roomID)
{
    // The demo's rooms are made up: no Bridge could create an area from them.
    if (m_demo || !m_hue || m_hueBusy || m_phase != SessionPhase::idle)
        return;
    const QList<HueResource> rooms = m_realInventory.rooms();
    const auto room = std::find_if(rooms.begin(), rooms.end(), [&](const HueResource& r) { return r.id == roomID; });
    if (room == rooms.end())
        return;
    QList<HueEntertainmentArea::Member> members = m_realInventory.entertainmentServices(*room);
    if (members.isEmpty())
        return;
    setHueBusy(true);
    setHueMessage(std::nullopt);
    runCreateArea(m_hue, QStringLiteral("Glowmill · ") + room->name(), std::move(members));
}

QCoro::Task<> AppModel::runCreateArea(std::shared_ptr<HueAPI> client, QString name,
                                      QList<HueEntertainmentArea::Member> members)
{
    const CancelToken lifetime = m_lifetime;
    const auto failed = [this](const AppError& error) {
        setHueMessage(QStringLiteral("Couldn't create the area: ") + error.description());
        setHueBusy(false);
    };
    const Result<QString> created = co_await client->createEntertainmentArea(name, std::move(members), lifetime);
    if (lifetime.isCancelled())
        co_return;
    if (!created) {
        failed(created.error());
        co_return;
    }
    const Result<HueInventory> fetched = co_await client->inventory(lifetime);
    if (lifetime.isCancelled())
        co_return;
    if (!fetched) {
        failed(fetched.error());
        co_return;
    }
    setRealInventory(*fetched);
    setAreaID(QString());
    chooseArea(*created);
    // A Bridge that does not list the new area yet: keep the selection on an area that exists.
    if (m_areaID.isEmpty())
        reconcileSelection();
    setHueBusy(false);
}

// --- setup focus

void AppModel::advanceWhenBikeReady()
{
    waitForBike();
}

QCoro::Task<> AppModel::waitForBike()
{
    const CancelToken lifetime = m_lifetime;
    for (int waits = 0;;) {
        co_await m_clock.wait(bikePollSeconds, lifetime);
        ++waits;
        if (lifetime.isCancelled())
            co_return;
        if (m_trainer->connectedName()) {
            if (m_screen == Screen::setup && m_setupFocus == SetupItem::bike)
                advanceSetup();
            co_return;
        }
        if (!m_trainer->connecting() || waits >= bikePollLimit)
            co_return;
    }
}
