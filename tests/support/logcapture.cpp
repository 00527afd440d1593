/*
 * Collects messages whose category starts with "quillora." in one list, which the queries then
 * filter by category and severity. Qt calls the message handler and the category filter as plain
 * functions, so the list, its mutex and the previous hooks are globals. A second capture alive at
 * the same time would empty the list and record the first one's hooks as the previous ones.
 */
#include "support/logcapture.h"

#include <QLoggingCategory>
#include <QtGlobal>

#include <mutex>
#include <vector>

namespace quillora::test {
namespace {

struct Logged {
    QtMsgType type;
    QString category;
    QString text;
};

std::mutex capturedMutex;
std::vector<Logged> captured;
QtMessageHandler previousHandler = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;

// The nine characters include the dot: "quillora.net" matches, "quillorax" does not.
bool isOurs(const char *category) { return qstrncmp(category, "quillora.", 9) == 0; }

void keep(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!context.category || !isOurs(context.category)) {
        if (previousHandler)
            previousHandler(type, context, text);
        return;
    }
    std::lock_guard lock(capturedMutex);
    captured.push_back({type, QString::fromUtf8(context.category), text});
}

void enableOurs(QLoggingCategory *category)
{
    // The earlier filter runs first, so its levels stand for other categories, while ours are
    // switched on afterwards.
    if (previousFilter)
        previousFilter(category);
    if (!isOurs(category->categoryName()))
        return;
    for (QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
        category->setEnabled(type, true);
}

QStringList linesOf(const char *category, bool warningsOnly)
{
    std::lock_guard lock(capturedMutex);
    QStringList lines;
    for (const Logged &logged : captured) {
        const bool warning = logged.type == QtWarningMsg || logged.type == QtCriticalMsg || logged.type == QtFatalMsg;
        if (logged.category == QLatin1String(category) && (warning || !warningsOnly))
            lines << logged.text;
    }
    return lines;
}

} // namespace

LogCapture::LogCapture()
{
    captured.clear();
    previousHandler = qInstallMessageHandler(keep);
    previousFilter = QLoggingCategory::installFilter(enableOurs);
}

LogCapture::~LogCapture()
{
    // Installing a filter runs it over the registered categories again, which undoes the levels
    // raised here.
    QLoggingCategory::installFilter(previousFilter);
    qInstallMessageHandler(previousHandler);
    std::lock_guard lock(capturedMutex);
    captured.clear();
}

QStringList LogCapture::lines(const char *category) const { return linesOf(category, false); }

QStringList LogCapture::warnings(const char *category) const { return linesOf(category, true); }

} // namespace quillora::test
