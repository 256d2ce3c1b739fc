#include <QApplication>
#include <QCommandLineParser>
#include <QScreen>
#include <cstdio>

#include "app/globals.h"
#include "app/logging.h"
#include "app/zavuzozorevidudo.h"
#include "output/hid_port.h"
#include "platform/single_instance.h"
#include "player/player.h"
#include "ui/mainwindow.h"

namespace {

struct Options {
    bool help = false;
    bool version = false;
    bool verbose = false;
    bool virtual_boxes = false;
    QString virtual_list;  // empty: the environment's, else boxes 0 and 1
    bool play = false;
    QString play_file;     // empty: the one named in application.ini
    QString error;
};

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help, version, virtual_boxes, verbose, play;
    Parser()
        : help(parser.addHelpOption()),
          version(parser.addVersionOption()),
          virtual_boxes(QStringLiteral("virtual"),
                        QStringLiteral("Use virtual controller boxes instead of hardware: boxes 0 and 1, or those "
                                       "listed as --virtual=0,3,5.")),
          verbose(QStringLiteral("verbose"), QStringLiteral("Print the editor's traces.")),
          play(QStringLiteral("play"),
               QStringLiteral("Play FILE.db in a loop to the boxes of the stored layout, without a window; "
                              "without FILE, the project named by [Player] project= in application.ini."))
    {
        parser.setApplicationDescription(
            QStringLiteral("Editor and player of lighting effects for controller boxes."));
        parser.addOption(virtual_boxes);
        parser.addOption(verbose);
        parser.addOption(play);
        parser.addPositionalArgument(QStringLiteral("FILE.db"), QStringLiteral("The project --play plays."),
                                     QStringLiteral("[FILE.db]"));
    }
};

// Read before any window exists, so --help and --version work without a
// display and touch neither the settings nor a running editor.
Options parse_options(int argc, char *argv[])
{
    QStringList args;
    Options o;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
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
    Parser p;
    if (!p.parser.parse(args))
        o.error = p.parser.errorText();
    o.help = p.parser.isSet(p.help);
    o.version = p.parser.isSet(p.version);
    o.verbose = p.parser.isSet(p.verbose);
    o.virtual_boxes = p.parser.isSet(p.virtual_boxes);
    o.play = p.parser.isSet(p.play);
    if (o.play) {
        // The player has no window: Qt's window options mean nothing to it,
        // so an unknown option is a mistake, as is a second file.
        const QStringList files = p.parser.positionalArguments();
        o.play_file = files.value(0);
        if (o.error.isEmpty() && files.size() > 1)
            o.error = QStringLiteral("--play plays one project; also given: %1").arg(files.mid(1).join(' '));
        return o;
    }
    // Qt's own options (-platform, -style ...) go to the application.
    if (!o.error.isEmpty() && o.error.contains(QLatin1String("Unknown option")))
        o.error.clear();
    return o;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("HaloDraft"));
    QCoreApplication::setApplicationVersion(QStringLiteral(HALODRAFT_VERSION));
    const Options options = parse_options(argc, argv);
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "halodraft: %s\n", qPrintable(options.error));
        std::fprintf(stderr, "Usage: halodraft [--virtual[=0,3]] [--verbose] [--play [FILE.db]]\n"
                             "Try 'halodraft --help' for more.\n");
        return 2;
    }
    if (options.version) {
        std::printf("HaloDraft %s\n", HALODRAFT_VERSION);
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
        play.project = options.play_file;
        play.virtual_boxes = options.virtual_boxes;
        play.virtual_list = options.virtual_list;
        return hd::run_player(play);
    }

    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);

    QRect avail;
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        hd::dpi_factor = screen->logicalDotsPerInch() / 96.0;
        avail = screen->availableGeometry();
    }
    qCDebug(lcApp) << "DPI:" << hd::dpi_factor << avail.width() << avail.height();

    hd::SingleInstance instance(QStringLiteral("halodraft"));
    if (!instance.acquire()) {
        // Another editor runs: bring it forward and leave without a window.
        instance.notify_running();
        return 0;
    }

    hd::init_hid_backend(options.virtual_boxes ? &options.virtual_list : nullptr);

    int status = 0;
    {
        hd::ZAVUZOzoreVidudo application(nullptr);
        QObject::connect(&instance, &hd::SingleInstance::activation_requested, application.window(),
                         &hd::MainWindow::raise_from_second_start);
        status = app.exec();
    }
    return status;
}
