// `cmake --install` into a temporary prefix gives a copy that runs on its own:
// program, pictures, desktop entry, AppStream data, icons and udev rule land
// where a Linux desktop looks, the desktop validators accept them, and the
// installed editor finds its pictures under <prefix>/share/halodraft.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "app/resources.h"
#include "output/keyboard_usb.h"

namespace {

// The build tree whose install step is run; CMAKE_BINARY_DIR must be a string literal supplied by
// the build, and the rendered Images folder and window icons are read from here as well.
const QString kBuildDir = QStringLiteral(CMAKE_BINARY_DIR);
// Square icon sizes, checked both in the installed hicolor theme and in the window icon built from
// the build tree; both tests loop over this one list, so adding a size here demands it in both
// places.
const int kIconSizes[] = {16, 32, 48, 64, 128, 256};

// Runs a tool to its end; returns its exit code, or -1 when it could not run
// or did not finish in time. Its merged output goes to `output`.
int run(const QString &program, const QStringList &args, QByteArray *output, int timeout_ms = 120000)
{
    QProcess p;
    // Merged so that a failure message shows whatever the tool printed on either stream, in the
    // order it printed it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // waitForStarted fails when the program cannot be found or executed; a timeout leaves the
    // child still running, which is why it is killed before the QProcess goes out of scope.
    if (!p.waitForStarted() || !p.waitForFinished(timeout_ms)) {
        // Kill and then wait, so the QProcess is not destroyed while the child lives; the output
        // read next is only what the tool printed before it was stopped.
        p.kill();
        p.waitForFinished();
        *output = p.readAll() + "\n(" + p.errorString().toUtf8() + ")";
        return -1;
    }
    *output = p.readAll();
    // A crash counts as -1, like a failure to start, because exitCode carries no meaning after a
    // CrashExit.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The value of `key` in a "key=value" file, empty when absent.
QString desktop_value(const QString &path, const QString &key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The '=' must follow the key directly, so a localized line such as Name[de]= never matches
    // Name; the first matching line wins.
    const QString prefix = key + QLatin1Char('=');
    // Lines are split on '\n' and the value trimmed, so a stray '\r' or trailing space does not
    // break the comparison.
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    // Also reached for a key whose value is empty, so callers cannot tell an absent key from an
    // empty one.
    return {};
}

}  // namespace

// Installs once into a fresh temporary prefix in initTestCase, and every install slot then
// inspects that one copy; tmp_ owns the folder and removes it with the test object. The
// resource-base and icon slots at the end need no install.
class TstInstall : public QObject {
    Q_OBJECT
    QTemporaryDir tmp_;
    QString prefix_;  // canonical: the installed program reports its folder that way

    // A path under the prefix, e.g. installed("bin/halodraft") gives <prefix>/bin/halodraft; rel
    // is joined with one slash, so it must not start with one.
    QString installed(const QString &rel) const { return prefix_ + QLatin1Char('/') + rel; }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase stops the remaining slots, so no slot ever runs against a
        // missing install.
        QVERIFY2(tmp_.isValid(), qPrintable(tmp_.errorString()));
        // The prefix must exist before it is canonicalized, since canonicalFilePath returns an
        // empty string for a missing path; the emptiness check below catches that case.
        QVERIFY(QDir(tmp_.path()).mkpath(QStringLiteral("prefix")));
        // Canonical, so a temporary folder reached through a symlink still gives the same text the
        // installed editor prints about its own folder.
        prefix_ = QFileInfo(tmp_.filePath(QStringLiteral("prefix"))).canonicalFilePath();
        QVERIFY(!prefix_.isEmpty());
        QByteArray out;
        // Runs the same cmake that configured the build, so its install rules apply; its whole
        // output becomes the failure message when the exit code is not 0.
        const int rc = run(QStringLiteral(CMAKE_COMMAND),
                           {QStringLiteral("--install"), kBuildDir, QStringLiteral("--prefix"), prefix_}, &out);
        QVERIFY2(rc == 0, out.constData());
    }

