// Saving when the disk, the folder or the file fights back, a crash in the
// middle of a save, and opening under a memory limit: the old file stays whole,
// the user's text stays in the window, the error is shown, and a later Save
// succeeds once the cause is gone.
#include "MDIEdit.h"
#include "MDIFrame.h"
#include "platform/application.h"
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
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include <csignal>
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

// Runs `command` as an event handler does: through the application object,
// which shows what it throws. Returns the text of the error box it showed
// (answered with OK), or an empty text.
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
    struct Invoker : QObject {
        std::function<void()> fn;
        bool event(QEvent *) override
        {
            fn();
            return true;
        }
    } invoker;
    invoker.fn = command;
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&invoker, &event);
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

} // namespace

class TestSaveFaults : public QObject {
    Q_OBJECT

private:
    TFrameForm *frame = nullptr;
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
        frame->New1Click(nullptr);
        TEditForm *form = frame->newestEditForm();
        form->DocFileName = file;
        form->Editor->setPlainText(text);
        form->Editor->setModified(true);
        return form;
    }

    QString save(TEditForm *form)
    {
        const AsOrdinaryUser user;
        return runShowingError([form] { form->Save1Click(nullptr); });
    }

    bool isOpen(TEditForm *form) const
    {
        for (QMdiSubWindow *w : frame->ClientArea->subWindowList())
            if (w->widget() == form)
                return w->isVisible();
        return false;
    }

