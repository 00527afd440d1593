import QtQuick
import Quillora.Capture
import Quillora.Player

// Presents the notation sheet that one capture's edit state asks for, over the
// window the list is in. Each sheet is made when its flag rises, starting from the
// edit fields as they are then, and goes when the flag falls: after it hands its
// text back, when it is closed unsaved, or when its capture leaves the list. The
// list has one host, so a row's delegate scrolling away takes no sheet with it.
Item {
    id: host

    // The capture whose sheet is up, or none.
    property CaptureEditState editState: null

    // Closing a sheet in any way tells the state, unless it has already moved on.
    function dismissed(sheet, which) {
        if (!sheet.visible && host.editState)
            host.editState.dismiss(which);
    }

    Loader {
        id: math
        active: host.editState !== null && host.editState.showMathEditor
        onLoaded: item.show()
        sourceComponent: MathEditorView {
            id: mathSheet
            objectName: "captureMathEditor"
            transientParent: host.Window.window
            Component.onCompleted: mathSheet.latexText = host.editState.editAnnotation
            onSave: text => host.editState.takeMathEditorText(text)
            onVisibleChanged: host.dismissed(mathSheet, CaptureEditState.MathEditor)
        }
    }
    Loader {
        id: code
        active: host.editState !== null && host.editState.showCodeEditor
        onLoaded: item.show()
        sourceComponent: CodeEditorView {
            id: codeSheet
            objectName: "captureCodeEditor"
            transientParent: host.Window.window
            Component.onCompleted: codeSheet.code = host.editState.editOCR
            onSave: text => host.editState.takeCodeEditorText(text)
            onVisibleChanged: host.dismissed(codeSheet, CaptureEditState.CodeEditor)
        }
    }
    Loader {
        id: subject
        active: host.editState !== null && host.editState.showSubjectEditor
        onLoaded: item.show()
        sourceComponent: SubjectEditorView {
            id: subjectSheet
            objectName: "captureSubjectEditor"
            transientParent: host.Window.window
            Component.onCompleted: {
                subjectSheet.subject = host.editState.subjectEditorSubject;
                subjectSheet.text = host.editState.editAnnotation;
            }
            onSave: text => host.editState.takeSubjectEditorText(text)
            onVisibleChanged: host.dismissed(subjectSheet, CaptureEditState.SubjectEditor)
        }
    }
    Loader {
        id: annotation
        active: host.editState !== null && host.editState.showAnnotation
        onLoaded: item.show()
        sourceComponent: AnnotationOverlay {
            id: annotationSheet
            objectName: "captureAnnotationOverlay"
            transientParent: host.Window.window
            Component.onCompleted: annotationSheet.imagePath = host.editState.imagePath
            onSave: description => host.editState.takeAnnotationDescription(description)
            onVisibleChanged: host.dismissed(annotationSheet, CaptureEditState.Annotation)
        }
    }
    Loader {
        id: tools
        active: host.editState !== null && host.editState.showToolsSheet
        onLoaded: item.show()
        sourceComponent: CaptureToolsSheet {
            id: toolsSheet
            objectName: "captureToolsSheet"
            transientParent: host.Window.window
            Component.onCompleted: toolsSheet.editAnnotation = host.editState.editAnnotation
            // The sheet's subject editors append here; the field follows at once.
            onEditAnnotationChanged: {
                if (host.editState)
                    host.editState.editAnnotation = toolsSheet.editAnnotation;
            }
            onMathEditor: host.editState.openFromToolsSheet(CaptureEditState.MathEditor)
            onCodeEditor: host.editState.openFromToolsSheet(CaptureEditState.CodeEditor)
            onAnnotate: host.editState.openFromToolsSheet(CaptureEditState.Annotation)
            onVisibleChanged: host.dismissed(toolsSheet, CaptureEditState.Tools)
        }
    }
}
