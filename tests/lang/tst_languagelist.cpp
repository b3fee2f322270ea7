/*
 * Checks the list of language files: which entries of a folder LanguageListBinder shows, and when
 * it reports a choice. initTestCase fills one folder with fitting and unfitting names, and the
 * tests show it in lists of their own. A signal spy counts languageChosen, because filling the
 * list or giving it the focus must not emit it, while a click or an arrow key must.
 */
#include "lang/languagefile.h"
#include "lang/widgets/languagelist.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestLanguageList : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    static QStringList itemsOf(const QListWidget &list)
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text();
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QDir d(m_dir.path());
        // Only the first three may be listed: the ending counts in either case, but not inside a
        // longer name, and hidden files are left out.
        for (const char *name :
            { "b.lan", "A.lan", "c.LAN", "notes.txt", "x.lan.bak", ".hidden.lan" }) {
            QFile f(d.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The name fits, but it is a folder and must not be shown as a language.
        QVERIFY(d.mkdir(QStringLiteral("folder.lan")));
    }

    void showsTheLanguageFilesSortedWithNothingSelected()
    {
        QListWidget list;
        LanguageListBinder binder(&list);
        // Attached before the list is filled, so a signal sent during the filling would be
        // counted.
        QSignalSpy chosen(&binder, &LanguageListBinder::languageChosen);

        QVERIFY(binder.showFolder(m_dir.path()));
        QCOMPARE(itemsOf(list), QStringList({ "A.lan", "b.lan", "c.LAN" }));
        QVERIFY(list.selectedItems().isEmpty());
        QCOMPARE(list.currentRow(), -1);
        QCOMPARE(chosen.count(), 0);
    }

    void reportsTheOperatorsChoice()
    {
        QWidget window;
        auto *list = new QListWidget(&window);
        list->setObjectName(QLatin1String(LanguageListBinder::ListName));
        LanguageListBinder binder(list);
        QSignalSpy chosen(&binder, &LanguageListBinder::languageChosen);
        binder.showFolder(m_dir.path());
        window.show();
        // A widget gets the keyboard focus only in an active window, so the test waits for that
        // first.
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // Getting the focus moves no selection, so it chooses nothing.
        list->setFocus(Qt::TabFocusReason);
        // The focus may arrive a little later, so this check is repeated until it holds or times
        // out.
        QTRY_VERIFY(list->hasFocus());
        QCOMPARE(chosen.count(), 0);

        const QRect rect = list->visualItemRect(list->item(1));
        // The items are drawn on the viewport, and visualItemRect gives its coordinates, so the
        // click has to go there and not to the list itself.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("b.lan"));

        // Moves from row 1 to row 2; a choice by keyboard counts like one by mouse.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(chosen.count(), 2);
        QCOMPARE(chosen.at(1).at(0).toString(), QStringLiteral("c.LAN"));

        // Refilling the list is not a choice.
        binder.showFolder(m_dir.path());
        QCOMPARE(chosen.count(), 2);
        QVERIFY(list->selectedItems().isEmpty());
    }

    void missingFolderLeavesTheListEmpty()
    {
        QListWidget list;
        LanguageListBinder binder(&list);
        // Fills the list first, so that the count of 0 below shows that the old entries were
        // removed.
        QVERIFY(binder.showFolder(m_dir.path()));
        const QString missing = m_dir.filePath(QStringLiteral("Languages"));

        QVERIFY(!binder.showFolder(missing));
        QVERIFY(!binder.folderExists());
        // The folder is remembered although it does not exist.
        QCOMPARE(binder.folder(), missing);
        QCOMPARE(list.count(), 0);
        QCOMPARE(languagesFolderMissingLine(missing),
            QStringLiteral("Languages folder not found: ") + QDir::toNativeSeparators(missing));
    }
};

QTEST_MAIN(TestLanguageList)
#include "tst_languagelist.moc"