private slots:
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        giveAway(tmp->path());
        frame = new TFrameForm;
        FrameForm = frame;
        frame->show();
    }

    void cleanup()
    {
        for (QMdiSubWindow *w : frame->ClientArea->subWindowList())
            if (auto *form = qobject_cast<TEditForm *>(w->widget()))
                form->Editor->setModified(false);
        delete frame;
        FrameForm = frame = nullptr;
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
        QTest::newRow("disk full") << "disk full" << false;
        QTest::newRow("disk full, folder not writable") << "disk full, folder not writable" << false;
        QTest::newRow("file size limit") << "file size limit" << false;
        QTest::newRow("file size limit, folder not writable") << "file size limit, folder not writable" << false;
        // Smaller than the file's write buffer: the cut shows only when the buffer is written.
        QTest::newRow("file size limit, small document") << "file size limit, small document" << false;
        QTest::newRow("file read-only") << "file read-only" << true;
        QTest::newRow("file read-only, folder not writable") << "file read-only, folder not writable" << true;
        QTest::newRow("file immutable") << "file immutable" << true;
        QTest::newRow("read-only file system") << "read-only file system" << true;
        QTest::newRow("file replaced by a folder") << "file replaced by a folder" << true;
        QTest::newRow("folder vanished") << "folder vanished" << true;
    }

    void failedSaveLosesNothing()
    {
        QFETCH(QString, fault);
        QFETCH(bool, cannotCreate);
        const QString folder = makeFolder(QStringLiteral("документы"));
        const bool smallDisk = fault.startsWith(QLatin1String("disk full")) || fault == QLatin1String("read-only file system");
        if (smallDisk && !mountSmallDisk(folder, QStringLiteral("64k")))
            QSKIP("mounting a tmpfs needs root");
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
            QSKIP("chattr +i needs root and a file system that has it");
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
        const QString shown = save(form);
        if (sizeLimit)
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &saved), 0);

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
    // someone else's owner and group.
    void permissionsAndOwnerKept_data()
    {
        QTest::addColumn<uint>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::newRow("private") << 0600u << false;
        QTest::newRow("group may read") << 0640u << false;
        QTest::newRow("everyone may write") << 0666u << false;
        QTest::newRow("executable") << 0750u << false;
        QTest::newRow("another user's file, root saves") << 0664u << true;
    }

    void permissionsAndOwnerKept()
    {
        QFETCH(uint, mode);
        QFETCH(bool, otherOwner);
        if (otherOwner && !isRoot())
            QSKIP("only root may give a file to another user");
        const QString file = path(QStringLiteral("doc.rtf"));
        writeFile(file, rtfOf(QStringLiteral("old")));
        QCOMPARE(::chmod(native(file).constData(), mode), 0);
        TEditForm *form = formEditing(file, QStringLiteral("new"));
        const QString shown = otherOwner ? runShowingError([form] { form->Save1Click(nullptr); }) : save(form);
        QCOMPARE(shown, QString());
        QCOMPARE(textOf(testutil::readAll(file)), QStringLiteral("new"));
        QCOMPARE(modeOf(file), mode_t(mode));
        struct stat st {};
        QCOMPARE(::stat(native(file).constData(), &st), 0);
        if (isRoot()) {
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
        frame->New1Click(nullptr);
        TEditForm *form = frame->newestEditForm();
        QCOMPARE(runShowingError([&] { form->OpenFile(file); }), QString());
        QCOMPARE(form->Editor->toPlainText(), QStringLiteral("old"));
        form->Editor->moveCursor(QTextCursor::End);
        form->Editor->insertPlainText(QStringLiteral(" и новое"));
        QVERIFY(QFile::remove(file));
        QCOMPARE(save(form), QString());
        QCOMPARE(textOf(testutil::readAll(file)), QStringLiteral("old и новое"));
        QVERIFY(!form->Editor->isModified());
    }

    // The editor is killed at points spread over the saving of a large document
    // over an old one: the file is afterwards the old one or the complete new
    // one.
    void killedWhileSavingLeavesOldOrNew()
    {
        QStringList lines;
        for (int i = 0; i < 60000; ++i)
            lines << QStringLiteral("Абзац %1 большого документа, a paragraph of a large document").arg(i);
        const QString source = path(QStringLiteral("source.rtf"));
        writeFile(source, rtfOf(lines.join(QLatin1Char('\n'))));
        const QString file = path(QStringLiteral("saved.rtf"));

        // One save to the end gives the new content and how long saving takes.
        QScopedPointer<QProcess> full(startChild(QStringLiteral("save"), {source, file}));
        QVERIFY(waitForLine(full.data(), "saving"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(waitForLine(full.data(), "saved"));
        const qint64 saveMs = qMax<qint64>(clock.elapsed(), 1);
        QVERIFY(full->waitForFinished(30000));
        const QByteArray fresh = testutil::readAll(file);
        QVERIFY(fresh.size() > 1000000);

        const QByteArray old = rtfOf(QStringLiteral("старый текст"));
        int keptOld = 0, keptNew = 0, leftovers = 0;
        for (int round = 0; round < 20; ++round) {
            writeFile(file, old);
            QScopedPointer<QProcess> child(startChild(QStringLiteral("save"), {source, file}));
            QVERIFY(waitForLine(child.data(), "saving"));
            // Kill points spread evenly from 70 % of the save, where the
            // document is being turned into RTF, to past its end; the file
            // is written in its last part.
            QThread::msleep(saveMs * (70 + 40 * round / 19) / 100);
            ::kill(pid_t(child->processId()), SIGKILL);
            QVERIFY(child->waitForFinished(30000));
            const QByteArray now = testutil::readAll(file);
            QVERIFY2(now == old || now == fresh, qPrintable(QStringLiteral("round %1: %2 bytes").arg(round).arg(now.size())));
            (now == old ? keptOld : keptNew)++;
            for (const QString &name : QDir(tmp->path()).entryList({"saved.rtf?*"}, QDir::Files)) {
                ++leftovers;
                QFile::remove(path(name));
            }
        }
        qInfo("save of %lld bytes takes %lld ms; 20 kills: %d left the old file, %d the new, %d left a temporary file",
              qint64(fresh.size()), saveMs, keptOld, keptNew, leftovers);
    }

    // Opening a document under a memory limit either opens it whole or shows
    // "Failed to Load Stream" and leaves the window empty; either way the
    // program goes on: a new window is edited and saved.
    void openUnderAMemoryLimit_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("headroomMb");   // address space left once the program is up
        QTest::addColumn<QString>("outcome");  // "fails", "opens" or "either"
        for (const char *kind : {"rtf", "text"}) {
            QTest::addRow("%s, 16 MB left", kind) << kind << 16 << "fails";
            for (int mb : {40, 64, 96, 160})
                QTest::addRow("%s, %d MB left", kind, mb) << kind << mb << "either";
            QTest::addRow("%s, 2 GB left", kind) << kind << 2048 << "opens";
        }
    }

    void openUnderAMemoryLimit()
    {
        QFETCH(QString, kind);
        QFETCH(int, headroomMb);
        QFETCH(QString, outcome);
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
        const bool failed = out[0] == QLatin1String("shown: Failed to Load Stream.");
        if (failed)
            QCOMPARE(out[1], QStringLiteral("paragraphs: 1"));   // an empty document
        else
            QVERIFY2(out[0] == QLatin1String("shown: ") && out[1].mid(12).toInt() >= count, qPrintable(seen));
        QVERIFY2(outcome == QLatin1String("either") || failed == (outcome == QLatin1String("fails")), qPrintable(seen));
        QCOMPARE(out[2], QStringLiteral("went on"));
        QCOMPARE(textOf(testutil::readAll(small)), QStringLiteral("после ошибки"));
        qInfo("%d MB left: %s", headroomMb, failed ? "Failed to Load Stream" : "opened");
    }

    // Saving a large document with little memory left either saves it or
    // shows "Failed to Save Stream"; the old file is whole, the text stays.
    void saveUnderAMemoryLimit_data()
    {
        QTest::addColumn<int>("headroomMb");
        QTest::addColumn<bool>("mustFail");
        QTest::newRow("2 MB left") << 2 << true;
        QTest::newRow("8 MB left") << 8 << false;
        QTest::newRow("24 MB left") << 24 << false;
        QTest::newRow("64 MB left") << 64 << false;
    }

    void saveUnderAMemoryLimit()
    {
        QFETCH(int, headroomMb);
        QFETCH(bool, mustFail);
        QStringList lines;
        for (int i = 0; i < 50000; ++i)
            lines << QStringLiteral("Абзац %1 большого документа, a paragraph of a large document").arg(i);
        const QString text = lines.join(QLatin1Char('\n'));
        const QString source = path(QStringLiteral("source.rtf"));
        writeFile(source, rtfOf(text));
        const QString file = path(QStringLiteral("saved.rtf"));
        const QByteArray old = rtfOf(QStringLiteral("старый текст"));
        writeFile(file, old);
        QScopedPointer<QProcess> child(startChild(QStringLiteral("save"), {source, file, QString::number(headroomMb)}));
        QVERIFY(child->waitForFinished(60000));
        const QStringList out = QString::fromUtf8(child->readAllStandardOutput()).split(QLatin1Char('\n'));
        QCOMPARE(child->exitStatus(), QProcess::NormalExit);
        QCOMPARE(child->exitCode(), 0);
        QCOMPARE(out.value(0), QStringLiteral("saving"));
        const bool failed = out.value(1) == QLatin1String("shown: Failed to Save Stream.");
        QVERIFY2(failed || out.value(1) == QLatin1String("saved"), qPrintable(out.join(" | ")));
        QVERIFY(failed || !mustFail);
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

// save SOURCE TARGET [MB]: loads SOURCE into a document window, says
// "saving", saves it as TARGET (with MB megabytes of address space left, where
// given) and says "saved" or the error shown; after an error, whether the
// window still holds the text as modified.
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
    if (args.size() > 2) {
        const rlim_t limit = (vmSizeKb().toULongLong() + args.value(2).toULongLong() * 1024) * 1024;
        const rlimit as {limit, unlimited.rlim_max};
        if (::setrlimit(RLIMIT_AS, &as) != 0)
            return 2;
    }
    say("saving");
    const QString shown = runShowingError([form] { form->Save1Click(nullptr); });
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
    if (runShowingError([next] { next->Save1Click(nullptr); }).isEmpty() && !next->Editor->isModified())
        say("went on");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    platform::Application app(argc, argv);
    app.setTitle(QStringLiteral("Pelinor 6.0"));
    app.setQuitOnLastWindowClosed(false);
    const QString child = qEnvironmentVariable("PELINOR_SAVEFAULTS_CHILD");
    if (child == QLatin1String("save"))
        return childSave(app.arguments().mid(1));
    if (child == QLatin1String("open"))
        return childOpen(app.arguments().mid(1));
    TestSaveFaults test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_savefaults.moc"
