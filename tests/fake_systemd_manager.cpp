// A stand-in for systemd's user manager on a private session bus, for the
// tests of background play. It owns org.freedesktop.systemd1, answers the
// Manager calls the editor makes about halodraft-player.service, keeps the
// unit's state, and writes one line per call to a log:
//
//   GetUnitFileState halodraft-player.service
//   EnableUnitFiles [halodraft-player.service] false true
//   Get /org/freedesktop/systemd1/unit/halodraft_2dplayer_2eservice org.freedesktop.systemd1.Unit ActiveState
//
//   fake_systemd_manager --log FILE [--unit-dir DIR] [--known] [--active STATE] [--file-state STATE]
//
// --unit-dir is the folder a user's own units go to: a unit file there is
// known to the manager, as it is to systemd. --known: systemd has the unit
// from elsewhere (an installed one). Signals (PropertiesChanged,
// UnitFilesChanged) go out only once a client called Subscribe, as with
// systemd. Tests change the state through org.halodraft.test.FakeManager:
// SetActiveState(s), SetFileState(s), SetKnown(b).
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.systemd1");
const QString kPath = QStringLiteral("/org/freedesktop/systemd1");
const QString kManager = QStringLiteral("org.freedesktop.systemd1.Manager");
const QString kUnitIface = QStringLiteral("org.freedesktop.systemd1.Unit");
const QString kProps = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kControl = QStringLiteral("org.halodraft.test.FakeManager");
const QString kUnitName = QStringLiteral("halodraft-player.service");
// The unit's fixed object path. GetUnit and LoadUnit hand it out, property reads answer only on
// it, and PropertiesChanged is sent from it.
const QString kUnitPath = QStringLiteral("/org/freedesktop/systemd1/unit/halodraft_2dplayer_2eservice");

// One entry of the change list that EnableUnitFiles and DisableUnitFiles return: three strings
// sent as one D-Bus structure.
struct UnitChange {
    QString type, file, destination;
};

}  // namespace

// Lets a UnitChange travel in a QVariant; main registers it and its list with QtDBus before any
// reply carries them.
Q_DECLARE_METATYPE(UnitChange)

QDBusArgument &operator<<(QDBusArgument &a, const UnitChange &c)
{
    // Packing the three strings as one structure makes a list of changes marshal as a(sss).
    a.beginStructure();
    a << c.type << c.file << c.destination;
    a.endStructure();
    return a;
}

const QDBusArgument &operator>>(const QDBusArgument &a, UnitChange &c)
{
    a.beginStructure();
    a >> c.type >> c.file >> c.destination;
    a.endStructure();
    return a;
}

