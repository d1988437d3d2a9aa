/*
 * Reads the built LANG0.DAT and LANG1.DAT through clsIniFile and checks them as data, with no
 * window involved. inventory() lists each section with the keys the programs read, built from
 * numbered ranges by range(), and everyKeyPresent looks every one of them up in both files.
 * commandTexts loads one language into a scratch application directory, builds the command table,
 * and checks each command's name, labels and units. The last three checks are table-driven: their
 * _data functions add one row per language and text, and the test reads that single value to check
 * its access key, its outer blanks or its %n placeholders.
 */
#include "korvel/model/commandtable.h"
#include "shared/inifile.h"

#include "testenv.h"

#include <QSet>
#include <QTest>

// Both language files carry every key that either program reads, and the command texts keep
// the separators that the program relies on out of their values.
class TestLanguageFiles : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyKeyPresent_data();
    void everyKeyPresent();
    void commandTexts_data();
    void commandTexts();
    void menusCarryAccessKeys_data();
    void menusCarryAccessKeys();
    void joinedTextsKeepTheirBlanks_data();
    void joinedTextsKeepTheirBlanks();
    void placeholdersPresent_data();
    void placeholdersPresent();
};

namespace {

// One section of a language file and the keys the programs read from it.
struct Keys {
    const char* section;
    QStringList keys;
};

// Zero-pads to width digits, so range("Cap", 1, 3) gives Cap001, Cap002, Cap003 and range("Mes",
// 101, 103) gives Mes101 to Mes103; from greater than to gives an empty list.
QStringList range(const char* prefix, int from, int to, int width = 3) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QLatin1String(prefix) + QStringLiteral("%1").arg(i, width, 10, QLatin1Char('0'));
    return out;
}

// Gaps between ranges are deliberate, e.g. MDIFormMain has Cap001 to Cap034 and Cap040 to Cap049
// but nothing from Cap035 to Cap039, so a key is added here only by widening or adding a range.
QList<Keys> inventory() {
    // Most dialog sections read their window title under this one shared key.
    const QString title = QStringLiteral("Title001");
    return {
        {"frmStart", range("Caption", 0, 5) + QStringList{QStringLiteral("Mes001")}},
        {"MDIFormMain", QStringList{title} + range("Cap", 1, 34) + range("Cap", 40, 49) +
                            range("Tip", 30, 34) + range("Tip", 40, 49)},
        {"FrmCmd", {title}},
        {"dlgData", QStringList{title} + range("Cap", 1, 3) + range("Mes", 1, 6)},
        {"FrmProg", range("Mes", 1, 6)},
        {"dlgComSetup", QStringList{title} + range("Cap", 1, 11) + range("Mes", 1, 7)},
        {"dlgDown", QStringList{title} + range("Cap", 1, 7) + range("Mes", 1, 6)},
        {"dlgBackup", range("Title", 1, 3) + range("Cap", 1, 3) + range("Mes", 1, 9) +
                          range("Mes", 10, 14) + range("Mes", 20, 27) + range("Mes", 30, 38) +
                          range("Mes", 40, 44) + range("Mes", 50, 57) +
                          QStringList{QStringLiteral("Mes059")}},
        {"Backup", range("Mes", 1, 10) + range("Mes", 12, 19) + range("Mes", 40, 51)},
        {"dlgUP", QStringList{title} + range("Cap", 1, 4)},
        {"dlgExe", QStringList{title} + range("Cap", 1, 4)},
        {"WaitLabel", range("Mes", 1, 2)},
        {"Tool", range("Mes", 0, 17) + range("Mes", 101, 103) + range("Mes", 105, 109) +
                     range("Mes", 111, 113) + range("Mes", 116, 117) +
                     QStringList{QStringLiteral("Mes203")} + range("Mes", 211, 213)},
        {"MsgBox", range("Mes", 0, 35) + range("Mes", 50, 58)},
        {"frmBaxwin", QStringList{title} + range("Cap", 1, 19) + range("Mes", 1, 9)},
        {"frmCorF", QStringList{title} + range("Cap", 1, 4)},
        {"frmWait", QStringList{title, QStringLiteral("Title002"), QStringLiteral("Title003")} +
                        range("Cap", 1, 4) + range("Mes", 1, 4)},
        {"frmFind", QStringList{title} + range("Cap", 1, 3) + range("Mes", 1, 1)},
        {"dlgFind", QStringList{title} + range("Cap", 1, 3) + range("Mes", 1, 1)},
        {"JumpCheck", range("Mes", 1, 4)},
        {"Print", range("Mes", 1, 4)},
        {"Help", range("Mes", 1, 5)},
    };
}

