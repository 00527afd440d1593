#include "fakekeystores.h"
#include "settingsviewfixture.h"

#include "ai/providers/aimanager.h"
#include "ai/providers/fakelocalmodelruntime.h"
#include "ai/providers/keyringkeystore.h"
#include "ai/providers/providersetup.h"
#include "ai/providers/memorykeystore.h"
#include "settingswindow/providerkeysmodel.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDirIterator>
#include <QLoggingCategory>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quillora {
namespace {

struct BlockState {
    QString fieldText;
    bool isStored = false;
    QString saveLabel;
    bool canSave = false;
    bool showsClear = false;

    friend bool operator==(const BlockState &, const BlockState &) = default;
    friend std::ostream &operator<<(std::ostream &out, const BlockState &s)
    {
        return out << '"' << s.fieldText.toStdString() << "\" stored=" << s.isStored << " "
                   << s.saveLabel.toStdString() << " canSave=" << s.canSave << " clear=" << s.showsClear;
    }
};

BlockState stateOf(const ProviderKeyBlock &block)
{
    return {block.fieldText(), block.isStored(), block.saveLabel(), block.canSave(), block.showsClear()};
}

const BlockState emptyBlock{QString(), false, QStringLiteral("Save"), false, false};

// A stored key, its placeholder in the field.
BlockState storedBlock(const QString &placeholder) { return {placeholder, true, QStringLiteral("Update"), true, true}; }

// The key blocks over a key store held in memory; `store` plays the keyring.
class ProviderKeysModelTest : public test::SettingsWindowTest {
protected:
    // Shows the view's blocks: the stored accounts are loaded.
    void open()
    {
        model = std::make_unique<ProviderKeysModel>(store);
        model->loadStoredKeys();
        settle();
    }
    void settle() { ASSERT_TRUE(waitUntil([this] { return !model->isBusy(); })); }

    MemoryKeyStore store;
    std::unique_ptr<ProviderKeysModel> model;
};

TEST_F(ProviderKeysModelTest, WithNoKeyStoredEveryBlockIsEmptyAndNothingCanBeSaved)
{
    open();

    ASSERT_EQ(model->blocks().size(), 4);
    for (ProviderKeyBlock *block : model->blocks()) {
        SCOPED_TRACE(block->title().toStdString());
        EXPECT_EQ(stateOf(*block), emptyBlock);
    }
    EXPECT_EQ(model->savedMessage(), QString());
    EXPECT_EQ(store.loadCount(), 4);
}

TEST_F(ProviderKeysModelTest, AStoredKeyShowsOnlyAsItsBlocksPlaceholder)
{
    ASSERT_TRUE(store.saveAPIKey(QStringLiteral("anthropic-api-key"), QStringLiteral("sk-ant-secret")).ok());

    open();

    EXPECT_EQ(stateOf(*model->anthropic()), storedBlock(QStringLiteral("sk-ant-...configured")));
    for (ProviderKeyBlock *block : {model->openai(), model->gemini(), model->youtube()}) {
        SCOPED_TRACE(block->title().toStdString());
        EXPECT_EQ(stateOf(*block), emptyBlock);
    }
    EXPECT_EQ(model->savedMessage(), QString());
}

TEST_F(ProviderKeysModelTest, EachBlockHasItsPlaceholderTitleAndAccount)
{
    struct Case {
        const char *account;
        const char *title;
        const char *placeholder;
    };
    const Case cases[] = {
        {"openai-api-key", "OpenAI", "sk-...configured"},
        {"anthropic-api-key", "Anthropic", "sk-ant-...configured"},
        {"gemini-api-key", "Google Gemini", "AI...configured"},
        {"youtube-api-key", "YouTube Data API", "AI...configured"},
    };
    for (const Case &c : cases)
        ASSERT_TRUE(store.saveAPIKey(QString::fromUtf8(c.account), QStringLiteral("stored")).ok());

    open();

    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].title);
        const ProviderKeyBlock &block = *model->blocks().at(i);
        EXPECT_EQ(block.title(), QString::fromUtf8(cases[i].title));
        EXPECT_EQ(block.spec().account, QString::fromUtf8(cases[i].account));
        EXPECT_EQ(block.fieldText(), QString::fromUtf8(cases[i].placeholder));
    }
}

