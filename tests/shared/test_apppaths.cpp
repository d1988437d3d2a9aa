/*
 * Each slot builds a scratch application directory and a scratch configuration home, may mark the
 * application directory read-only, writes copies of typ.cfg, com.cfg and ports.cfg, then compares
 * the three paths AppPaths gives per name: configFilePath for writing, configFallbackPath for the
 * starting copy, and configReadPath for what is actually read. The application-directory and
 * defaults-directory overrides are process-wide, so a slot that sets one clears it with an empty
 * string before it ends. Paths are compared in native separators because AppPaths returns them
 * that way.
 */
#include "testenv.h"

#include "shared/apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

// Where typ.cfg, com.cfg and ports.cfg are read and written: beside the programs while their
// directory can be written, otherwise in the user's configuration folder, with the
// administrator's copy as the starting point; where the manual is.
class TestAppPaths : public QObject {
    Q_OBJECT

    static QString native(const QString& path) { return QDir::toNativeSeparators(path); }

private Q_SLOTS:
    void writableDirectoryKeepsTheFilesBesideThePrograms_data() {
        QTest::addColumn<bool>("appCopy");
        QTest::addColumn<bool>("userCopy");
        QTest::newRow("no copy anywhere") << false << false;
        QTest::newRow("only beside the programs") << true << false;
        QTest::newRow("a user copy is not looked at") << false << true;
        QTest::newRow("both") << true << true;
    }

    // Each name is written and checked inside its own iteration. Earlier names' files already
    // exist by then, which shows that the answer for one name does not depend on the others.
    void writableDirectoryKeepsTheFilesBesideThePrograms() {
        QFETCH(bool, appCopy);
        QFETCH(bool, userCopy);
        ScratchAppDir app(false);
        ScratchConfigHome home;
        for (const QString& name :
             {QStringLiteral("typ.cfg"), QStringLiteral("com.cfg"), QStringLiteral("ports.cfg")}) {
            if (appCopy)
                app.write(name, "app\r\n");
            if (userCopy)
                home.write(name, "user\r\n");
            // With a writable directory, all three paths resolve beside the programs and the
            // fallback is empty. In the "a user copy is not looked at" row, the read path stays
            // the application path even though only the user copy exists.
            QVERIFY(AppPaths::applicationDirWritable());
            QCOMPARE(AppPaths::configFilePath(name), AppPaths::appFilePath(name));
            QCOMPARE(AppPaths::configFallbackPath(name), QString());
            QCOMPARE(AppPaths::configReadPath(name), AppPaths::appFilePath(name));
        }
    }

    void readOnlyDirectoryReadsTheUserCopyFirst_data() {
        QTest::addColumn<bool>("appCopy");
        QTest::addColumn<bool>("userCopy");
        QTest::addColumn<QString>("readFrom"); // "user" or "app"
        QTest::newRow("no copy anywhere: read where it will be created")
            << false << false << "user";
        QTest::newRow("only the installed copy") << true << false << "app";
        QTest::newRow("only the user copy") << false << true << "user";
        QTest::newRow("the user copy wins") << true << true << "user";
    }

    void readOnlyDirectoryReadsTheUserCopyFirst() {
        QFETCH(bool, appCopy);
        QFETCH(bool, userCopy);
        QFETCH(QString, readFrom);
        ScratchAppDir app(false);
        ScratchConfigHome home;
        // The check on the next line makes sure the pretence took effect before any path is
        // compared.
        app.pretendReadOnly();
        QVERIFY(!AppPaths::applicationDirWritable());
        for (const QString& name :
             {QStringLiteral("typ.cfg"), QStringLiteral("com.cfg"), QStringLiteral("ports.cfg")}) {
            if (appCopy)
                app.write(name, "app\r\n");
            if (userCopy)
                home.write(name, "user\r\n");
            // The write path is the user's file in every row, and the fallback is the application
            // copy even where that file is absent. So with no copy anywhere, configReadPath names
            // the user's file, where it will later be created.
            QCOMPARE(AppPaths::configFilePath(name), native(home.file(name)));
            QCOMPARE(AppPaths::configFallbackPath(name), AppPaths::appFilePath(name));
            QCOMPARE(AppPaths::configReadPath(name), readFrom == QLatin1String("user")
                                                         ? native(home.file(name))
                                                         : AppPaths::appFilePath(name));
        }
        // Working out the paths creates nothing.
        QCOMPARE(QDir(home.configDir()).exists(), userCopy);
    }

    void allProgramsShareOneConfigurationFolder() {
        ScratchAppDir app(false);
        ScratchConfigHome home;
        app.pretendReadOnly();
        // The application name is process-wide, so it is saved here and put back once the loop
        // ends, leaving later slots unaffected.
        const QString before = QCoreApplication::applicationName();
        QStringList paths;
        for (const QString& name : {QStringLiteral("Korvel"), QStringLiteral("Baxwin"),
                                    QStringLiteral("korvel-cli"), QStringLiteral("baxwin-cli")}) {
            QCoreApplication::setApplicationName(name);
            paths << AppPaths::configFilePath(QStringLiteral("com.cfg"));
        }
        QCoreApplication::setApplicationName(before);
        QCOMPARE(paths.size(), 4);
        for (const QString& p : paths)
            QCOMPARE(p, native(home.path() + QStringLiteral("/korvel/com.cfg")));
    }