// Passed as the default to GetINIStr so that a key absent from the file comes back as this marker
// and can be told apart from a present value.
const char* const kMissing = "\x01missing";

} // namespace

void TestLanguageFiles::everyKeyPresent_data() {
    QTest::addColumn<int>("language");
    QTest::newRow("LANG0") << 0;
    QTest::newRow("LANG1") << 1;
}

// Runs once per language file; all failures are gathered before the single check, so one run
// reports every missing section/key pair rather than only the first.
void TestLanguageFiles::everyKeyPresent() {
    QFETCH(int, language);
    clsIniFile ini;
    ini.setINIFile(builtAppDir() + QStringLiteral("/LANG%1.DAT").arg(language));
    QStringList missing;
    for (const Keys& k : inventory()) {
        for (const QString& key : k.keys) {
            const QString v = ini.GetINIStr(QLatin1String(k.section), key, QLatin1String(kMissing));
            // An empty value counts as missing as well, since the programs would show a blank
            // text.
            if (v == QLatin1String(kMissing) || v.isEmpty())
                missing << QLatin1String(k.section) + QLatin1Char('/') + key;
        }
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
}

void TestLanguageFiles::commandTexts_data() {
    everyKeyPresent_data();
}

void TestLanguageFiles::commandTexts() {
    // Unlike the other checks this one goes through the program's own loading: the language is
    // selected in a scratch directory and buildCommandTable reads it from there.
    QFETCH(int, language);
    ScratchAppDir app;
    app.useLanguage(language);
    buildCommandTable();
    QSet<QString> names;
    // Walks every command number from Cmd::First to Cmd::Last inclusive.
    for (int cmd = Cmd::First; cmd <= Cmd::Last; ++cmd) {
        const QString name = cmdName(cmd);
        QVERIFY2(!name.isEmpty(), qPrintable(QString::number(cmd)));
        // These characters are the separators the program uses inside its command data, so a name
        // holding one would split wrongly.
        for (QChar bad : {QLatin1Char('|'), QLatin1Char(','), QLatin1Char('\r'), QLatin1Char('\n')})
            QVERIFY2(!name.contains(bad), qPrintable(name));
        // A duplicate name collapses into the set, which makes the count check at the end fall
        // short.
        names.insert(name);
        const int n = cmdValueCount(cmd);
        // Splitting an empty field yields one empty string, so a command without values gives a
        // list of size 1; that is why the size checks run only when n > 0.
        const QStringList labels = commandField(cmd, CommandField::Labels).split(QLatin1Char(','));
        const QStringList units = commandField(cmd, CommandField::Units).split(QLatin1Char(','));
        if (n > 0) {
            // One label per value, none empty; units never more than values.
            QCOMPARE(labels.size(), n);
            for (const QString& l : labels)
                QVERIFY(!l.trimmed().isEmpty());
            // An empty units field still splits into one element, which passes here because n is
            // at least 1.
            QVERIFY(units.size() <= n);
        }
        // Checked on the whole field for every command, including those with no values.
        QVERIFY(!commandField(cmd, CommandField::Labels).contains(QLatin1Char('|')));
        QVERIFY(!commandField(cmd, CommandField::Units).contains(QLatin1Char('|')));
    }
    // Fails if two commands share a name in this language.
    QCOMPARE(names.size(), Cmd::Count);
}

void TestLanguageFiles::menusCarryAccessKeys_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QStringList>("keys"); // the entries of one menu (or of the menu bar)
    // Each string lists the keys of one menu's entries (or of the menu bar) separated by single
    // blanks; access keys need only be unique within one row, not across menus.
    const QList<QPair<const char*, const char*>> menus = {
        {"MDIFormMain", "Cap011 Cap010 Cap008 Cap020 Cap002 Cap027"},
        {"MDIFormMain", "Cap014 Cap015 Cap012 Cap017 Cap018 Cap030 Cap031 Cap032 Cap016 Cap013"},
        {"MDIFormMain",
         "Cap007 Cap019 Cap043 Cap044 Cap040 Cap041 Cap042 Cap045 Cap024 Cap025 Cap033 Cap034"},
        {"MDIFormMain", "Cap021 Cap022 Cap023 Cap026"},
        {"MDIFormMain", "Cap009 Cap046"},
        {"MDIFormMain", "Cap004 Cap005 Cap006 Cap001 Cap047 Cap048 Cap049 Cap003"},
        {"MDIFormMain", "Cap028 Cap029"},
        {"frmBaxwin", "Cap006 Cap004 Cap017"},
        {"frmBaxwin", "Cap018 Cap019"},
        {"frmBaxwin", "Cap008 Cap007 Cap014 Cap015 Cap016"},
        {"frmBaxwin", "Cap005"},
    };
    // The row name includes the language, the section and the whole key list, which keeps every
    // row name distinct even though several rows share a section.
    for (int language : {0, 1}) {
        for (const auto& m : menus) {
            QTest::addRow("LANG%d %s %s", language, m.first, m.second)
                << language << QString::fromLatin1(m.first)
                << QString::fromLatin1(m.second).split(QLatin1Char(' '));
        }
    }
}

