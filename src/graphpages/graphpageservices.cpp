/*
 * Builds the desktop services from lambdas that capture nothing, so the returned struct depends on
 * no object's lifetime.
 */
#include "graphpages/graphpageservices.h"

#include "export/desktopsavedialog.h"
#include "export/exportfeedback.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace quillora {

GraphPageServices GraphPageServices::desktop()
{
    return GraphPageServices{
        [](const GraphExportFormat &format, const GraphData &graph) {
            // The dialog ends with this lambda, so it can be used only during the exportGraph
            // call.
            DesktopSaveDialog dialog;
            quillora::exportGraph(format, graph, dialog, [](const QString &message) {
                DesktopFeedback().showAlert(Alert{Alert::Style::warning, message, {}, {}});
            });
        },
        [](const QString &text) { QGuiApplication::clipboard()->setText(text); },
        [](QObject *context, std::chrono::milliseconds delay, std::function<void()> call) {
            // The context is the timer's receiver, which is how its destruction cancels the call.
            QTimer::singleShot(delay, context, std::move(call));
        },
    };
}

} // namespace quillora