namespace {

// Gives one argument its log form: booleans as true/false, string lists as [a,b] joined by commas
// without spaces. Anything else goes through QVariant::toString.
QString render(const QVariant &v)
{
    if (v.userType() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.userType() == QMetaType::QStringList)
        return QLatin1Char('[') + v.toStringList().join(QLatin1Char(',')) + QLatin1Char(']');
    if (v.userType() == qMetaTypeId<QDBusArgument>()) {
        // An array of strings comes as a raw argument when the type is not
        // known beforehand.
        const QDBusArgument arg = v.value<QDBusArgument>();
        QStringList items;
        // Reads the raw array item by item as strings; e.g. an array holding "x.service" and
        // "y.service" logs as [x.service,y.service].
        arg.beginArray();
        while (!arg.atEnd()) {
            QString s;
            arg >> s;
            items << s;
        }
        arg.endArray();
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return v.toString();
}

// Serves the manager path and every path under it through one handleMessage. Its public fields are
// the unit's entire state: main sets them from the command line, and manager and control calls
// change them.
class FakeManager : public QDBusVirtualObject {
public:
    QFile log;
    QString unit_dir;
    bool known = false;
    // The unit has an object only once loaded; GetUnit and every property read fail until then.
    bool loaded = false;
    bool subscribed = false;
    QString active = QStringLiteral("inactive");
    QString file_state = QStringLiteral("disabled");
    // Counts the jobs handed out, so each start, stop or restart replies with a new job path
    // (/job/1, /job/2, ...).
    int jobs = 0;

    bool has_unit() const
    {
        // Checked afresh on each call, so a test may create or delete the unit file in unit_dir
        // between calls. --known or SetKnown makes the unit present without any file.
        return known || (!unit_dir.isEmpty() && QFileInfo(unit_dir + QLatin1Char('/') + kUnitName).isFile());
    }

    void record(const QDBusMessage &m)
    {
        // A line holds the method, then the object path for property calls only, then each
        // rendered argument; e.g. Get logs the unit path, the interface and the property name.
        QStringList line{m.member()};
        if (m.interface() == kProps)
            line << m.path();
        for (const QVariant &v : m.arguments())
            line << render(v);
        log.write((line.join(QLatin1Char(' ')) + QLatin1Char('\n')).toUtf8());
        // Flushed before the reply goes out, so a test that reads the log after its call returns
        // finds the line.
        log.flush();
    }

    void set_active(const QString &state, const QDBusConnection &bus)
    {
        // The state changes even with no subscriber; only the signal depends on Subscribe.
        active = state;
        if (!subscribed)
            return;
        QDBusMessage s = QDBusMessage::createSignal(kUnitPath, kProps, QStringLiteral("PropertiesChanged"));
        // The signal carries the unit interface, the new ActiveState, a SubState of running for
        // active and dead for every other state, and an empty list of invalidated properties.
        s << kUnitIface
          << QVariantMap{{QStringLiteral("ActiveState"), state},
                         {QStringLiteral("SubState"), state == QLatin1String("active") ? QStringLiteral("running")
                                                                                         : QStringLiteral("dead")}}
          << QStringList();
        bus.send(s);
    }

    void files_changed(const QDBusConnection &bus)
    {
        if (subscribed)
            bus.send(QDBusMessage::createSignal(kPath, kManager, QStringLiteral("UnitFilesChanged")));
    }

    QString introspect(const QString &path) const override
    {
        Q_UNUSED(path);
        return QStringLiteral("<interface name=\"%1\"/>").arg(kManager);
    }

    bool handleMessage(const QDBusMessage &m, const QDBusConnection &bus) override
    {
        const QString name = m.member();
        const QVariantList args = m.arguments();
        // Every branch below sends exactly one reply or error through these helpers, and
        // handleMessage returns true in every case.
        auto reply = [&](const QVariantList &out) { bus.send(m.createReply(out)); };
        auto error = [&](const char *name, const QString &text) {
            bus.send(m.createErrorReply(QString::fromLatin1(name), text));
        };
        auto unknown_unit = [&] {
            error("org.freedesktop.systemd1.NoSuchUnit", QStringLiteral("Unit %1 not found.").arg(kUnitName));
        };
        auto no_file = [&] { error("org.freedesktop.DBus.Error.FileNotFound", QStringLiteral("No such file or directory")); };

        // Control calls are handled before record(), so they never reach the log.
        if (m.interface() == kControl) {
            if (name == QLatin1String("SetActiveState")) {
                // Setting a state also loads the unit, so GetUnit and property reads succeed
                // afterwards.
                loaded = true;
                set_active(args.value(0).toString(), bus);
            } else if (name == QLatin1String("SetFileState")) {
                file_state = args.value(0).toString();
                files_changed(bus);
            } else if (name == QLatin1String("SetKnown")) {
                // Changes only what has_unit reports; no signal goes out.
                known = args.value(0).toBool();
            } else {
                error("org.freedesktop.DBus.Error.UnknownMethod", name);
                return true;
            }
            reply({});
            return true;
        }

        // Every call past here is logged before it is answered, failed calls included.
        record(m);
        if (m.interface() == kProps) {
            // Properties answer only on the unit path and only once loaded; before that the path
            // is an unknown object.
            if (m.path() != kUnitPath || !loaded) {
                error("org.freedesktop.DBus.Error.UnknownObject", m.path());
                return true;
            }
            // LoadState and UnitFileState follow has_unit: with no unit, LoadState reads not-found
            // and UnitFileState is empty, whatever file_state holds.
            const QVariantMap props{{QStringLiteral("Id"), kUnitName},
                                    {QStringLiteral("ActiveState"), active},
                                    {QStringLiteral("LoadState"), has_unit() ? QStringLiteral("loaded")
                                                                             : QStringLiteral("not-found")},
                                    {QStringLiteral("UnitFileState"), has_unit() ? file_state : QString()}};
            if (name == QLatin1String("Get")) {
                // Only the four properties listed above exist; e.g. Get for SubState fails as an
                // unknown property, although PropertiesChanged carries it.
                if (args.value(0).toString() != kUnitIface || !props.contains(args.value(1).toString()))
                    error("org.freedesktop.DBus.Error.UnknownProperty", args.value(1).toString());
                else
                    reply({QVariant::fromValue(QDBusVariant(props.value(args.value(1).toString())))});
            } else if (name == QLatin1String("GetAll")) {
                // GetAll ignores its interface argument and returns the same four properties.
                reply({props});
            } else {
                error("org.freedesktop.DBus.Error.UnknownMethod", name);
            }
            return true;
        }
        // Manager methods answer only on the manager's own path; any other interface or subpath
        // gets UnknownMethod.
        if (m.interface() != kManager || m.path() != kPath) {
            error("org.freedesktop.DBus.Error.UnknownMethod", name);
            return true;
        }
        // The first argument is read both ways: as one unit name for the single-unit methods, and
        // as a list for EnableUnitFiles and DisableUnitFiles.
        const QString unit = args.value(0).toString();
        const QStringList units = args.value(0).toStringList();
        if (name == QLatin1String("Subscribe")) {
            subscribed = true;
            reply({});
        } else if (name == QLatin1String("Unsubscribe")) {
            subscribed = false;
            reply({});
        } else if (name == QLatin1String("Reload")) {
            reply({});
        } else if (name == QLatin1String("GetUnitFileState")) {
            // Another unit's name or a missing unit gives FileNotFound.
            if (unit != kUnitName || !has_unit())
                no_file();
            else
                reply({file_state});
        } else if (name == QLatin1String("GetUnit")) {
            // Only a loaded unit is found here. LoadUnit below loads the unit on request even
            // without a unit file; LoadState then reads not-found.
            if (unit != kUnitName || !loaded)
                unknown_unit();
            else
                reply({QVariant::fromValue(QDBusObjectPath(kUnitPath))});
        } else if (name == QLatin1String("LoadUnit")) {
            if (unit != kUnitName) {
                unknown_unit();
            } else {
                loaded = true;
                reply({QVariant::fromValue(QDBusObjectPath(kUnitPath))});
            }
        } else if (name == QLatin1String("EnableUnitFiles") || name == QLatin1String("DisableUnitFiles")) {
            // The list must hold exactly this one unit; e.g. an empty list or [unit,other.service]
            // fails with FileNotFound and leaves file_state unchanged.
            if (units != QStringList{kUnitName} || !has_unit()) {
                no_file();
                return true;
            }
            const bool enable = name == QLatin1String("EnableUnitFiles");
            file_state = enable ? QStringLiteral("enabled") : QStringLiteral("disabled");
            // One change each way: enabling reports a symlink under /fake/default.target.wants
            // pointing into /fake, disabling an unlink of that link with an empty destination.
            const QList<UnitChange> changes{{enable ? QStringLiteral("symlink") : QStringLiteral("unlink"),
                                             QStringLiteral("/fake/default.target.wants/") + kUnitName,
                                             enable ? QStringLiteral("/fake/") + kUnitName : QString()}};
            // Enabling replies with a leading true before the change list; disabling replies with
            // the list alone.
            if (enable)
                reply({true, QVariant::fromValue(changes)});
            else
                reply({QVariant::fromValue(changes)});
            // UnitFilesChanged follows the reply, and only when a client has subscribed.
            files_changed(bus);
        } else if (name == QLatin1String("RestartUnit") || name == QLatin1String("StartUnit") ||
                   name == QLatin1String("StopUnit")) {
            // StopUnit needs only the right name; starting or restarting also needs has_unit.
            if (unit != kUnitName || (!has_unit() && name != QLatin1String("StopUnit"))) {
                unknown_unit();
                return true;
            }
            // The reply goes out before the state change, so a subscriber receives the job path
            // first and the PropertiesChanged signal after it.
            reply({QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/systemd1/job/%1").arg(++jobs)))});
            loaded = true;
            // Stop makes the unit inactive, start and restart make it active at once, with no
            // state in between.
            set_active(name == QLatin1String("StopUnit") ? QStringLiteral("inactive") : QStringLiteral("active"), bus);
        } else {
            error("org.freedesktop.DBus.Error.UnknownMethod", name);
        }
        return true;
    }
};

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Both the structure and its list must be known to QtDBus before a reply can carry them.
    qDBusRegisterMetaType<UnitChange>();
    qDBusRegisterMetaType<QList<UnitChange>>();
    FakeManager fake;
    const QStringList args = app.arguments();
    // An option takes its value from the next argument when there is one. An option missing its
    // value, like a trailing --log, falls to the unknown-argument branch and exits with code 2.
    for (int i = 1; i < args.size(); ++i) {
        const QString a = args[i];
        if (a == QLatin1String("--log") && i + 1 < args.size())
            fake.log.setFileName(args[++i]);
        else if (a == QLatin1String("--unit-dir") && i + 1 < args.size())
            fake.unit_dir = args[++i];
        else if (a == QLatin1String("--known"))
            fake.known = true;
        else if (a == QLatin1String("--active") && i + 1 < args.size())
            fake.active = args[++i];
        else if (a == QLatin1String("--file-state") && i + 1 < args.size())
            fake.file_state = args[++i];
        else {
            std::fprintf(stderr, "fake_systemd_manager: unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    // Append mode keeps any lines already in the file when a log is reused.
    if (fake.log.fileName().isEmpty() || !fake.log.open(QIODevice::Append | QIODevice::WriteOnly)) {
        std::fprintf(stderr, "fake_systemd_manager: --log FILE is needed and must be writable\n");
        return 2;
    }
    // Starting in any state but inactive counts as loaded; e.g. --active failed makes the
    // properties readable at once.
    fake.loaded = fake.active != QLatin1String("inactive");
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Bus failures exit with 3, argument and log failures with 2, so the two can be told
        // apart.
        std::fprintf(stderr, "fake_systemd_manager: no session bus: %s\n", qPrintable(bus.lastError().message()));
        return 3;
    }
    // The object first: once the name shows, every call finds it.
    if (!bus.registerVirtualObject(kPath, &fake, QDBusConnection::SubPath) || !bus.registerService(kService)) {
        std::fprintf(stderr, "fake_systemd_manager: could not take %s\n", qPrintable(kService));
        return 3;
    }
    // Runs until terminated; FakeManager::stop in the test fixture terminates it and kills it
    // after 5 seconds.
    return app.exec();
}