void TestLanguageFiles::menusCarryAccessKeys() {
    QFETCH(int, language);
    QFETCH(QString, section);
    QFETCH(QStringList, keys);
    clsIniFile ini;
    ini.setINIFile(builtAppDir() + QStringLiteral("/LANG%1.DAT").arg(language));
    QSet<QChar> used;
    for (const QString& key : keys) {
        const QString text = ini.GetINIStr(section, key);
        // Only the first '&' of the text is taken as the access-key marker.
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        // The marker must exist and have a character after it; "&File" passes with amp 0, while
        // "File&" fails because nothing follows.
        QVERIFY2(amp >= 0 && amp + 1 < text.size(), qPrintable(key + QLatin1Char('=') + text));
        // Uppercased so that "&file" and "&Find" in one menu collide on F, matching how access
        // keys ignore case.
        const QChar k = text.at(amp + 1).toUpper();
        QVERIFY2(!used.contains(k), qPrintable(QStringLiteral("access key used twice: ") + text));
        used.insert(k);
    }
}

void TestLanguageFiles::joinedTextsKeepTheirBlanks_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    // Texts that the programs put directly behind a number or a name.
    const QList<QPair<const char*, const char*>> texts = {{"dlgDown", "Mes001"},
                                                          {"MsgBox", "Mes005"},
                                                          {"MsgBox", "Mes019"},
                                                          {"MsgBox", "Mes050"},
                                                          {"MsgBox", "Mes052"}};
    for (int language : {0, 1}) {
        for (const auto& t : texts)
            QTest::addRow("LANG%d %s %s", language, t.first, t.second)
                << language << QString::fromLatin1(t.first) << QString::fromLatin1(t.second);
    }
}

// The programs append these texts directly after a number or a name, so the blank must come from
// the text itself: " bytes" passes, "bytes" fails, and a text that is only blanks fails too.
void TestLanguageFiles::joinedTextsKeepTheirBlanks() {
    QFETCH(int, language);
    QFETCH(QString, section);
    QFETCH(QString, key);
    clsIniFile ini;
    ini.setINIFile(builtAppDir() + QStringLiteral("/LANG%1.DAT").arg(language));
    const QString text = ini.GetINIStr(section, key);
    QVERIFY2(text.startsWith(QLatin1Char(' ')) && text.trimmed().size() > 0,
             qPrintable(QLatin1Char('"') + text + QLatin1Char('"')));
    // A trailing blank is rejected as well, so only the one leading separator is allowed.
    QVERIFY(!text.endsWith(QLatin1Char(' ')));
}

