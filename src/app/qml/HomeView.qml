pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quillora.Ui

// The player area while nothing is open: an invitation to drop a file, lit in the
// accent colour with a dashed border while a drag hovers over the window.
Rectangle {
    id: root
    objectName: "homeView"

    property bool highlighted: false

    color: root.highlighted ? Qt.rgba(ThemeManager.accentColor.r, ThemeManager.accentColor.g,
                                      ThemeManager.accentColor.b, 0.1) : "transparent"

    Canvas {
        id: dashedBorder
        objectName: "dropHighlight"
        anchors.fill: parent
        anchors.margins: 8
        visible: root.highlighted
        onPaint: {
            const context = getContext("2d");
            context.reset();
            context.strokeStyle = ThemeManager.accentColor;
            context.lineWidth = 2;
            context.setLineDash([4, 4]);
            context.roundedRect(1, 1, width - 2, height - 2, 8, 8);
            context.stroke();
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onVisibleChanged: requestPaint()
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, implicitWidth)
        spacing: 12

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "film"
            size: 48
            color: ThemeManager.secondaryTextColor
        }
        Label {
            objectName: "homeTitle"
            Layout.alignment: Qt.AlignHCenter
            text: "Drop a video file here"
            textFormat: Text.PlainText
            font: Typography.title2
            color: ThemeManager.primaryTextColor
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: root.width - 32
            text: "or use the toolbar to open a file or YouTube URL"
            textFormat: Text.PlainText
            font: Typography.caption
            color: ThemeManager.secondaryTextColor
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
