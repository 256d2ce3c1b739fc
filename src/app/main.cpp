#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/globals.h"
#include "app/logging.h"
#include "app/application.h"
#include "effects/effect.h"
#include "output/hid_port.h"
#include "platform/single_instance.h"
#include "player/player.h"
#include "ui/main_window.h"

namespace {

struct Options {
    bool help = false;
    bool version = false;
    bool verbose = false;
    bool virtual_boxes = false;
    QString virtual_list;  // empty: the environment's, else boxes 0 and 1
    bool play = false;
    bool list_effects = false;
    QString live;          // --live EFFECT: the player runs it from the sound
    QString audio_file;    // --audio-file FILE: the sound live effects follow
    QString file;          // --play: the project to play (empty: application.ini's); else the one to open
    QString error;
    // Options the toolkit may take (-platform, -style ...): only once the
    // application object has taken its own can the rest be judged.
    bool toolkit_options = false;
};

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help, version, virtual_boxes, verbose, play, list_effects, live, audio_file;
    Parser()
        : help(parser.addHelpOption()),
          version(parser.addVersionOption()),
          virtual_boxes(QStringLiteral("virtual"),
                        QStringLiteral("Use virtual controller boxes instead of hardware: boxes 0 and 1, or those "
                                       "listed as --virtual=0,3,5.")),
          verbose(QStringLiteral("verbose"), QStringLiteral("Print the editor's traces.")),
          play(QStringLiteral("play"),
               QStringLiteral("Play FILE.db in a loop to the boxes of the stored layout, without a window; "
                              "without FILE, the project named by [Player] project= in application.ini.")),
          list_effects(QStringLiteral("list-effects"),
                       QStringLiteral("Print every effect of the library with its parameters (name, kind, range, "
                                      "default) as JSON, and stop.")),
          live(QStringLiteral("live"),
               QStringLiteral("Run the live effect EFFECT (an id or name, e.g. beat_pulse) from the sound on every "
                              "row of the stored layout, without a window, instead of a project."),
               QStringLiteral("EFFECT")),
          audio_file(QStringLiteral("audio-file"),
                     QStringLiteral("Live effects follow the sound of FILE (WAV, FLAC, Ogg), looped, instead of "
                                    "what the desktop plays."),
                     QStringLiteral("FILE"))
    {
        parser.setApplicationDescription(
            QStringLiteral("Editor and player of lighting effects for controller boxes."));
        // -platform is one option, not eight letters.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOption(virtual_boxes);
        parser.addOption(verbose);
        parser.addOption(play);
        parser.addOption(list_effects);
        parser.addOption(live);
        parser.addOption(audio_file);
        parser.addPositionalArgument(QStringLiteral("FILE.db"),
                                     QStringLiteral("The project to open in the editor, or the one --play plays."),
                                     QStringLiteral("[FILE.db]"));
    }
};

const char *kUsage = "Usage: halodraft [--virtual[=0,3]] [--verbose] [FILE.db]\n"
                     "       halodraft --play [FILE.db] [--virtual[=0,3]]\n"
                     "       halodraft --live EFFECT [--audio-file FILE] [--virtual[=0,3]]\n"
                     "       halodraft --list-effects\n"
                     "Try 'halodraft --help' for more.\n";

// Qt's own command-line options (QGuiApplication, QApplication and the X11
// platform). One of these defers the judgement of the arguments until the
// application object has removed what it understood.
bool toolkit_option(const QString &name)
{
    static const QStringList names = {
        "platform",  "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry", "qwindowicon",
        "qwindowtitle", "reverse",         "session",       "style",   "stylesheet",      "widgetcount",
        "display",   "geometry",           "title",         "name",    "visual",          "ncols",
        "cmap",      "im",                 "sync",          "nograb",  "dograb",          "testability",
        "qmljsdebugger"};
    return names.contains(name);
}

QStringList rewritten(const QStringList &arguments, Options &o)
{
    QStringList args;
    for (const QString &a : arguments) {
        // --virtual takes an optional list, which the parser cannot express.
        if (a.startsWith(QLatin1String("--virtual="))) {
            o.virtual_list = a.mid(10);
            args << QStringLiteral("--virtual");
        } else if (a.startsWith(QLatin1String("--play="))) {
            args << QStringLiteral("--play") << a.mid(7);
        } else {
            args << a;
        }
    }
    return args;
}

