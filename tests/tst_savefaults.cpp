// Saving when the disk, the folder or the file fights back, a crash in the
// middle of a save, and opening under a memory limit: the old file stays whole,
// the user's text stays in the window, the error is shown, and a later Save
// succeeds once the cause is gone.
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "platform/application.h"
#include "platform/command.h"
#include "platform/documentfile.h"
#include "platform/richedit.h"
#include "rtf/rtf.h"
#include "testutil.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t Nobody = 65534;

bool isRoot()
{
    return ::geteuid() == 0;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// As root, permissions do not bite: the saves run as an ordinary user, the
// faults are set up as root.
class AsOrdinaryUser {
public:
    AsOrdinaryUser() : m_root(isRoot())
    {
        if (m_root && (::setegid(Nobody) != 0 || ::seteuid(Nobody) != 0))
            qFatal("cannot drop to an ordinary user");
    }
    ~AsOrdinaryUser()
    {
        if (m_root && (::seteuid(0) != 0 || ::setegid(0) != 0))
            qFatal("cannot return to root");
    }

private:
    bool m_root;
};

// Files made by the test belong to the user the saves run as.
void giveAway(const QString &path)
{
    if (isRoot() && ::lchown(native(path).constData(), Nobody, Nobody) != 0)
        qFatal("chown failed");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", native(path).constData());
    f.close();
    giveAway(path);
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString textOf(const QByteArray &rtfBytes)
{
    QTextDocument doc;
    if (!rtf::read(rtfBytes, doc))
        return QStringLiteral("<unreadable>");
    return doc.toPlainText();
}

QByteArray rtfOf(const QString &text)
{
    QTextDocument doc;
    doc.setPlainText(text);
    return rtf::write(doc);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(native(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
}

// Runs `command` as the program's connections run a command (through the
// one wrapper, which shows the error it raises). Returns the text of the
// error box it showed (answered with OK), or an empty text.
QString runShowingError(const std::function<void()> &command)
{
    auto shown = std::make_shared<QString>();
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&watcher, shown] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            watcher.stop();
            *shown = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    watcher.start(10);
    platform::runCommand(command);
    return *shown;
}

// Several thousand paragraphs of Cyrillic and Latin text: hundreds of
// kilobytes of RTF, more than the small disk and the file size limit allow.
QString largeText()
{
    QStringList lines;
    for (int i = 0; i < 4000; ++i)
        lines << QStringLiteral("Строка %1: несохранённая работа, unsaved work").arg(i);
    return lines.join(QLatin1Char('\n'));
}

// 50 000 paragraphs of Cyrillic and Latin text, some 14 MB of RTF.
QString largeDocumentText()
{
    QStringList lines;
    for (int i = 0; i < 50000; ++i)
        lines << QStringLiteral("Абзац %1 большого документа, a paragraph of a large document").arg(i);
    return lines.join(QLatin1Char('\n'));
}

double rtfMegabytes()
{
    static const double mb = double(rtfOf(largeDocumentText()).size()) / (1 << 20);
    return mb;
}

// The child modes of this program (see main()) print what they saw, a line
// each, and exit 0.
QProcess *startChild(const QString &mode, const QStringList &args)
{
    auto *p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PELINOR_SAVEFAULTS_CHILD"), mode);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QCoreApplication::applicationFilePath(), args);
    return p;
}

bool waitForLine(QProcess *p, const QByteArray &line, int timeoutMs = 60000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (p->canReadLine()) {
            if (p->readLine().trimmed() == line)
                return true;
            continue;
        }
        if (p->state() == QProcess::NotRunning)
            return false;
        p->waitForReadyRead(100);
    }
    return false;
}

// The size of the one regular file in `folder` (other than `known`, and
// maybe already unlinked or never linked) that process `pid` holds open for
// writing, found through its descriptors; -1 where there is not exactly one.
qint64 bytesBeingWritten(pid_t pid, const QString &folder, const QStringList &known)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    qint64 found = -1;
    int count = 0;
    for (const QString &fd : QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        const QString entry = fds + QLatin1Char('/') + fd;
        const QString target = QFile::symLinkTarget(entry);
        struct stat st {};
        if (!target.startsWith(folder + QLatin1Char('/')) || known.contains(target) || ::stat(native(entry).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(pid).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QByteArray flags = info.readAll().split('\n').value(1).simplified().split(' ').value(1);
        if ((flags.toInt(nullptr, 8) & O_ACCMODE) == O_RDONLY)
            continue;
        found = st.st_size;
        ++count;
    }
    return count == 1 ? found : -1;
}

} // namespace

// Limits on the address space cannot be met under AddressSanitizer, whose
// shadow memory takes terabytes of it.
#if defined(__SANITIZE_ADDRESS__)
#define SKIP_UNDER_ADDRESS_SANITIZER() QSKIP("address-space limits do not work under AddressSanitizer")
#else
#define SKIP_UNDER_ADDRESS_SANITIZER() (void)0
#endif

class TestSaveFaults : public QObject, testutil::AppFixture {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> tmp;
    QString mounted;            // a tmpfs of the running test, unmounted after it
    QStringList immutable;      // files made immutable by the running test

    QString path(const QString &name) const { return tmp->filePath(name); }

    QString makeFolder(const QString &name)
    {
        const QString folder = path(name);
        if (!QDir().mkpath(folder))
            qFatal("mkdir failed");
        giveAway(folder);
        return folder;
    }

    // A small tmpfs on `folder`, owned by the ordinary user; false where this
    // machine does not let us mount one.
    bool mountSmallDisk(const QString &folder, const QString &size)
    {
        if (!isRoot())
            return false;
        const QString options = QStringLiteral("size=%1,mode=0755,uid=%2,gid=%2").arg(size).arg(Nobody);
        if (!run(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "pelinor-test", folder}))
            return false;
        mounted = folder;
        return true;
    }

    bool remount(const QString &options)
    {
        return run(QStringLiteral("mount"), {"-o", QStringLiteral("remount,") + options, mounted});
    }

    bool setImmutable(const QString &file, bool on)
    {
        if (!isRoot() || !run(QStringLiteral("chattr"), {on ? "+i" : "-i", file}))
            return false;
        if (on)
            immutable << file;
        else
            immutable.removeAll(file);
        return true;
    }

    TEditForm *formEditing(const QString &file, const QString &text)
    {
        TEditForm *form = newForm();
        form->DocFileName = file;
        form->Editor->setPlainText(text);
        form->Editor->setModified(true);
        return form;
    }

    QString save(TEditForm *form)
    {
        const AsOrdinaryUser user;
        return runShowingError([form] { form->Save1->trigger(); });
    }

    bool isOpen(TEditForm *form) const
    {
        for (QMdiSubWindow *w : windows())
            if (w->widget() == form)
                return w->isVisible();
        return false;
    }

private slots:
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("escaped its command")));
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        giveAway(tmp->path());
        startFrame();
    }

    void cleanup()
    {
        stopFrame();
        for (const QString &file : immutable)
            run(QStringLiteral("chattr"), {"-i", file});
        immutable.clear();
        if (!mounted.isEmpty())
            run(QStringLiteral("umount"), {"-l", mounted});
        mounted.clear();
        run(QStringLiteral("chmod"), {"-R", "u+rwx", tmp->path()});
        tmp.reset();
    }

    // Each fault fails the save with the error the user is shown; the old file
    // and the folder are as they were, the window stays open with the text and
    // its modified flag; once the cause is gone the same Save succeeds.
    void failedSaveLosesNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("cannotCreate");   // else "Failed to Save Stream"
        QTest::addColumn<int>("stopsAfter");      // the write fails after this many bytes; -1: it does not
        QTest::newRow("disk full") << "disk full" << false << -1;
        QTest::newRow("disk full, folder not writable") << "disk full, folder not writable" << false << -1;
        QTest::newRow("file size limit") << "file size limit" << false << -1;
        QTest::newRow("file size limit, folder not writable") << "file size limit, folder not writable" << false << -1;
        // Smaller than the file's write buffer: the cut shows only when the buffer is written.
        QTest::newRow("file size limit, small document") << "file size limit, small document" << false << -1;
        QTest::newRow("file read-only") << "file read-only" << true << -1;
        QTest::newRow("file read-only, folder not writable") << "file read-only, folder not writable" << true << -1;
        QTest::newRow("file immutable") << "file immutable" << true << -1;
        QTest::newRow("read-only file system") << "read-only file system" << true << -1;
        QTest::newRow("file replaced by a folder") << "file replaced by a folder" << true << -1;
        QTest::newRow("folder vanished") << "folder vanished" << true << -1;
        // A write that stops part-way once it has begun (in place: over the
        // old bytes, before or after their end), which the checks made
        // before writing cannot foresee.
        QTest::newRow("write stops at 100 bytes") << "write stops" << false << 100;
        QTest::newRow("write stops at 100 bytes, folder not writable") << "write stops, folder not writable" << false << 100;
        QTest::newRow("write stops at 20000 bytes, folder not writable") << "write stops, folder not writable" << false << 20000;
    }

    void failedSaveLosesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(bool, cannotCreate);
        QFETCH(int, stopsAfter);
        const QString folder = makeFolder(QStringLiteral("документы"));
        const bool smallDisk = fault.startsWith(QLatin1String("disk full")) || fault == QLatin1String("read-only file system");
        if (smallDisk && !mountSmallDisk(folder, QStringLiteral("64k")))
            SKIP_OR_FAIL_IN_CI("mounting a tmpfs needs root");
        const QString file = folder + QStringLiteral("/письмо.rtf");
        const QByteArray old = rtfOf(QStringLiteral("старый текст"));
        QVERIFY(old.size() < 4096);
        writeFile(file, old);
        const bool smallDocument = fault.endsWith(QLatin1String("small document"));
        const QString text = smallDocument ? largeText().left(1200) : largeText();
        QPointer<TEditForm> form = formEditing(file, text);
        if (smallDocument)
            QVERIFY(rtfOf(text).size() > 4096 && rtfOf(text).size() < 16 * 1024);
        else
            QVERIFY(rtfOf(text).size() > 64 * 1024);

        const bool lockedFolder = fault.endsWith(QLatin1String("folder not writable"));
        if (lockedFolder)
            QCOMPARE(::chmod(native(folder).constData(), 0555), 0);
        if (fault.startsWith(QLatin1String("file read-only")))
            QCOMPARE(::chmod(native(file).constData(), 0444), 0);
        if (fault == QLatin1String("file immutable") && !setImmutable(file, true))
            SKIP_OR_FAIL_IN_CI("chattr +i needs root and a file system that has it");
        if (fault == QLatin1String("read-only file system"))
            QVERIFY(remount(QStringLiteral("ro")));
        if (fault == QLatin1String("file replaced by a folder")) {
            QVERIFY(QFile::remove(file));
            QVERIFY(QDir().mkdir(file));
        }
        if (fault == QLatin1String("folder vanished"))
            QVERIFY(QDir(folder).removeRecursively());
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        // The limit is on only while saving: the test's own output must not meet it.
        const bool sizeLimit = fault.startsWith(QLatin1String("file size limit"));
        rlimit saved {};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        if (sizeLimit) {
            rlimit small = saved;
            small.rlim_cur = 4096;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        // What the file holds where the write stops: in place, the new bytes
        // so far over the old ones; else the old file, untouched.
        QByteArray whenStopped;
        if (stopsAfter >= 0)
            platform::interruptNextSave({stopsAfter, [&] {
                whenStopped = testutil::readAll(file);
                return false;
            }});
        const QString shown = save(form);
        if (sizeLimit)
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);
        if (stopsAfter >= 0)
            QCOMPARE(whenStopped.size(), lockedFolder ? qMax(stopsAfter, int(old.size())) : int(old.size()));

        QCOMPARE(shown, cannotCreate ? QStringLiteral("Cannot create file %1.").arg(file)
                                     : QStringLiteral("Failed to Save Stream."));
        QVERIFY(!form.isNull());
        QVERIFY(isOpen(form));
        QCOMPARE(form->Editor->toPlainText(), text);
        QVERIFY(form->Editor->isModified());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        if (fault == QLatin1String("file replaced by a folder"))
            QVERIFY(QFileInfo(file).isDir());
        else if (fault == QLatin1String("folder vanished"))
            QVERIFY(!QFileInfo::exists(folder));
        else
            QCOMPARE(testutil::readAll(file), old);

        // The cause goes away.
        if (smallDisk)
            QVERIFY(remount(QStringLiteral("rw,size=16m")));
        if (fault.startsWith(QLatin1String("file read-only")))
            QCOMPARE(::chmod(native(file).constData(), 0644), 0);
        if (fault == QLatin1String("file immutable"))
            QVERIFY(setImmutable(file, false));
        if (fault == QLatin1String("file replaced by a folder"))
            QVERIFY(QDir().rmdir(file));
        if (fault == QLatin1String("folder vanished"))
            makeFolder(QStringLiteral("документы"));

        QCOMPARE(save(form), QString());
        QVERIFY(!form->Editor->isModified());
        QCOMPARE(textOf(testutil::readAll(file)), text);
        if (stopsAfter >= 0) {   // in place the old bytes had been overwritten, and were put back
            const QByteArray fresh = testutil::readAll(file);
            QCOMPARE(whenStopped.left(stopsAfter), lockedFolder ? fresh.left(stopsAfter) : old.left(stopsAfter));
        }
        const QStringList after = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QCOMPARE(after, QStringList{QStringLiteral("письмо.rtf")});
        if (lockedFolder)
            QCOMPARE(modeOf(folder), mode_t(0555));
    }

    // A symbolic link stays a link and its target gets the new content.
    void symbolicLinkStaysALink()
    {
        const QString folder = makeFolder(QStringLiteral("real"));
        const QString target = folder + QStringLiteral("/doc.rtf");
        writeFile(target, rtfOf(QStringLiteral("old")));
        const QString link = path(QStringLiteral("link.rtf"));
        QCOMPARE(::symlink("real/doc.rtf", native(link).constData()), 0);
        giveAway(link);
        TEditForm *form = formEditing(link, QStringLiteral("новое"));
        QCOMPARE(save(form), QString());
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFile::symLinkTarget(link), target);
        QCOMPARE(textOf(testutil::readAll(target)), QStringLiteral("новое"));
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"doc.rtf"});
    }

    // The saved file has the old one's permissions; as root it also keeps
    // someone else's owner and group, and a read-only file of its own stays
    // read-only (to root every file is writable, so the mode must not be
    // taken from what root may do with it).
    void permissionsAndOwnerKept_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<bool>("rootsOwn");
        QTest::newRow("private") << 0600u << false << false;
        QTest::newRow("group may read") << 0640u << false << false;
        QTest::newRow("everyone may write") << 0666u << false << false;
        QTest::newRow("executable") << 0750u << false << false;
        QTest::newRow("another user's file, root saves") << 0664u << true << false;
        QTest::newRow("another user's read-only file, root saves") << 0444u << true << false;
        QTest::newRow("root's read-only file, root saves") << 0444u << false << true;
    }

    void permissionsAndOwnerKept()
    {
        QFETCH(uint, mode);
        QFETCH(bool, otherOwner);
        QFETCH(bool, rootsOwn);
        if ((otherOwner || rootsOwn) && !isRoot())
            SKIP_OR_FAIL_IN_CI("only root may save another user's file or a read-only one");
        const QString file = path(QStringLiteral("doc.rtf"));
        writeFile(file, rtfOf(QStringLiteral("old")));
        if (rootsOwn)
            QCOMPARE(::lchown(native(file).constData(), 0, 0), 0);
        QCOMPARE(::chmod(native(file).constData(), mode), 0);
        TEditForm *form = formEditing(file, QStringLiteral("new"));
        const bool asRoot = otherOwner || rootsOwn;
        const QString shown = asRoot ? runShowingError([form] { form->Save1->trigger(); }) : save(form);
        QCOMPARE(shown, QString());
        QCOMPARE(textOf(testutil::readAll(file)), QStringLiteral("new"));
        QCOMPARE(modeOf(file), mode_t(mode));
        struct stat st {};
        QCOMPARE(::stat(native(file).constData(), &st), 0);
        if (rootsOwn) {
            QCOMPARE(st.st_uid, uid_t(0));
            QCOMPARE(st.st_gid, gid_t(0));
        } else if (isRoot()) {
            QCOMPARE(st.st_uid, Nobody);
            QCOMPARE(st.st_gid, gid_t(Nobody));
        } else {
            QCOMPARE(st.st_uid, ::geteuid());
        }
    }

    // Saving replaces the file by a new one: a second hard link to the old
    // file keeps the previous content, as a backup would. Writing in place
    // instead would reach the other name, but a failure part-way would then
    // damage both.
    void hardLinkKeepsThePreviousContent()
    {
        const QString file = path(QStringLiteral("doc.rtf"));
        const QString other = path(QStringLiteral("other name.rtf"));
        const QByteArray old = rtfOf(QStringLiteral("old"));
        writeFile(file, old);
        QCOMPARE(::link(native(file).constData(), native(other).constData()), 0);
        TEditForm *form = formEditing(file, QStringLiteral("new"));
        QCOMPARE(save(form), QString());
        QCOMPARE(textOf(testutil::readAll(file)), QStringLiteral("new"));
        QCOMPARE(testutil::readAll(other), old);
    }

    // The file goes away while its window is open: Save makes it again.
    void fileDeletedWhileOpenIsSavedAgain()
    {
        const QString file = path(QStringLiteral("doc.rtf"));
        writeFile(file, rtfOf(QStringLiteral("old")));
        TEditForm *form = newForm();
        QCOMPARE(runShowingError([&] { form->OpenFile(file); }), QString());
        QCOMPARE(form->Editor->toPlainText(), QStringLiteral("old"));
        form->Editor->moveCursor(QTextCursor::End);
        form->Editor->insertPlainText(QStringLiteral(" и новое"));
        QVERIFY(QFile::remove(file));
        QCOMPARE(save(form), QString());
        QCOMPARE(textOf(testutil::readAll(file)), QStringLiteral("old и новое"));
        QVERIFY(!form->Editor->isModified());
    }

    // The editor is killed in the middle of writing a large document over an
    // old one: it is held at a point of the write (the bytes before it are in
    // the new file, which the test sees through the editor's descriptor) and
    // killed there. The old file is whole afterwards and nothing is left
    // beside it.
    void killedWhileWritingLeavesTheOldFile_data()
    {
        QTest::addColumn<double>("at");   // the share of the new content written
        QTest::newRow("first byte") << 0.0;
        QTest::newRow("a quarter") << 0.25;
        QTest::newRow("half") << 0.5;
        QTest::newRow("all but the last byte") << 1.0;
    }

    void killedWhileWritingLeavesTheOldFile()
    {
        QFETCH(double, at);
        QStringList lines;
        for (int i = 0; i < 60000; ++i)
            lines << QStringLiteral("Абзац %1 большого документа, a paragraph of a large document").arg(i);
        const QString source = path(QStringLiteral("source.rtf"));
        writeFile(source, rtfOf(lines.join(QLatin1Char('\n'))));
        const QString file = path(QStringLiteral("saved.rtf"));

        // One save to the end gives the size of the new content.
        QScopedPointer<QProcess> full(startChild(QStringLiteral("save"), {source, file}));
        QVERIFY(full->waitForFinished(60000));
        const qint64 size = testutil::readAll(file).size();
        QVERIFY(size > 1000000);
        const qint64 written = at >= 1.0 ? size - 1 : qMax<qint64>(1, qint64(size * at));

        const QByteArray old = rtfOf(QStringLiteral("старый текст"));
        writeFile(file, old);
        const QStringList before = QDir(tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QScopedPointer<QProcess> child(
            startChild(QStringLiteral("save"), {source, file, QString(), QString::number(written)}));
        QVERIFY(waitForLine(child.data(), "writing"));
        QCOMPARE(testutil::readAll(file), old);
        QCOMPARE(bytesBeingWritten(pid_t(child->processId()), tmp->path(), {source, file}), written);
        ::kill(pid_t(child->processId()), SIGKILL);
        QVERIFY(child->waitForFinished(30000));
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);
        QCOMPARE(testutil::readAll(file), old);
        QCOMPARE(QDir(tmp->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    // Opening a document under a memory limit: with less room than the
    // document takes it shows "Failed to Load Stream" and leaves the window
    // empty; with room to spare it opens whole. Either way the program goes
    // on: a new window is edited and saved. (Between the two, the outcome
    // depends on how much address space the threads of the moment hold, such
    // as the allocator's per-thread arenas of 64 MB each.)
    void openUnderAMemoryLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("headroomMb");   // address space left once the program is up
        QTest::addColumn<bool>("opens");
        for (const char *kind : {"rtf", "text"}) {
            QTest::addRow("%s, 16 MB left", kind) << kind << 16 << false;
            QTest::addRow("%s, 2 GB left", kind) << kind << 2048 << true;
        }
    }

    void openUnderAMemoryLimit()
    {
        SKIP_UNDER_ADDRESS_SANITIZER();
        QFETCH(QString, kind);
        QFETCH(int, headroomMb);
        QFETCH(bool, opens);
        // 2.5 MB of RTF that takes some 30 MB as a document, 2.5 MB of text;
        // one paragraph a line.
        const bool isRtf = kind == QLatin1String("rtf");
        const int count = 50000;
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << (isRtf ? QStringLiteral("{\\b Слово %1} \\i курсив\\i0  and some more words of text\\par")
                            : QStringLiteral("Строка %1 простого текста, a line of plain text"))
                             .arg(i);
        const QByteArray body = lines.join(QLatin1Char('\n')).toUtf8();
        const QString big = path(QStringLiteral("big"));
        writeFile(big, isRtf ? "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 " + body + "}"
                             : body);
        const QString small = path(QStringLiteral("small.rtf"));
        QScopedPointer<QProcess> child(startChild(QStringLiteral("open"), {big, small, QString::number(headroomMb)}));
        QVERIFY(child->waitForFinished(60000));
        const QStringList out = QString::fromUtf8(child->readAllStandardOutput()).split(QLatin1Char('\n'));
        const QString seen = out.join(QLatin1String(" | "));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
        QCOMPARE(out.size(), 4);   // shown, paragraphs, went on, and the last line's end
        const bool failed = !opens;
        if (failed) {
            QCOMPARE(out[0], QStringLiteral("shown: Failed to Load Stream."));
            QCOMPARE(out[1], QStringLiteral("paragraphs: 1"));   // an empty document
        } else {
            QVERIFY2(out[0] == QLatin1String("shown: ") && out[1].mid(12).toInt() >= count, qPrintable(seen));
        }
        QCOMPARE(out[2], QStringLiteral("went on"));
        QCOMPARE(textOf(testutil::readAll(small)), QStringLiteral("после ошибки"));
        qInfo("%d MB left: %s", headroomMb, failed ? "Failed to Load Stream" : "opened");
    }

    // Saving a large document with little memory left: with less room than
    // its RTF takes the save shows "Failed to Save Stream", the old file is
    // whole and the text stays; with room to spare it saves.
    void saveUnderAMemoryLimit_data()
    {
        QTest::addColumn<double>("headroom");   // address space left, in shares of the document's RTF
        QTest::addColumn<bool>("saves");
        QTest::newRow("a tenth of the RTF") << 0.1 << false;
        QTest::newRow("half the RTF") << 0.5 << false;
        QTest::newRow("as much as the RTF") << 1.0 << false;
        QTest::newRow("room to spare (2 GB)") << 2048.0 / rtfMegabytes() << true;
    }

    void saveUnderAMemoryLimit()
    {
        SKIP_UNDER_ADDRESS_SANITIZER();
        QFETCH(double, headroom);
        QFETCH(bool, saves);
        const QString text = largeDocumentText();
        const QString source = path(QStringLiteral("source.rtf"));
        writeFile(source, rtfOf(text));
        const QString file = path(QStringLiteral("saved.rtf"));
        const QByteArray old = rtfOf(QStringLiteral("старый текст"));
        writeFile(file, old);
        const double rtfMb = rtfMegabytes();
        QCOMPARE(double(testutil::readAll(source).size()) / (1 << 20), rtfMb);
        const int headroomMb = qMax(1, int(rtfMb * headroom));
        QScopedPointer<QProcess> child(startChild(QStringLiteral("save"), {source, file, QString::number(headroomMb)}));
        QVERIFY(child->waitForFinished(60000));
        const QStringList out = QString::fromUtf8(child->readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
        QCOMPARE(out.value(0), QStringLiteral("saving"));
        const bool failed = !saves;
        QCOMPARE(out.value(1), failed ? QStringLiteral("shown: Failed to Save Stream.") : QStringLiteral("saved"));
        if (failed) {
            QCOMPARE(testutil::readAll(file), old);
            QCOMPARE(out.value(2), QStringLiteral("modified, text kept"));
        } else {
            QCOMPARE(textOf(testutil::readAll(file)), text);
        }
        qInfo("%d MB left: %s", headroomMb, failed ? "Failed to Save Stream" : "saved");
    }
};

namespace {

QByteArray vmSizeKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0);
    return {};
}

void say(const QByteArray &line)
{
    std::fputs((line + '\n').constData(), stdout);
    std::fflush(stdout);
}

// save SOURCE TARGET [MB [AT]]: loads SOURCE into a document window, says
// "saving", saves it as TARGET (with MB megabytes of address space left, where
// given) and says "saved" or the error shown; after an error, whether the
// window still holds the text as modified. With AT, the write is held once AT
// bytes are written: it says "writing" and waits there to be killed.
int childSave(const QStringList &args)
{
    auto *frame = new TFrameForm;
    FrameForm = frame;
    frame->New1Click(nullptr);
    TEditForm *form = frame->newestEditForm();
    form->Editor->loadFromFile(args.value(0));
    const QString text = form->Editor->toPlainText();
    form->DocFileName = args.value(1);
    form->Editor->setModified(true);
    rlimit unlimited {};
    ::getrlimit(RLIMIT_AS, &unlimited);
    if (!args.value(3).isEmpty())
        platform::interruptNextSave({args.value(3).toLongLong(), [] {
            say("writing");
            QThread::sleep(60);
            return true;
        }});
    if (!args.value(2).isEmpty()) {
        const rlim_t limit = (vmSizeKb().toULongLong() + args.value(2).toULongLong() * 1024) * 1024;
        const rlimit as {limit, unlimited.rlim_max};
        if (::setrlimit(RLIMIT_AS, &as) != 0)
            return 2;
    }
    say("saving");
    const QString shown = runShowingError([form] { form->Save1->trigger(); });
    ::setrlimit(RLIMIT_AS, &unlimited);
    say(shown.isEmpty() ? QByteArray("saved") : "shown: " + shown.toUtf8());
    if (!shown.isEmpty() && form->Editor->isModified() && form->Editor->toPlainText() == text)
        say("modified, text kept");
    form->Editor->setModified(false);
    return 0;
}

// open BIG SMALL MB: with MB megabytes of address space left, opens BIG
// through the Open command and says the error shown and the paragraphs
// loaded; then types into a new window, saves it as SMALL and says "went on".
int childOpen(const QStringList &args)
{
    auto *frame = new TFrameForm;
    FrameForm = frame;
    frame->show();
    frame->New1Click(nullptr);
    TEditForm *form = frame->newestEditForm();
    QCoreApplication::processEvents();
    const rlim_t limit = (vmSizeKb().toULongLong() + args.value(2).toULongLong() * 1024) * 1024;
    const rlimit as {limit, limit};
    if (::setrlimit(RLIMIT_AS, &as) != 0)
        return 2;
    const QString shown = runShowingError([&] { form->OpenFile(args.value(0)); });
    say("shown: " + shown.toUtf8());
    QCoreApplication::processEvents();   // the window lays out and paints what it holds
    say("paragraphs: " + QByteArray::number(form->Editor->document()->blockCount()));
    frame->New1Click(nullptr);
    TEditForm *next = frame->newestEditForm();
    next->Editor->insertPlainText(QStringLiteral("после ошибки"));
    next->DocFileName = args.value(1);
    QCoreApplication::processEvents();
    if (runShowingError([next] { next->Save1->trigger(); }).isEmpty() && !next->Editor->isModified())
        say("went on");
    return 0;
}

// The child processes the tests start run instead of the suite.
std::optional<int> runChild(platform::Application &app)
{
    const QString child = qEnvironmentVariable("PELINOR_SAVEFAULTS_CHILD");
    if (child == QLatin1String("save"))
        return childSave(app.arguments().mid(1));
    if (child == QLatin1String("open"))
        return childOpen(app.arguments().mid(1));
    return std::nullopt;
}

} // namespace

PELINOR_APP_TEST_MAIN_WITH(TestSaveFaults, runChild)

#include "tst_savefaults.moc"