void TestLanguageFiles::placeholdersPresent_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("places");
    // Texts that the programs complete with numbers or texts in place of %1, %2, ...
    struct Text {
        const char* section;
        const char* key;
        int places;
    };
    const QList<Text> texts = {
        {"frmBaxwin", "Mes007", 1},   {"frmBaxwin", "Mes008", 1},   {"frmBaxwin", "Mes009", 1},
        {"frmFind", "Mes001", 1},     {"dlgFind", "Mes001", 1},     {"JumpCheck", "Mes001", 4},
        {"JumpCheck", "Mes004", 1},   {"Print", "Mes001", 2},       {"Print", "Mes002", 2},
        {"dlgDown", "Mes004", 1},     {"dlgComSetup", "Mes001", 1}, {"dlgComSetup", "Mes002", 3},
        {"dlgComSetup", "Mes003", 3}, {"dlgComSetup", "Mes004", 3}, {"dlgComSetup", "Mes005", 1},
        {"dlgComSetup", "Mes006", 3}, {"dlgComSetup", "Mes007", 1}, {"dlgDown", "Mes005", 2},
        {"dlgDown", "Mes006", 2},     {"Help", "Mes001", 1},        {"Help", "Mes002", 1},
        {"MsgBox", "Mes080", 1},      {"dlgBackup", "Mes003", 1},   {"dlgBackup", "Mes004", 1},
        {"dlgBackup", "Mes005", 1},   {"dlgBackup", "Mes007", 1},   {"dlgBackup", "Mes009", 1},
        {"dlgBackup", "Mes010", 2},   {"dlgBackup", "Mes011", 2},   {"dlgBackup", "Mes012", 1},
        {"dlgBackup", "Mes013", 1},   {"dlgBackup", "Mes020", 2},   {"dlgBackup", "Mes021", 3},
        {"dlgBackup", "Mes022", 3},   {"dlgBackup", "Mes023", 1},   {"dlgBackup", "Mes024", 4},
        {"dlgBackup", "Mes025", 3},   {"dlgBackup", "Mes027", 2},   {"dlgBackup", "Mes030", 2},
        {"dlgBackup", "Mes031", 1},   {"dlgBackup", "Mes032", 1},   {"dlgBackup", "Mes033", 2},
        {"dlgBackup", "Mes034", 2},   {"dlgBackup", "Mes035", 1},   {"dlgBackup", "Mes038", 2},
        {"dlgBackup", "Mes040", 1},   {"dlgBackup", "Mes041", 1},   {"dlgBackup", "Mes050", 1},
        {"dlgBackup", "Mes051", 3},   {"dlgBackup", "Mes052", 2},   {"dlgBackup", "Mes053", 2},
        {"dlgBackup", "Mes054", 1},   {"Backup", "Mes003", 2},      {"dlgBackup", "Mes057", 2},      {"Backup", "Mes004", 2},
        {"Backup", "Mes005", 1},      {"Backup", "Mes009", 1},      {"Backup", "Mes010", 1},
        {"Backup", "Mes012", 1},      {"Backup", "Mes013", 2},      {"Backup", "Mes015", 4},
        {"Backup", "Mes016", 1},      {"Backup", "Mes040", 2},      {"Backup", "Mes041", 1},
        {"Backup", "Mes042", 2},      {"Backup", "Mes043", 3},      {"Backup", "Mes044", 1},
        {"Backup", "Mes045", 2},      {"Backup", "Mes046", 1},      {"Backup", "Mes047", 1},
        {"Backup", "Mes048", 1},      {"Backup", "Mes049", 2},      {"Backup", "Mes050", 1}};
    for (int language : {0, 1}) {
        for (const Text& t : texts)
            QTest::addRow("LANG%d %s %s", language, t.section, t.key)
                << language << QString::fromLatin1(t.section) << QString::fromLatin1(t.key)
                << t.places;
    }
}

// For places 2, "A %1 of %2" passes, while "A %1" (no %2) or "A %1 %2 %3" (an extra %3) fails.
void TestLanguageFiles::placeholdersPresent() {
    QFETCH(int, language);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(int, places);
    clsIniFile ini;
    ini.setINIFile(builtAppDir() + QStringLiteral("/LANG%1.DAT").arg(language));
    const QString text = ini.GetINIStr(section, key);
    for (int i = 1; i <= places; ++i)
        QVERIFY2(text.contains(QLatin1Char('%') + QString::number(i)), qPrintable(text));
    // With a single placeholder, %1 must also appear exactly once, so a text cannot repeat the
    // same filled-in value.
    if (places == 1)
        QCOMPARE(text.count(QStringLiteral("%1")), 1);
    // Only the next number is checked, so a text with places 2 must not hold %3.
    QVERIFY2(!text.contains(QLatin1Char('%') + QString::number(places + 1)), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestLanguageFiles)
#include "test_languagefiles.moc"