TEST_F(ProviderKeysModelTest, UpdateOnAPlaceholderEvenWithTextAddedSavesNothing)
{
    ASSERT_TRUE(store.saveAPIKey(QStringLiteral("anthropic-api-key"), QStringLiteral("sk-ant-secret")).ok());
    open();
    const QString texts[] = {
        QStringLiteral("sk-ant-...configured"),
        QStringLiteral("sk-ant-...configuredXYZ"),
        QStringLiteral("new sk-ant-...configured"),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        model->anthropic()->setFieldText(text);

        model->anthropic()->save();

        EXPECT_FALSE(model->isBusy()) << "no keyring call is made";
        settle();
        EXPECT_EQ(store.loadAPIKey(QStringLiteral("anthropic-api-key")), QStringLiteral("sk-ant-secret"));
        EXPECT_EQ(model->savedMessage(), QString());
    }
}

// The header and buttons tell what the keyring holds: typed text only enables Save.
TEST_F(ProviderKeysModelTest, TypingEnablesSaveAndShowsNothingAsStored)
{
    ASSERT_TRUE(store.saveAPIKey(QStringLiteral("gemini-api-key"), QStringLiteral("AIza-stored")).ok());
    open();

    model->openai()->setFieldText(QStringLiteral("s"));
    model->gemini()->setFieldText(QStringLiteral("AIza-typed"));

    EXPECT_EQ(stateOf(*model->openai()), (BlockState{QStringLiteral("s"), false, QStringLiteral("Save"), true, false}));
    EXPECT_EQ(store.loadAPIKey(QStringLiteral("openai-api-key")), std::nullopt);
    EXPECT_EQ(stateOf(*model->gemini()),
              (BlockState{QStringLiteral("AIza-typed"), true, QStringLiteral("Update"), true, true}));
}

TEST_F(ProviderKeysModelTest, AKeyIsStoredWithoutTheWhitespaceAroundItAndTheFieldThenShowsThePlaceholder)
{
    open();
    model->openai()->setFieldText(QStringLiteral("  sk-with-spaces \t"));

    model->openai()->save();
    settle();

    EXPECT_EQ(store.loadAPIKey(QStringLiteral("openai-api-key")), QStringLiteral("sk-with-spaces"));
    EXPECT_EQ(model->savedMessage(), QStringLiteral("Key saved to keyring"));
    EXPECT_FALSE(model->savedMessageIsFailure());
    EXPECT_EQ(stateOf(*model->openai()), storedBlock(QStringLiteral("sk-...configured")));
}

