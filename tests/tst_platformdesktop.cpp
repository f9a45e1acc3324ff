// Where the platform meets the desktop: the places of new document windows
// and their tiling, the file dialogs' filters and the save dialog's
// refusals, the font dialog's colour and sizes, and Qt's settings file.
#include "platform/desktop.h"
#include "platform/filedialogs.h"
#include "platform/fontdialog.h"
#include "platform/mdiwindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

QMdiSubWindow *addWindow(QMdiArea &area)
{
    QMdiSubWindow *w = area.addSubWindow(new QWidget);
    placeNewSubWindow(&area, w);
    w->show();
    return w;
}

QStringList shownFilters(QFileDialog &dialog)
{
    QStringList out;
    auto *list = dialog.findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
    for (int i = 0; list && i < list->count(); ++i)
        out << list->itemText(i);
    return out;
}

} // namespace

class TestPlatformDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void newWindowsStepDownAndWrap();
    void tileGivesFullWidthRows();
    void filterLabelsShownAsGiven();
    void saveDialogRefusals_data();
    void saveDialogRefusals();
    void saveDialogKeepsItsSize();
    void fontDialogColourOnlyWhenPicked();
    void fontDialogSizesWithoutLimits();
    void fontDialogKeepsAFaceNotInstalled();
    void noSettingsFile();

private:
    QTemporaryDir m_config;
};

void TestPlatformDesktop::initTestCase()
{
    QVERIFY(m_config.isValid());
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
    keepNoSettings();
}

void TestPlatformDesktop::newWindowsStepDownAndWrap()
{
    QMdiArea area;
    area.resize(640, 480);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const QRect space = area.viewport()->rect();
    QMdiSubWindow *first = addWindow(area);
    QCOMPARE(first->pos(), QPoint(0, 0));
    QCOMPARE(first->size(), space.size() * 3 / 4);
    QMdiSubWindow *second = addWindow(area);
    const int step = second->x();
    QVERIFY2(step > 10, qPrintable(QString::number(step)));
    QCOMPARE(second->pos(), QPoint(step, step));
    // Down the diagonal until the next would leave the area: that one goes
    // back to the top-left corner.
    QMdiSubWindow *last = second;
    for (;;) {
        QMdiSubWindow *next = addWindow(area);
        QVERIFY(space.contains(next->geometry()));
        if (next->pos() == QPoint(0, 0)) {
            QVERIFY(!space.contains(QRect(last->pos() + QPoint(step, step), next->size())));
            break;
        }
        QCOMPARE(next->pos(), last->pos() + QPoint(step, step));
        last = next;
        QVERIFY(area.subWindowList().size() < 50);
    }
}

void TestPlatformDesktop::tileGivesFullWidthRows()
{
    QMdiArea area;
    area.resize(600, 450);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QList<QMdiSubWindow *> windows;
    for (int i = 0; i < 4; ++i)
        windows << addWindow(area);
    windows[3]->showMinimized();
    windows[1]->showMaximized();
    QVERIFY(windows[1]->isMaximized() && windows[3]->isMinimized());
    tileHorizontally(&area);
    const QRect space = area.viewport()->rect();
    const QList<QMdiSubWindow *> rows{windows[0], windows[1], windows[2]};
    QVERIFY(!windows[1]->isMaximized());
    QCOMPARE(rows[0]->y(), 0);
    for (int i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i]->x(), 0);
        QCOMPARE(rows[i]->width(), space.width());
        if (i > 0)
            QCOMPARE(rows[i]->y(), rows[i - 1]->geometry().bottom() + 1);
    }
    // The minimised window's row along the bottom stays free.
    QCOMPARE(rows.last()->geometry().bottom() + 1, space.height() - windows[3]->height());
    QVERIFY(windows[3]->isMinimized());
}

void TestPlatformDesktop::filterLabelsShownAsGiven()
{
    std::unique_ptr<QFileDialog> open(createOpenDialog(nullptr, {
        {QStringLiteral("Богатый текстовый формат (*.rtf)"), QStringLiteral("*.rtf")},
        {QStringLiteral("Все файлы"), QStringLiteral("*")},
    }));
    QCOMPARE(shownFilters(*open), (QStringList{"Богатый текстовый формат (*.rtf)", "Все файлы"}));
    QTemporaryDir dir;
    QFile(dir.filePath(QStringLiteral("a.rtf"))).open(QIODevice::WriteOnly);
    QFile(dir.filePath(QStringLiteral("b.txt"))).open(QIODevice::WriteOnly);
    open->setDirectory(dir.path());
    // The patterns still filter: the first entry shows RTF files alone.
    QTRY_COMPARE(open->findChild<QAbstractItemView *>(QStringLiteral("listView"))->model()->rowCount(
                     open->findChild<QAbstractItemView *>(QStringLiteral("listView"))->rootIndex()),
                 1);
}

void TestPlatformDesktop::saveDialogRefusals_data()
{
    QTest::addColumn<QString>("name");        // in a folder of its own
    QTest::addColumn<int>("fileMode");        // 0: no file there
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<QString>("refusal");     // beginning of the message; empty: taken
    QTest::newRow("writable file") << "a.rtf" << 0644 << 0755 << "";
    QTest::newRow("new file") << "a.rtf" << 0 << 0755 << "";
    QTest::newRow("read-only file") << "a.rtf" << 0444 << 0755 << "a.rtf\nThis file is read-only.";
    QTest::newRow("writable file in a protected folder") << "a.rtf" << 0644 << 0555 << "";
    QTest::newRow("new file in a protected folder") << "a.rtf" << 0 << 0555 << "%1\nThis folder is write-protected.";
    QTest::newRow("missing folder") << "missing/a.rtf" << 0 << 0755 << "";
}

