/*
 * Checks how the primary subject and the set of enabled subjects are loaded from settings, held in
 * memory, written back and announced by signals. A restart is imitated by building a second
 * manager over the same settings, so what it reports must have passed through storage. Tests also
 * look at or alter the stored keys directly, which shows when the manager writes and that it does
 * not read again later. The last test reaches the process-wide manager from QML.
 */
#include "capture/subjectmanager.h"
#include "support/temphome.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

// Brings the statically linked QML module into this program, so that the import of
// Quillora.Capture in the last test finds its types.
Q_IMPORT_QML_PLUGIN(Quillora_CapturePlugin)

namespace quillora {
namespace {

using namespace Qt::Literals::StringLiterals;

class SubjectManagerTest : public test::TempHomeTest {
protected:
    // A manager over the user's settings file in the temporary home, as after a start.
    static std::unique_ptr<SubjectManager> startManager()
    {
        return std::make_unique<SubjectManager>(std::make_unique<QSettings>());
    }
    // Each call opens a new QSettings. Within one process, objects on the same file share their
    // unsaved changes, so a value the manager has just set is seen here without a sync.
    static QVariant stored(const QString &key) { return QSettings().value(key); }
    static bool isStored(const QString &key) { return QSettings().contains(key); }
};

// What the settings file holds, as a person or an older version may have left it,
// and what a new manager makes of it.
TEST_F(SubjectManagerTest, LoadsWhatTheSettingsFileHolds)
{
    const SubjectSet all = SubjectSet::all();
    struct Case {
        const char *name;
        QByteArray file;
        Subject active;
        SubjectSet enabled;
    };
    // The primary subject is matched by its exact stored name, with math for whatever does not
    // match: "Code" gives programming, but "code" and "programming" give math. For the enabled set
    // the kind of value decides. An absent key or a value that is not text gives all subjects,
    // while a list without one known name, such as "Chem, 3", gives the empty set. So "nothing
    // enabled" stays distinct from "nothing stored".
    const Case cases[] = {
        {"absent keys", "", Subject::math, all},
        {"Code is programming", "activeSubject=Code\n", Subject::programming, all},
        {"lower-case code", "activeSubject=code\n", Subject::math, all},
        {"the case name", "activeSubject=programming\n", Subject::math, all},
        {"the capitalised case name", "activeSubject=Programming\n", Subject::math, all},
        {"an empty name", "activeSubject=\n", Subject::math, all},
        {"a list as primary subject", "activeSubject=Music, Math\n", Subject::math, all},
        {"an unknown name is skipped", "enabledSubjects=Physics, Chem, Music\n", Subject::math,
         SubjectSet{Subject::physics, Subject::music}},
        {"duplicates merge", "enabledSubjects=Music, Music, Math\n", Subject::math,
         SubjectSet{Subject::math, Subject::music}},
        {"a list of one reads as a plain text", "enabledSubjects=Code\n", Subject::math,
         SubjectSet{Subject::programming}},
        {"a stored empty list", "enabledSubjects=@Invalid()\n", Subject::math, SubjectSet()},
        {"no valid entry", "enabledSubjects=Chem, 3\n", Subject::math, SubjectSet()},
        {"a byte array is no list of texts", "enabledSubjects=@ByteArray(Math)\n", Subject::math, all},
        {"a serialised variant is no list of texts", "enabledSubjects=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x3)\n",
         Subject::math, all},
    };
    int number = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has a file of its own, from case-1.conf on. QSettings keeps parsed files in
        // memory by path, so a reused path could answer with the content of an earlier case.
        const QString path = home.path() + u"/case-%1.conf"_s.arg(++number);
        // Keys in the General section are read without a group prefix, so the case can give them
        // as plain names.
        test::writeFile(path, "[General]\n" + c.file);
        const SubjectManager manager(std::make_unique<QSettings>(path, QSettings::IniFormat));
        EXPECT_EQ(manager.activeSubject(), c.active);
        EXPECT_EQ(manager.enabledSubjects().toList(), c.enabled.toList());
    }
}

TEST_F(SubjectManagerTest, CreationAloneWritesNothing)
{
    const auto manager = startManager();
    // A manager that wrote its defaults on creation would make them look like the user's own
    // choice from then on.
    EXPECT_FALSE(isStored(u"activeSubject"_s));
    EXPECT_FALSE(isStored(u"enabledSubjects"_s));
}

TEST_F(SubjectManagerTest, EnabledSetsSurviveARestart)
{
    struct Case {
        const char *name;
        SubjectSet enabled;
    };
    const Case cases[] = {
        {"every subject switched off", SubjectSet()},
        {"a single subject", SubjectSet{Subject::music}},
        {"several, written in declaration order", SubjectSet{Subject::linguistics, Subject::math, Subject::physics}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // This manager is a temporary that dies at the end of the statement. The next line builds
        // another, which can know the set only from the settings.
        startManager()->setEnabledSubjects(c.enabled);
        EXPECT_EQ(startManager()->enabledSubjects(), c.enabled);
    }
    // The last case is what remains stored. It was given as linguistics, math, physics and is
    // written as Math, Physics, Linguistics.
    EXPECT_EQ(stored(u"enabledSubjects"_s).toStringList(), (QStringList{u"Math"_s, u"Physics"_s, u"Linguistics"_s}));
}

TEST_F(SubjectManagerTest, AssigningTheSamePrimarySubjectWritesItAgainWithoutASignal)
{
    const auto manager = startManager();
    manager->setActiveSubject(Subject::physics);
    // Takes the key away behind the manager's back. The manager still holds physics in memory, so
    // the next assignment is no change for it, and only a write made regardless of that can bring
    // the key back.
    QSettings().remove(u"activeSubject"_s);
    ASSERT_FALSE(isStored(u"activeSubject"_s));

    QSignalSpy changed(manager.get(), &SubjectManager::activeSubjectChanged);
    manager->setActiveSubject(Subject::physics);
    EXPECT_EQ(stored(u"activeSubject"_s), u"Physics"_s);
    EXPECT_EQ(changed.count(), 0);

    // A real change for comparison: it is stored under the name "Code" and raises the one signal
    // counted since the spy was set.
    manager->setActiveSubject(Subject::programming);
    EXPECT_EQ(stored(u"activeSubject"_s), u"Code"_s);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(startManager()->activeSubject(), Subject::programming);
}

TEST_F(SubjectManagerTest, SwitchingOffThePrimarySubjectLeavesItPrimary)
{
    const auto manager = startManager();
    manager->setActiveSubject(Subject::chemistry);
    QSignalSpy enabledChanged(manager.get(), &SubjectManager::enabledSubjectsChanged);
    manager->setSubjectEnabled(Subject::chemistry, false);
    EXPECT_EQ(enabledChanged.count(), 1);
    EXPECT_FALSE(manager->isEnabled(Subject::chemistry));
    EXPECT_EQ(manager->activeSubject(), Subject::chemistry);

    // Loading must not repair the pair either: a primary subject outside the enabled set is a
    // valid state, and seven of the eight subjects remain enabled.
    const auto restarted = startManager();
    EXPECT_EQ(restarted->activeSubject(), Subject::chemistry);
    EXPECT_FALSE(restarted->isEnabled(Subject::chemistry));
    EXPECT_EQ(restarted->enabledSubjects().size(), 7);
}

TEST_F(SubjectManagerTest, LaterChangesToTheFileAreNotReadBack)
{
    const auto manager = startManager();
    manager->setActiveSubject(Subject::music);
    // This goes through another QSettings object on the same file. The manager must go on
    // answering from the value it holds in memory.
    QSettings().setValue(u"activeSubject"_s, u"Physics"_s);
    EXPECT_EQ(manager->activeSubject(), Subject::music);
}

// QML reaches the one shared manager, and the engine must not delete it.
TEST_F(SubjectManagerTest, QmlSingletonIsTheSharedManager)
{
    // Set before the engine exists and different from the default, math, so a separate manager
    // created for QML would show up as a wrong value below.
    SubjectManager::shared().setActiveSubject(Subject::statistics);
    {
        // The inner block destroys the probe, the component and the engine, in that order, before
        // the shared manager is asked once more.
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Quillora.Capture\nQtObject { property var manager: SubjectManager; "
                          "property int active: SubjectManager.activeSubject }",
                          QUrl::fromLocalFile(home.path() + u"/Probe.qml"_s));
        std::unique_ptr<QObject> probe(component.create());
        ASSERT_TRUE(probe) << component.errorString().toStdString();
        // Comparing addresses proves it is the same object; equal values alone could also come
        // from a second manager that read the same settings.
        EXPECT_EQ(probe->property("manager").value<QObject *>(), &SubjectManager::shared());
        EXPECT_EQ(probe->property("active").toInt(), int(Subject::statistics));
    }
    // Still alive after the engine is gone.
    EXPECT_EQ(SubjectManager::shared().activeSubject(), Subject::statistics);
}

} // namespace
} // namespace quillora