    // One row per install destination, as paths relative to the prefix; the three pictures cover
    // the Images root, its list subfolder and its icon subfolder.
    void program_and_metadata_files_are_installed_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("program") << "bin/halodraft";
        QTest::newRow("desktop entry") << "share/applications/halodraft.desktop";
        QTest::newRow("metainfo") << "share/metainfo/io.github.halodraft.HaloDraft.metainfo.xml";
        QTest::newRow("scalable icon") << "share/icons/hicolor/scalable/apps/halodraft.svg";
        QTest::newRow("udev rule") << "lib/udev/rules.d/60-halodraft.rules";
        QTest::newRow("button picture") << "share/halodraft/Images/Button_add.png";
        QTest::newRow("device list picture") << "share/halodraft/Images/list/1.png";
        QTest::newRow("window icon") << "share/halodraft/Images/icon/48x48/halodraft.png";
    }
    void program_and_metadata_files_are_installed()
    {
        QFETCH(QString, path);
        const QFileInfo info(installed(path));
        // isFile is false both for a missing path and for a folder, and either case fails with the
        // full path shown.
        QVERIFY2(info.isFile(), qPrintable(info.filePath()));
        // A zero-length file would still pass isFile, so the size is checked too.
        QVERIFY(info.size() > 0);
        // Only rows under bin/ must be executable; data files get no permission check.
        if (path.startsWith(QLatin1String("bin/")))
            QVERIFY(info.isExecutable());
    }

    void every_rendered_picture_is_installed_and_nothing_else()
    {
        // Compares the rendered pictures in the build tree with the installed ones, then scans the
        // whole prefix for files that must not be installed.
        const QDir built(kBuildDir + QStringLiteral("/Images"));
        QStringList missing;
        int count = 0;
        // QDir::Hidden is needed so the .rendered marker is listed at all, which lets it be
        // skipped here and checked absent below.
        QDirIterator it(built.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // rel keeps subfolders, e.g. list/1.png, so the installed path mirrors the build
            // layout.
            const QString rel = built.relativeFilePath(it.next());
            if (rel == QLatin1String(".rendered"))
                continue;
            ++count;
            if (!QFileInfo::exists(installed(QStringLiteral("share/halodraft/Images/") + rel)))
                missing << rel;
        }
        // Guards against an empty or half-rendered Images folder, which would make the missing
        // list empty and the check pass with nothing compared.
        QVERIFY(count > 20);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        // The marker in the build tree must not be copied by the install.
        QVERIFY(!QFileInfo::exists(installed(QStringLiteral("share/halodraft/Images/.rendered"))));

        // Only the editor is a program of ours; tests and build tools stay behind.
        QCOMPARE(QDir(installed(QStringLiteral("bin"))).entryList(QDir::Files), QStringList{"halodraft"});
        // Walks every file anywhere under the prefix, so a test program, the render tool or a
        // shared library installed to any folder fails, naming the file.
        QDirIterator all(prefix_, QDir::Files, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString name = QFileInfo(all.next()).fileName();
            QVERIFY2(!name.startsWith(QLatin1String("tst_")) && name != QLatin1String("render_images")
                         && !name.endsWith(QLatin1String(".so")),
                     qPrintable(name));
        }
    }

    void icons_have_their_sizes()
    {
        for (int n : kIconSizes) {
            const QString path = installed(QStringLiteral("share/icons/hicolor/%1x%1/apps/halodraft.png").arg(n));
            // A null QImage means the file is missing or cannot be read as an image.
            const QImage img(path);
            QVERIFY2(!img.isNull(), qPrintable(path));
            QCOMPARE(img.size(), QSize(n, n));
            // A drawn mark, not an empty canvas: some pixels are opaque.
            bool opaque = false;
            // Stops at the first pixel with alpha 255; a fully transparent image fails, while an
            // image without an alpha channel reads as opaque everywhere and passes.
            for (int y = 0; y < img.height() && !opaque; ++y)
                for (int x = 0; x < img.width() && !opaque; ++x)
                    opaque = qAlpha(img.pixel(x, y)) == 255;
            QVERIFY2(opaque, qPrintable(path));
        }
    }

    // Ties the files together: the desktop entry's Exec and Icon must name the installed program
    // and icon, and the metainfo must point back at the desktop file and the binary.
    void desktop_entry_names_the_program_and_icon()
    {
        const QString desktop = installed(QStringLiteral("share/applications/halodraft.desktop"));
        QCOMPARE(desktop_value(desktop, QStringLiteral("Exec")), QStringLiteral("halodraft"));
        QCOMPARE(desktop_value(desktop, QStringLiteral("Icon")), QStringLiteral("halodraft"));
        QCOMPARE(desktop_value(desktop, QStringLiteral("Name")), QStringLiteral("HaloDraft"));
        QFile meta(installed(QStringLiteral("share/metainfo/io.github.halodraft.HaloDraft.metainfo.xml")));
        QVERIFY(meta.open(QIODevice::ReadOnly));
        const QByteArray xml = meta.readAll();
        // Plain substring checks, so these elements must appear with exactly this spacing and
        // quoting.
        QVERIFY(xml.contains("<id>io.github.halodraft.HaloDraft</id>"));
        QVERIFY(xml.contains("<launchable type=\"desktop-id\">halodraft.desktop</launchable>"));
        QVERIFY(xml.contains("<binary>halodraft</binary>"));
    }

    void desktop_entry_validates()
    {
        // findExecutable searches PATH; an empty result means the validator is not there.
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        // Skipped rather than failed, so the suite still runs on machines without the validator.
        if (tool.isEmpty())
            QSKIP("desktop-file-validate is not installed (Debian package desktop-file-utils)");
        QByteArray out;
        const int rc = run(tool, {installed(QStringLiteral("share/applications/halodraft.desktop"))}, &out);
        // A nonzero exit, or -1 from run, fails with the validator's own complaints as the
        // message.
        QVERIFY2(rc == 0, out.constData());
    }

    void metainfo_validates()
    {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
        if (tool.isEmpty())
            QSKIP("appstreamcli is not installed (Debian package appstream)");
        QByteArray out;
        // --no-net keeps validation offline, so links in the metadata are not fetched and the
        // outcome does not depend on the network.
        const int rc = run(tool,
                           {QStringLiteral("validate"), QStringLiteral("--no-net"),
                            installed(QStringLiteral("share/metainfo/io.github.halodraft.HaloDraft.metainfo.xml"))},
                           &out);
        QVERIFY2(rc == 0, out.constData());
    }

    void udev_rules_cover_every_box_and_the_keyboard_and_nothing_else()
    {
        QFile f(installed(QStringLiteral("lib/udev/rules.d/60-halodraft.rules")));
        QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
        QStringList rules;
        // Blank lines and # comments are dropped; every other line counts as a rule and must pass
        // all the checks below.
        for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1Char('#')))
                rules << line;
        // An empty rules file would let every per-rule check pass without testing anything.
        QVERIFY(!rules.isEmpty());

        // Captures the quoted text of ATTRS{idProduct}==; static, so the pattern is built once.
        static const QRegularExpression productRe(QStringLiteral("ATTRS\\{idProduct\\}==\"([^\"]+)\""));
        // udev matches a glob, with '|' between alternatives. The boxes are
        // opened through their HID nodes, the keyboard through its USB node.
        auto product_matches = [&](const char *subsystem, const QString &product) {
            // True when some rule of the given subsystem has a product glob matching the id; rules
            // of the other subsystem are passed over, so one id can be checked against each
            // subsystem separately.
            for (const QString &rule : rules) {
                const QRegularExpressionMatch m = productRe.match(rule);
                if (!m.hasMatch() || !rule.contains(QStringLiteral("SUBSYSTEM==\"%1\"").arg(QLatin1String(subsystem))))
                    continue;
                for (const QString &glob : m.captured(1).split(QLatin1Char('|'))) {
                    // Each alternative becomes an anchored expression, so a glob such as 226?
                    // matches 2265 but not 22650.
                    const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(glob));
                    if (re.match(product).hasMatch())
                        return true;
                }
            }
            return false;
        };
        for (const QString &rule : rules) {
            // Every rule must name one of the two subsystems, vendor 264a and the uaccess tag, and
            // carry a product match; a rule missing any of them fails with the rule printed.
            QVERIFY2(rule.contains(QLatin1String("SUBSYSTEM==\"hidraw\"")) || rule.contains(QLatin1String("SUBSYSTEM==\"usb\"")),
                     qPrintable(rule));
            QVERIFY2(rule.contains(QLatin1String("ATTRS{idVendor}==\"264a\"")), qPrintable(rule));
            QVERIFY2(rule.contains(QLatin1String("TAG+=\"uaccess\"")), qPrintable(rule));
            QVERIFY2(productRe.match(rule).hasMatch(), qPrintable(rule));
        }
        // All sixteen ids 2260 to 226f, written as lower-case hex with no prefix, must reach the
        // hidraw rules and none of the usb rules.
        for (int pid = 0x2260; pid <= 0x226f; ++pid) {
            const QString product = QString::number(pid, 16);
            QVERIFY2(product_matches("hidraw", product), qPrintable(product));
            QVERIFY2(!product_matches("usb", product), qPrintable(product));
        }
        // The neighbours just outside the range, and a non-hex digit, show the globs are no wider
        // than sixteen ids.
        QVERIFY(!product_matches("hidraw", QStringLiteral("225f")));
        QVERIFY(!product_matches("hidraw", QStringLiteral("2270")));
        QVERIFY(!product_matches("hidraw", QStringLiteral("226g")));
        // The keyboard is the other way round, usb only; its id comes from the constant the
        // program itself uses, so changing that constant without the rule fails here.
        QVERIFY(product_matches("usb", QString::number(hd::kKeyboardProductId, 16)));
        QVERIFY(!product_matches("hidraw", QString::number(hd::kKeyboardProductId, 16)));
    }

    void installed_editor_finds_its_pictures()
    {
        const QDir root(tmp_.path());
        // Fresh home, config, temp and runtime folders keep the editor away from the real user's
        // settings and files.
        for (const char *dir : {"home", "config", "tmp", "runtime"})
            QVERIFY(root.mkpath(QString::fromLatin1(dir)));
        // Owner-only permissions on the runtime folder, because Qt warns about an XDG_RUNTIME_DIR
        // that others can read.
        QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // offscreen lets the editor open its window with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
        // Its own lock folder: other tests run editors at the same time.
        env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        // Enables debug output of the halodraft.app category; the log is then searched for the
        // pictures line.
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("halodraft.app.debug=true"));

        QProcess editor;
        editor.setProcessEnvironment(env);
        editor.setProcessChannelMode(QProcess::MergedChannels);
        // Started away from the build tree, so nothing relative can lead back to it.
        editor.setWorkingDirectory(root.filePath(QStringLiteral("home")));
        // Started by its absolute path inside the prefix, so it is expected to report the share
        // folder of the prefix as its pictures base.
        editor.start(installed(QStringLiteral("bin/halodraft")), QStringList());
        QVERIFY2(editor.waitForStarted(), qPrintable(editor.errorString()));

        // The quotes match how qDebug prints a QString, e.g. pictures:
        // "<prefix>/share/halodraft/"; this is why prefix_ has to be canonical.
        const QByteArray expected = "pictures: \"" + prefix_.toUtf8() + "/share/halodraft/\"";
        QByteArray log;
        // An editor that ends early ends the wait too, with its log as the reason.
        QTRY_VERIFY_WITH_TIMEOUT((log += editor.readAll()).contains(expected)
                                     || editor.state() == QProcess::NotRunning,
                                 60000);
        // Picks up anything written since the last poll, so the failure message shows the whole
        // log.
        log += editor.readAll();
        QVERIFY2(log.contains(expected),
                 qPrintable(QStringLiteral("no %1 (editor %2) in:\n%3")
                                .arg(QString::fromUtf8(expected),
                                     editor.state() != QProcess::NotRunning ? QStringLiteral("still running")
                                     : editor.exitStatus() == QProcess::CrashExit
                                         ? QStringLiteral("crashed")
                                         : QStringLiteral("ended with code %1").arg(editor.exitCode()),
                                     QString::fromUtf8(log))));
        // The warning from find_resource_base must be absent even when the expected line appeared.
        QVERIFY2(!log.contains("pictures not found"), log.constData());
        // Still running means the editor got past startup with the installed pictures instead of
        // exiting.
        QCOMPARE(editor.state(), QProcess::Running);
        // Killed rather than asked to quit: only its startup is under test.
        editor.kill();
        QVERIFY(editor.waitForFinished(10000));
    }

    // The choice itself, on folders laid out by hand.
    void resource_base_prefers_pictures_beside_the_program()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir d(dir.path());
        QVERIFY(d.mkpath(QStringLiteral("bin/Images")));
        QVERIFY(d.mkpath(QStringLiteral("share/halodraft/Images")));
        // bin/Images exists, so the program folder wins even though share/halodraft/Images exists
        // too; the result carries a trailing slash, e.g. <dir>/bin/.
        QCOMPARE(hd::find_resource_base(d.filePath(QStringLiteral("bin"))), d.filePath(QStringLiteral("bin/")));
    }

    void resource_base_falls_back_to_the_share_folder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir d(dir.path());
        QVERIFY(d.mkpath(QStringLiteral("bin")));
        QVERIFY(d.mkpath(QStringLiteral("share/halodraft/Images")));
        // With only share/halodraft/Images, the base for <dir>/bin is <dir>/share/halodraft/, one
        // level up from bin.
        QCOMPARE(hd::find_resource_base(d.filePath(QStringLiteral("bin"))),
                 d.filePath(QStringLiteral("share/halodraft/")));
    }

    void resource_base_without_pictures_warns_and_keeps_the_program_folder()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir d(dir.path());
        QVERIFY(d.mkpath(QStringLiteral("bin")));
        QVERIFY(d.mkpath(QStringLiteral("share/halodraft")));  // the folder alone is not enough
        // ignoreMessage fails the slot unless this exact warning appears, so it checks both the
        // wording and the share path named in it.
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("HaloDraft: pictures not found beside the "
                                                                     "program or in %1")
                                                          .arg(d.filePath(QStringLiteral("share/halodraft/")))));
        // With no pictures anywhere, the program folder is returned all the same.
        QCOMPARE(hd::find_resource_base(d.filePath(QStringLiteral("bin"))), d.filePath(QStringLiteral("bin/")));
    }

    void window_icon_has_every_rendered_size()
    {
        // Built from the build tree with a trailing slash, the form find_resource_base returns.
        const QIcon icon = hd::app_icon(kBuildDir + QLatin1Char('/'));
        QVERIFY(!icon.isNull());
        const QList<QSize> sizes = icon.availableSizes();
        for (int n : kIconSizes)
            QVERIFY2(sizes.contains(QSize(n, n)), qPrintable(QString::number(n)));
        // A base with no pictures gives a null icon rather than one with no sizes.
        QVERIFY(hd::app_icon(tmp_.path() + QStringLiteral("/nowhere/")).isNull());
    }
};

// QTEST_MAIN starts a GUI application, which QIcon needs.
QTEST_MAIN(TstInstall)
#include "tst_install.moc"