// Judges the arguments. Before the application object exists (`final` false)
// toolkit options are let through and noted; afterwards (`final` true) they
// are gone, and whatever is still unknown is a mistake.
Options parse_options(const QStringList &arguments, bool final)
{
    Options o;
    const QStringList args = rewritten(arguments, o);
    Parser p;
    const bool parsed = p.parser.parse(args);
    o.help = p.parser.isSet(p.help);
    o.version = p.parser.isSet(p.version);
    o.verbose = p.parser.isSet(p.verbose);
    o.virtual_boxes = p.parser.isSet(p.virtual_boxes);
    o.play = p.parser.isSet(p.play);
    o.list_effects = p.parser.isSet(p.list_effects);
    o.live = p.parser.value(p.live);
    o.audio_file = p.parser.value(p.audio_file);
    // A live effect runs in the player.
    if (!o.live.isEmpty())
        o.play = true;
    const QStringList files = p.parser.positionalArguments();
    o.file = files.value(0);
    if (!parsed) {
        o.error = p.parser.errorText();
        QStringList unknown = p.parser.unknownOptionNames();
        // The player has no window: Qt's window options mean nothing to it.
        if (!final && !o.play && !unknown.isEmpty()) {
            unknown.erase(std::remove_if(unknown.begin(), unknown.end(), toolkit_option), unknown.end());
            if (unknown.size() == 1)
                o.error = QStringLiteral("Unknown option '%1'.").arg(unknown.first());
            else if (!unknown.isEmpty())
                o.error = QStringLiteral("Unknown options: %1.").arg(unknown.join(QStringLiteral(", ")));
            if (unknown.isEmpty()) {
                // Judged again once Qt has taken its own; their values read
                // as files until then.
                o.error.clear();
                o.toolkit_options = true;
                o.file.clear();
                return o;
            }
        }
    }
    if (o.error.isEmpty() && !o.live.isEmpty() && !files.isEmpty())
        o.error = QStringLiteral("--live runs an effect from the sound, not a project; also given: %1")
                      .arg(files.join(' '));
    if (o.error.isEmpty() && files.size() > 1)
        o.error = o.play ? QStringLiteral("--play plays one project; also given: %1").arg(files.mid(1).join(' '))
                         : QStringLiteral("the editor opens one project; also given: %1").arg(files.mid(1).join(' '));
    return o;
}

int refuse(const Options &o)
{
    std::fprintf(stderr, "halodraft: %s\n%s", qPrintable(o.error), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("HaloDraft"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALODRAFT_VERSION));
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    Options options = parse_options(arguments, false);
    if (!options.error.isEmpty())
        return refuse(options);
    if (options.version) {
        std::printf("HaloDraft %s\n", HALODRAFT_VERSION);
        return 0;
    }
    if (options.list_effects) {
        std::fputs(hd::fx::effects_json().c_str(), stdout);
        return 0;
    }
    if (options.help) {
        // The help text names the program, which needs an application
        // object; a plain one needs no display.
        QCoreApplication core(argc, argv);
        std::printf("%s", qPrintable(Parser().parser.helpText()));
        return 0;
    }
    if (options.verbose)
        hd::enable_verbose_logging();

    if (options.play) {
        // The player creates no widget and needs no display.
        QCoreApplication core(argc, argv);
        hd::PlayerOptions play;
        play.project = options.file;
        play.virtual_boxes = options.virtual_boxes;
        play.virtual_list = options.virtual_list;
        play.live = options.live;
        play.audio_file = options.audio_file.isEmpty() ? QString() : QFileInfo(options.audio_file).absoluteFilePath();
        return hd::run_player(play);
    }

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // Every window is painted by the raster engine; without this the X11
    // platform loads the whole OpenGL stack at start (with Mesa some 50 MB
    // resident) for nothing. A value the user set is kept.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication app(argc, argv);
    if (options.toolkit_options) {
        // Qt has taken what it understood; what is left is judged now.
        options = parse_options(QCoreApplication::arguments(), true);
        if (!options.error.isEmpty())
            return refuse(options);
    }
    // Relative to where the editor was started, before anything changes folder.
    const QString open_file = options.file.isEmpty() ? QString() : QFileInfo(options.file).absoluteFilePath();

    QRect avail;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        hd::dpi_factor = screen->logicalDotsPerInch() / 96.0;
        avail = screen->availableGeometry();
    }
    qCDebug(lcApp) << "DPI:" << hd::dpi_factor << avail.width() << avail.height();

    hd::SingleInstance instance(QStringLiteral("halodraft"));
    if (!instance.acquire()) {
        // Another editor runs: bring it forward and leave without a window.
        const bool raised = instance.notify_running();
        std::fprintf(stderr, "halodraft: an editor is already running%s.\n",
                     raised ? "; it was brought to the front" : "");
        if (!open_file.isEmpty())
            std::fprintf(stderr, "halodraft: open %s there.\n", qPrintable(QDir::toNativeSeparators(open_file)));
        return 0;
    }

    hd::init_hid_backend(options.virtual_boxes ? &options.virtual_list : nullptr);

    int status = 0;
    {
        hd::Application application(nullptr);
        QObject::connect(&instance, &hd::SingleInstance::activation_requested, application.window(),
                         &hd::MainWindow::raise_from_second_start);
        // Opened as Open opens it, once the rows are built: a file that is
        // missing or no project is said in a message, as for Open.
        if (!open_file.isEmpty())
            application.window()->open_when_ready(open_file);
        if (!options.audio_file.isEmpty())
            application.window()->set_audio_file(QFileInfo(options.audio_file).absoluteFilePath());
        // Once the event loop turns, nothing at the start holds the window up.
        QTimer::singleShot(0, application.window(), [&application] {
            qCDebug(lcApp) << "window up:" << application.window()->isVisible();
        });
        status = app.exec();
    }
    return status;
}
