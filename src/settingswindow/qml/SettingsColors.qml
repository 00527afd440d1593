pragma Singleton
pragma ComponentBehavior: Bound
import QtQuick
import Quillora.Ui

// The page's third text colour, for notes and hints: the theme's secondary text at
// a lower opacity, so it reads on the dark themes as well as on the light one.
QtObject {
    readonly property color tertiaryText: Qt.rgba(ThemeManager.secondaryTextColor.r, ThemeManager.secondaryTextColor.g,
                                                  ThemeManager.secondaryTextColor.b,
                                                  ThemeManager.secondaryTextColor.a * 0.7)
}