void TestPlatformDesktop::saveDialogRefusals()
{
    QFETCH(QString, name);
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkdir(folder));
    const QString path = folder + QLatin1Char('/') + name;
    if (fileMode) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(fileMode)), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(folder).constData(), mode_t(folderMode)), 0);
    const QString why = SaveDialog::refusal(path);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    if (refusal.isEmpty())
        QCOMPARE(why, QString());
    else
        QVERIFY2(why.startsWith(refusal.arg(folder)), qPrintable(why));
}

void TestPlatformDesktop::saveDialogKeepsItsSize()
{
    SaveDialog dialog(nullptr, {{QStringLiteral("Все файлы"), QStringLiteral("*")}});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.minimumSize(), dialog.size());
    QCOMPARE(dialog.maximumSize(), dialog.size());
    QVERIFY(!dialog.isSizeGripEnabled());
}

void TestPlatformDesktop::fontDialogColourOnlyWhenPicked()
{
    FontDialog dialog;
    dialog.setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    QComboBox *colours = dialog.colorList();
    QCOMPARE(colours->count(), 16);
    QCOMPARE(colours->itemText(0), QStringLiteral("Black"));
    QCOMPARE(colours->itemText(9), QStringLiteral("Red"));
    QCOMPARE(colours->itemText(15), QStringLiteral("White"));
    QCOMPARE(colours->currentText(), QStringLiteral("Black"));   // the window-text colour
    QVERIFY(!dialog.selectedColor().isValid());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    colours->setFocus();
    QTest::keyClick(colours, Qt::Key_Down);   // the user's choice: Maroon
    QCOMPARE(dialog.selectedColor(), QColor(128, 0, 0));
    QTest::keyClick(colours, Qt::Key_Up);     // back to Black, but picked
    QCOMPARE(dialog.selectedColor(), QColor(0, 0, 0));
    QCOMPARE(dialog.sample()->palette().color(QPalette::WindowText), QColor(0, 0, 0));

    dialog.setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 8));   // the next time it opens
    QVERIFY(!dialog.selectedColor().isValid());
}

void TestPlatformDesktop::fontDialogSizesWithoutLimits()
{
    FontDialog dialog;
    dialog.setCurrentFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    QCOMPARE(dialog.sizeField()->text(), QStringLiteral("8"));
    dialog.sizeField()->setText(QStringLiteral("1000"));
    QCOMPARE(dialog.selectedFont().pointSize(), 1000);
    QVERIFY(dialog.sample()->font().pointSize() < 1000);   // the sample is drawn smaller
    QVERIFY(dialog.sizeField()->hasAcceptableInput());
    dialog.sizeField()->setText(QStringLiteral("100000"));
    QVERIFY(dialog.sizeField()->hasAcceptableInput());
    dialog.strikeOutBox()->setChecked(true);
    dialog.underlineBox()->setChecked(true);
    const QFont f = dialog.selectedFont();
    QCOMPARE(f.pointSize(), 100000);
    QVERIFY(f.strikeOut() && f.underline());
    QVERIFY(dialog.scriptList()->count() > 0);
}

// The base font's face is not installed here: the lists show the face put
// in its place, and the face itself comes back until another is chosen.
void TestPlatformDesktop::fontDialogKeepsAFaceNotInstalled()
{
    FontDialog dialog;
    QFont base(QStringLiteral("MS Sans Serif"), 8);
    dialog.setCurrentFont(base);
    QVERIFY(dialog.familyList()->currentItem());
    QCOMPARE(dialog.selectedFont().family(), QStringLiteral("MS Sans Serif"));
    QVERIFY(!dialog.selectedFont().bold() && !dialog.selectedFont().italic());
    const QList<QListWidgetItem *> serif = dialog.familyList()->findItems(QStringLiteral("DejaVu Serif"), Qt::MatchExactly);
    QVERIFY(!serif.isEmpty());
    dialog.familyList()->setCurrentItem(serif.first());
    QCOMPARE(dialog.selectedFont().family(), QStringLiteral("DejaVu Serif"));
    const QList<QListWidgetItem *> bold = dialog.styleList()->findItems(QStringLiteral("Bold"), Qt::MatchExactly);
    QVERIFY(!bold.isEmpty());
    dialog.styleList()->setCurrentItem(bold.first());
    QVERIFY(dialog.selectedFont().bold());
    QCOMPARE(dialog.selectedFont().pointSize(), 8);
}

// Qt's file dialog writes its history when it goes; nothing may land in the
// user's configuration.
void TestPlatformDesktop::noSettingsFile()
{
    {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setDirectory(QDir::tempPath());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    settings.setValue(QStringLiteral("probe"), 1);
    settings.sync();
    QCOMPARE(settings.status(), QSettings::AccessError);
    QCOMPARE(QDir(m_config.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

QTEST_MAIN(TestPlatformDesktop)
#include "tst_platformdesktop.moc"