TEST_F(ProviderKeysModelTest, ClearRemovesTheStoredKeyWhateverTheFieldHolds)
{
    struct Case {
        int block;
        const char *account;
        const char *message;
    };
    const Case cases[] = {
        {0, "openai-api-key", "OpenAI key removed"},
        {1, "anthropic-api-key", "Anthropic key removed"},
        {2, "gemini-api-key", "Google Gemini key removed"},
        {3, "youtube-api-key", "YouTube Data API key removed"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const QString account = QString::fromUtf8(c.account);
        ASSERT_TRUE(store.saveAPIKey(account, QStringLiteral("stored-key")).ok());
        open();
        ProviderKeyBlock &block = *model->blocks().at(c.block);
        block.setFieldText(QStringLiteral("typed but never saved"));

        block.clear();
        settle();

        EXPECT_EQ(store.loadAPIKey(account), std::nullopt);
        EXPECT_EQ(stateOf(block), emptyBlock);
        EXPECT_EQ(model->savedMessage(), QString::fromUtf8(c.message));
    }
}

TEST_F(ProviderKeysModelTest, TheLineStaysUntilTheNextSaveOrRemovalAndANewViewStartsWithout)
{
    open();
    model->gemini()->setFieldText(QStringLiteral("AIza-new"));
    model->gemini()->save();
    settle();
    ASSERT_EQ(model->savedMessage(), QStringLiteral("Key saved to keyring"));

    // Typing and reloading leave it.
    model->openai()->setFieldText(QStringLiteral("sk-typed"));
    model->loadStoredKeys();
    settle();
    EXPECT_EQ(model->savedMessage(), QStringLiteral("Key saved to keyring"));

    model->gemini()->clear();
    settle();
    EXPECT_EQ(model->savedMessage(), QStringLiteral("Google Gemini key removed"));

    open();
    EXPECT_EQ(model->savedMessage(), QString());
}

// What offers AI work only with a provider set up learns of a key saved or removed
// at once, not at the next start; a refused call changed nothing and says nothing.
TEST_F(ProviderKeysModelTest, ASavedOrRemovedKeyIsAnnouncedAndARefusedOneIsNot)
{
    open();
    QSignalSpy announced(&ProviderSetup::shared(), &ProviderSetup::changed);
    model->anthropic()->setFieldText(QStringLiteral("sk-ant-new"));
    model->anthropic()->save();
    settle();
    EXPECT_EQ(announced.count(), 1) << "a saved key";

    model->anthropic()->clear();
    settle();
    EXPECT_EQ(announced.count(), 2) << "a removed key";

    store.setUnavailable(true);
    model->openai()->setFieldText(QStringLiteral("sk-refused"));
    model->openai()->save();
    settle();
    store.setUnavailable(false);
    EXPECT_EQ(announced.count(), 2) << "a refused save";
}

TEST_F(ProviderKeysModelTest, ARefusedSaveSaysSoKeepsTheTypedTextAndTheStoredKey)
{
    ASSERT_TRUE(store.saveAPIKey(QStringLiteral("openai-api-key"), QStringLiteral("sk-old")).ok());
    open();
    store.setUnavailable(true);
    QLoggingCategory::setFilterRules(QStringLiteral("quillora.settings.debug=true"));
    model->openai()->setFieldText(QStringLiteral("sk-new-8d2e"));

    testing::internal::CaptureStderr();
    model->openai()->save();
    settle();
    const std::string logged = testing::internal::GetCapturedStderr();
    QLoggingCategory::setFilterRules(QString());

    EXPECT_EQ(model->savedMessage(), QStringLiteral("Key not saved: The keyring is not available"));
    EXPECT_TRUE(model->savedMessageIsFailure());
    EXPECT_EQ(model->openai()->fieldText(), QStringLiteral("sk-new-8d2e"));
    EXPECT_NE(logged.find("openai-api-key"), std::string::npos) << "the refusal is logged with its account";
    EXPECT_EQ(logged.find("sk-new-8d2e"), std::string::npos) << logged;
    store.setUnavailable(false);
    EXPECT_EQ(store.loadAPIKey(QStringLiteral("openai-api-key")), QStringLiteral("sk-old"));
}

TEST_F(ProviderKeysModelTest, ARefusedRemovalSaysSoAndLeavesTheField)
{
    ASSERT_TRUE(store.saveAPIKey(QStringLiteral("youtube-api-key"), QStringLiteral("AIza-old")).ok());
    open();
    store.setUnavailable(true);

    model->youtube()->clear();
    settle();

    EXPECT_EQ(model->savedMessage(), QStringLiteral("YouTube Data API key not removed: The keyring is not available"));
    EXPECT_TRUE(model->savedMessageIsFailure());
    EXPECT_EQ(stateOf(*model->youtube()), storedBlock(QStringLiteral("AI...configured")));
}

// Whatever shows what AI can do hears of a key saved or cleared here at once, and
// asks again; nothing waits for a restart.
TEST_F(ProviderKeysModelTest, ASavedOrClearedKeyChangesWhetherAnyProviderIsSetUp)
{
    auto runtime = std::make_unique<test::FakeLocalModelRuntime>();
    runtime->state()->hasModelFiles = false; // no on-device model either
    AIManager manager(store, std::move(runtime));
    open();
    ASSERT_FALSE(manager.hasAnyProvider());
    QSignalSpy changed(&manager, &AIManager::hasAnyProviderChanged);

    model->anthropic()->setFieldText(QStringLiteral("sk-ant-new"));
    model->anthropic()->save();
    settle();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(manager.hasAnyProvider());

    model->youtube()->setFieldText(QStringLiteral("AIza-video"));
    model->youtube()->save();
    settle();
    EXPECT_EQ(changed.count(), 1) << "the video service's key changes nothing the providers can do";

    model->anthropic()->clear();
    settle();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(manager.hasAnyProvider());
}

// A keyring that waits for the user: the block waits with it, and what is asked
// later is answered later.
TEST_F(ProviderKeysModelTest, CallsRunOneAtATimeInTheOrderMadeAndTheirBlockWaits)
{
    test::GatedKeyStore gated(store);
    model = std::make_unique<ProviderKeysModel>(gated);
    ProviderKeyBlock &openai = *model->openai();
    openai.setFieldText(QStringLiteral("sk-first"));

    openai.save();

    EXPECT_TRUE(openai.isBusy());
    EXPECT_FALSE(openai.canSave());
    EXPECT_FALSE(openai.canClear());
    EXPECT_FALSE(model->anthropic()->isBusy()) << "the other blocks do not wait";

    // A removal asked while the save still waits comes after it.
    model->removeKey(openai);
    gated.open();
    settle();

    EXPECT_EQ(store.loadAPIKey(QStringLiteral("openai-api-key")), std::nullopt);
    EXPECT_EQ(stateOf(openai), emptyBlock);
    EXPECT_EQ(model->savedMessage(), QStringLiteral("OpenAI key removed"));
}

// The real store, over the private keyring of scripts/with-test-services, under a
// service of its own so no other test's keys are touched.
class ProviderKeysKeyringTest : public test::SettingsWindowTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the private keyring of scripts/with-test-services";
        for (const char *account : {"openai-api-key", "anthropic-api-key", "gemini-api-key", "youtube-api-key"})
            ASSERT_TRUE(keyring.deleteAPIKey(QString::fromLatin1(account)).ok());
    }
    void TearDown() override
    {
        for (const char *account : {"openai-api-key", "anthropic-api-key", "gemini-api-key", "youtube-api-key"})
            (void)keyring.deleteAPIKey(QString::fromLatin1(account));
    }

    KeyringKeyStore keyring{QStringLiteral("com.quillora.apikeys.settingswindow-test")};
};

