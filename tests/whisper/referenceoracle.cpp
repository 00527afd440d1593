/*
 * Starts Python as a child process to obtain reference results and moves arrays in and out as raw
 * float files. Callers first ask whether numpy can be imported, then write the input, run the
 * script and read its output. Both the check and the script go through one helper that waits for
 * the process to end.
 */
#include "referenceoracle.h"

#include <QProcess>
#include <QStringList>

#include <fstream>

namespace quillora::test {

namespace {

bool run(const QStringList &arguments, int timeoutSeconds = 120)
{
    QProcess process;
    process.start(QStringLiteral(QUILLORA_PYTHON), arguments);
    // False on a timeout and also when Python could not be started; destroying the QProcess then
    // kills a process still running.
    if (!process.waitForFinished(timeoutSeconds * 1000))
        return false;
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

bool referenceOracleAvailable()
{
    // The static makes this run once per test process; later calls reuse the answer.
    static const bool available = run({QStringLiteral("-c"), QStringLiteral("import numpy")});
    return available;
}

bool runReferenceOracle(const std::vector<std::string> &arguments, int timeoutSeconds)
{
    QStringList list{QStringLiteral(QUILLORA_WHISPER_REFERENCE)};
    for (const auto &argument : arguments)
        list << QString::fromStdString(argument);
    return run(list, timeoutSeconds);
}

std::vector<float> readFloats(const std::string &path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const auto size = size_t(in.tellg());
    // Integer division ignores trailing bytes that do not fill a float.
    std::vector<float> values(size / sizeof(float));
    in.seekg(0);
    in.read(reinterpret_cast<char *>(values.data()), long(values.size() * sizeof(float)));
    return values;
}

void writeFloats(const std::string &path, const std::vector<float> &values)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(values.data()), long(values.size() * sizeof(float)));
}

} // namespace quillora::test
