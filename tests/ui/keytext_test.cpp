/*
 * Checks that shortcut texts written with Mac key symbols come out as the key names of a PC
 * keyboard, joined by plus signs. One table drives the free function keyText, and a last test
 * calls the same conversion through the KeyText object that QML uses.
 */
#include "ui/keytext.h"

#include <gtest/gtest.h>

namespace quillora {
namespace {

struct Case {
    const char *name;
    QString text;
    QString expected;
};

TEST(KeyText, WritesTheKeysOfThisKeyboard)
{
    // Command becomes Ctrl unless the text also holds the Control symbol, which then takes Ctrl
    // and leaves Meta for Command: "⌘F" gives "Ctrl+F", but "⌃⌥⌘S" gives "Ctrl+Alt+Meta+S".
    // Modifiers come out in a fixed order whatever the input order, and a lone letter key is
    // capitalised.
    const Case cases[] = {
        {"command letter", QStringLiteral("⌘F"), QStringLiteral("Ctrl+F")},
        {"control option command", QStringLiteral("⌃⌥⌘S"), QStringLiteral("Ctrl+Alt+Meta+S")},
        {"return alone", QStringLiteral("↩"), QStringLiteral("Enter")},
        {"command return", QStringLiteral("⌘↩"), QStringLiteral("Ctrl+Enter")},
        {"shift command in the other order", QStringLiteral("⌘⇧Z"), QStringLiteral("Ctrl+Shift+Z")},
        {"all four modifiers", QStringLiteral("⌃⌥⇧⌘N"), QStringLiteral("Ctrl+Alt+Shift+Meta+N")},
        {"lower-case letter", QStringLiteral("⌘e"), QStringLiteral("Ctrl+E")},
        {"comma", QStringLiteral("⌘,"), QStringLiteral("Ctrl+,")},
        {"escape and delete", QStringLiteral("⎋"), QStringLiteral("Esc")},
        {"backspace", QStringLiteral("⌘⌫"), QStringLiteral("Ctrl+Backspace")},
        {"a key name stays", QStringLiteral("Space"), QStringLiteral("Space")},
        {"arrows stay", QStringLiteral("←/→"), QStringLiteral("←/→")},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keyText(c.text), c.expected);
    }
}

TEST(KeyText, ReachesQmlThroughTheSingleton)
{
    const KeyText keys;
    EXPECT_EQ(keys.of(QStringLiteral("⌘↩")), QStringLiteral("Ctrl+Enter"));
}

} // namespace
} // namespace quillora