// Counts the items the keyring's default collection reports deleted.
class ItemDeletions : public QObject {
    Q_OBJECT
public:
    bool watch()
    {
        QDBusInterface service(QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
                               QStringLiteral("org.freedesktop.Secret.Service"));
        const QDBusReply<QDBusObjectPath> collection = service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
        if (!collection.isValid() || collection.value().path() == QLatin1String("/"))
            return false;
        return QDBusConnection::sessionBus().connect(
            QStringLiteral("org.freedesktop.secrets"), collection.value().path(),
            QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("ItemDeleted"), this,
            SLOT(itemDeleted(QDBusObjectPath)));
    }
    int count = 0;

public slots:
    void itemDeleted(const QDBusObjectPath &) { ++count; }
};

TEST_F(ProviderKeysKeyringTest, ASaveOverAStoredKeyReplacesItWithoutDeletingAndLeavesNoTrace)
{
    const QString firstKey = QStringLiteral("sk-ant-first-5b1c0d");
    const QString secondKey = QStringLiteral("sk-ant-second-7e93aa");
    ProviderKeysModel model(keyring);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    model.anthropic()->setFieldText(firstKey);
    model.anthropic()->save();
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }));
    ASSERT_EQ(model.savedMessage(), QStringLiteral("Key saved to keyring"));
    ASSERT_EQ(model.anthropic()->fieldText(), QStringLiteral("sk-ant-...configured"));
    ItemDeletions deletions;
    ASSERT_TRUE(deletions.watch());

    model.anthropic()->setFieldText(secondKey);
    model.anthropic()->save();
    ASSERT_TRUE(waitUntil([&] { return !model.isBusy(); }));
    QTest::qWait(200); // a deletion signal would arrive by now
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();

    EXPECT_EQ(keyring.loadAPIKey(QStringLiteral("anthropic-api-key")), secondKey);
    EXPECT_EQ(model.anthropic()->fieldText(), QStringLiteral("sk-ant-...configured"));
    EXPECT_EQ(deletions.count, 0) << "the stored key was deleted before the new one was written";
    for (const QString &key : {firstKey, secondKey}) {
        EXPECT_EQ(out.find(key.toStdString()), std::string::npos);
        EXPECT_EQ(err.find(key.toStdString()), std::string::npos);
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            EXPECT_FALSE(test::readFile(path).contains(key.toUtf8())) << path.toStdString();
        }
    }
}

} // namespace
} // namespace quillora

#include "providerkeysmodel_test.moc"
