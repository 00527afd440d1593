#include "ai/providers/keyringkeystore.h"

#include "support/temphome.h"
#include "support/waitceiling.h"

#include <QDirIterator>
#include <QProcess>

#include <gtest/gtest.h>

namespace quillora {
namespace {

// These tests talk to the real Secret Service: the test run starts a private
// session bus with an unlocked gnome-keyring (scripts/with-test-services).
class KeyringKeyStoreTest : public test::TempHomeTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            GTEST_SKIP() << "needs the private keyring of scripts/with-test-services";
        ASSERT_TRUE(store.deleteAPIKey(account).ok());
    }
    void TearDown() override { (void)store.deleteAPIKey(account); }

    // Counts the items of our service and account as another program sees them.
    static int itemsInKeyring(const QString &account)
    {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("user"), account,
                    QStringLiteral("server"), QStringLiteral("com.quillora.apikeys")});
        tool.waitForFinished(test::waitCeiling());
        int items = 0;
        for (const QByteArray &line : tool.readAllStandardOutput().split('\n'))
            items += line.startsWith("[/") ? 1 : 0;
        return items;
    }

    // An account of each test's own: CTest may run the cases side by side on one keyring.
    static QString accountOfThisTest()
    {
        return QStringLiteral("test-%1-api-key")
            .arg(QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }

    KeyringKeyStore store;
    const QString account = accountOfThisTest();
};

TEST_F(KeyringKeyStoreTest, SavingTwiceKeepsOneItemWithTheSecondKey)
{
    ASSERT_TRUE(store.saveAPIKey(account, QStringLiteral("sk-first")).ok());
    ASSERT_TRUE(store.saveAPIKey(account, QStringLiteral("sk-second")).ok());

    EXPECT_EQ(store.loadAPIKey(account), QStringLiteral("sk-second"));
    EXPECT_EQ(itemsInKeyring(account), 1);
}

TEST_F(KeyringKeyStoreTest, DeleteRemovesTheKeyAndDeletingAgainSucceeds)
{
    ASSERT_TRUE(store.saveAPIKey(account, QStringLiteral("sk-gone")).ok());

    EXPECT_TRUE(store.deleteAPIKey(account).ok());
    EXPECT_EQ(store.loadAPIKey(account), std::nullopt);
    EXPECT_EQ(itemsInKeyring(account), 0);
    EXPECT_TRUE(store.deleteAPIKey(account).ok());
}

TEST_F(KeyringKeyStoreTest, KeysRoundTripWithoutTheWhitespaceAroundThem)
{
    const struct {
        QString saved;
        QString loaded;
    } cases[] = {
        {QStringLiteral("sk-ÄÖÜ-ключ-鍵-🔑"), QStringLiteral("sk-ÄÖÜ-ключ-鍵-🔑")},
        {QString(), QString()}, // an empty key is still a stored key
        // HTTP sends a header value without it, so the key as masked must lack it too.
        {QStringLiteral("  spaced key \t\n"), QStringLiteral("spaced key")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.saved.toStdString());
        ASSERT_TRUE(store.saveAPIKey(account, c.saved).ok());
        const std::optional<QString> loaded = store.loadAPIKey(account);
        ASSERT_TRUE(loaded.has_value());
        EXPECT_EQ(*loaded, c.loaded);
    }
}

TEST_F(KeyringKeyStoreTest, AccountsAreKeptApart)
{
    const QString other = account + QStringLiteral("-other");
    ASSERT_TRUE(store.saveAPIKey(account, QStringLiteral("sk-openai")).ok());

    EXPECT_EQ(store.loadAPIKey(other), std::nullopt);
    EXPECT_EQ(store.loadAPIKey(account), QStringLiteral("sk-openai"));
}

TEST_F(KeyringKeyStoreTest, NoFileUnderTheHomeFoldersHoldsTheKey)
{
    const QByteArray key = "sk-marker-8c1f4e0b-never-on-disk";
    ASSERT_TRUE(store.saveAPIKey(account, QString::fromLatin1(key)).ok());
    ASSERT_EQ(store.loadAPIKey(account), QString::fromLatin1(key));

    for (const QString &folder : {home.configHome(), home.dataHome(), home.cacheHome()}) {
        QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            EXPECT_FALSE(test::readFile(path).contains(key)) << path.toStdString();
        }
    }
}

TEST_F(KeyringKeyStoreTest, AKeyWithANulCharacterIsRefusedAndNothingIsStored)
{
    const auto saved = store.saveAPIKey(account, QStringLiteral("sk-abc") + QChar(u'\0') + QStringLiteral("def"));

    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().kind, KeyStoreError::Kind::Refused);
    EXPECT_EQ(store.loadAPIKey(account), std::nullopt);
}

TEST_F(KeyringKeyStoreTest, AnItemWrittenByAnotherProgramReadsOnlyWhenItIsUtf8)
{
    // Written with the attributes QtKeychain's own items carry.
    const auto storeForeign = [this](const QByteArray &secret) {
        QProcess tool;
        tool.start(QStringLiteral("secret-tool"),
                   {QStringLiteral("store"), QStringLiteral("--label=foreign"), QStringLiteral("xdg:schema"),
                    QStringLiteral("org.qt.keychain"), QStringLiteral("user"), account, QStringLiteral("server"),
                    QStringLiteral("com.quillora.apikeys"), QStringLiteral("type"), QStringLiteral("plaintext")});
        tool.waitForStarted();
        tool.write(secret);
        tool.closeWriteChannel();
        tool.waitForFinished(test::waitCeiling());
        return tool.exitCode() == 0;
    };

    ASSERT_TRUE(storeForeign("sk-foreign"));
    EXPECT_EQ(store.loadAPIKey(account), QStringLiteral("sk-foreign")) << "the item is visible to the store";

    ASSERT_TRUE(storeForeign("\xff\xfe broken"));
    EXPECT_EQ(store.loadAPIKey(account), std::nullopt);
}

// With no Secret Service to answer, a save must say so instead of passing for done.
// The check runs in a fresh process, so it is the first use of the session bus there.
TEST(KeyringKeyStoreUnreachableTest, ASaveFailsAndNothingIsFound)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quillora-bus");
            qunsetenv("DISPLAY");
            KeyringKeyStore unreachable;
            const auto saved = unreachable.saveAPIKey(QStringLiteral("openai-api-key"), QStringLiteral("sk-x"));
            const bool failedClearly = !saved.ok() && saved.error().kind == KeyStoreError::Kind::Unavailable &&
                                       !saved.error().description().contains(QStringLiteral("sk-x")) &&
                                       !unreachable.loadAPIKey(QStringLiteral("openai-api-key")).has_value();
            std::_Exit(failedClearly ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace quillora