    void administratorDefaultsLiveApartFromThePrograms_data() {
        QTest::addColumn<bool>("adminCopy");
        QTest::addColumn<bool>("userCopy");
        QTest::addColumn<QString>("readFrom"); // "user" or "admin"
        QTest::newRow("no copy anywhere: read where it will be created")
            << false << false << "user";
        QTest::newRow("only the administrator's") << true << false << "admin";
        QTest::newRow("only the user's") << false << true << "user";
        QTest::newRow("the user's wins") << true << true << "user";
    }

    // The packaged copy reads an administrator's starting point from /etc/korvel, not from
    // beside the programs; a copy left beside the programs is not looked at then.
    void administratorDefaultsLiveApartFromThePrograms() {
        QFETCH(bool, adminCopy);
        QFETCH(bool, userCopy);
        QFETCH(QString, readFrom);
        ScratchAppDir app(false);
        ScratchConfigHome home;
        QTemporaryDir admin;
        // This points the administrator's defaults at a temporary directory, so the fallback comes
        // from there and not from the read-only application directory.
        AppPaths::setDefaultsDirOverride(admin.path());
        app.pretendReadOnly();
        for (const QString& name :
             {QStringLiteral("typ.cfg"), QStringLiteral("com.cfg"), QStringLiteral("ports.cfg")}) {
            // The copy beside the programs is written in every row, yet no row expects it: reads
            // come from the administrator's copy or the user's.
            app.write(name, "beside the programs\r\n");
            if (adminCopy) {
                QFile f(admin.filePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("admin\r\n");
            }
            if (userCopy)
                home.write(name, "user\r\n");
            QCOMPARE(AppPaths::configFilePath(name), native(home.file(name)));
            QCOMPARE(AppPaths::configFallbackPath(name), native(admin.filePath(name)));
            QCOMPARE(AppPaths::configReadPath(name), readFrom == QLatin1String("user")
                                                         ? native(home.file(name))
                                                         : native(admin.filePath(name)));
        }
        // Once the override is cleared, defaultsDir falls back to applicationDir, which is the
        // starting point used by the other slots.
        AppPaths::setDefaultsDirOverride(QString());
        QCOMPARE(AppPaths::defaultsDir(), AppPaths::applicationDir());
    }

    void manualIsFoundInEitherLayout_data() {
        QTest::addColumn<QString>("appDir");    // below the scratch root
        QTest::addColumn<QStringList>("files"); // manuals that exist, below the scratch root
        QTest::addColumn<QString>("found");     // below the scratch root
        QTest::newRow("a build: doc beside the programs")
            << "build/app" << QStringList{"build/app/doc/manual.html"}
            << "build/app/doc/manual.html";
        QTest::newRow("the package: /usr/share/doc/korvel beside /usr/lib/korvel")
            << "usr/lib/korvel" << QStringList{"usr/share/doc/korvel/manual.html"}
            << "usr/share/doc/korvel/manual.html";
        QTest::newRow("both: the copy beside the programs")
            << "usr/lib/korvel"
            << QStringList{"usr/lib/korvel/doc/manual.html", "usr/share/doc/korvel/manual.html"}
            << "usr/lib/korvel/doc/manual.html";
        // When no manual exists, manualPath still names the doc folder beside the programs rather
        // than returning an empty string.
        QTest::newRow("none: named where a build has it")
            << "usr/lib/korvel" << QStringList() << "usr/lib/korvel/doc/manual.html";
    }

    void manualIsFoundInEitherLayout() {
        QFETCH(QString, appDir);
        QFETCH(QStringList, files);
        QFETCH(QString, found);
        QTemporaryDir root;
        // The application directory is created even when it holds no manual, so the override names
        // a real directory.
        QVERIFY(QDir(root.path()).mkpath(appDir));
        for (const QString& f : files) {
            QVERIFY(QDir(root.path()).mkpath(QFileInfo(f).path()));
            QFile file(root.filePath(f));
            // Opening for writing creates an empty file. Only its existence matters to manualPath.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        AppPaths::setApplicationDirOverride(root.filePath(appDir));
        const QString path = AppPaths::manualPath();
        // The override is cleared before the comparison, so a failing compare does not leave it
        // set for later slots.
        AppPaths::setApplicationDirOverride(QString());
        QCOMPARE(path, native(root.filePath(found)));
    }

    void theRealCheckLooksAtTheDirectory() {
        ScratchAppDir app(false);
        ScratchConfigHome home;
        // Before permissions are touched, the scratch directory must really be writable; otherwise
        // the later negative result would prove nothing.
        QVERIFY(AppPaths::applicationDirWritable());
#ifdef Q_OS_WIN
        QSKIP("directory permissions are not tried on Windows");
#else
        // Permission bits do not stop root, so the directory would still test writable and the
        // check below would fail.
        if (geteuid() == 0)
            QSKIP("root writes into any directory; the package check runs this as another user");
        QFile dir(app.path());
        const QFile::Permissions old = dir.permissions();
        // Owner read and execute without write removes write access while keeping the directory
        // listable.
        QVERIFY(dir.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
        const bool writable = AppPaths::applicationDirWritable();
        const QString path = AppPaths::configFilePath(QStringLiteral("typ.cfg"));
        // Permissions are restored before the verdicts, so even a failing check leaves the scratch
        // directory removable.
        dir.setPermissions(old);
        QVERIFY(!writable);
        // A directory that really cannot be written sends typ.cfg to the user's configuration
        // folder, just as pretendReadOnly does.
        QCOMPARE(path, native(home.file(QStringLiteral("typ.cfg"))));
#endif
    }
};

QTEST_GUILESS_MAIN(TestAppPaths)
#include "test_apppaths.moc"
