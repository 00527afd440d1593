#pragma once

#include "ui/systemcolors.h"
#include "ui/thememanager.h"

#include <QColor>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillora {

// The fixed look of the Appearance section's theme cards: each theme's name,
// description and preview colours. The cards always show these, whatever theme is
// in force. QML reaches it as the singleton `ThemeCardPalette`.
class ThemeCardPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The themes in the order of their cards, as the numbers QML holds enum values by.
    Q_PROPERTY(QVariantList themes READ themes CONSTANT)
public:
    struct Colors {
        QColor background; // the preview
        QColor line;       // the sketch's bars
        QColor swatch;     // the sketch's square, and the selection border
    };

    // Takes Standard's window colour, grey and blue from the system palette the
    // Standard theme is made of, whatever theme is in force.
    explicit ThemeCardPalette(QObject *parent = nullptr);
    explicit ThemeCardPalette(const SystemColors &systemColors, QObject *parent = nullptr);

    static QVariantList themes();
    Colors colors(AppTheme theme) const;

    Q_INVOKABLE static QString name(quillora::ThemeManager::AppTheme theme);
    Q_INVOKABLE static QString description(quillora::ThemeManager::AppTheme theme);
    Q_INVOKABLE QColor background(quillora::ThemeManager::AppTheme theme) const { return colors(theme).background; }
    Q_INVOKABLE QColor line(quillora::ThemeManager::AppTheme theme) const { return colors(theme).line; }
    Q_INVOKABLE QColor swatch(quillora::ThemeManager::AppTheme theme) const { return colors(theme).swatch; }

private:
    QColor m_window;
    QColor m_gray;
    QColor m_blue;
};

} // namespace quillora
