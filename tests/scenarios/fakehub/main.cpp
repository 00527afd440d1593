// A model hub on the loopback for the scenarios: the hub's real protocol (tests/hub/fakehub.h)
// serving tiny random-weight models under the repository names the application asks for.
//
//   scenario_fakehub FOLDER [--whisper] [--whisper-small-shape] [--llm] [--throttle-ms N]
//
// Writes the models into FOLDER, prints "endpoint <url>" once it serves, and serves until its
// standard input closes. --whisper-small-shape makes the Whisper model as large as the small one
// (768 wide, 12 layers each side, F16: about 480 MB), for scenarios that need its real cost.
// --throttle-ms pauses after every 64 KiB of a large file, so a download lasts long enough to be
// watched and cancelled.
#include "hub/fakehub.h"
#include "llm/tinymodel.h"
#include "whisper/tinywhispermodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <iostream>

namespace {

using namespace quillora::test;

const QStringList whisperRepositories = {"openai/whisper-small", "openai/whisper-medium",
                                         "openai/whisper-large-v3-turbo"};
const QStringList languageModelRepositories = {"mlx-community/Llama-3.2-1B-Instruct-4bit",
                                               "mlx-community/Llama-3.2-3B-Instruct-4bit",
                                               "mlx-community/Qwen2.5-7B-Instruct-4bit"};

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void serveFolder(FakeHub &hub, const QStringList &repositories, const QString &folder)
{
    for (const QString &name : QDir(folder).entryList(QDir::Files)) {
        const QByteArray bytes = contentsOf(folder + '/' + name);
        for (const QString &repository : repositories)
            hub.addFile(repository, name, bytes, name.endsWith(QLatin1String(".safetensors")));
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr,
                     "usage: scenario_fakehub FOLDER [--whisper] [--whisper-small-shape] [--llm] [--throttle-ms N]\n");
        return 2;
    }
    const QString folder = arguments.takeFirst();
    FakeHub hub;
    if (arguments.contains(QLatin1String("--whisper"))) {
        const QString written = folder + QStringLiteral("/whisper");
        TinyWhisperSpec shape;
        if (arguments.contains(QLatin1String("--whisper-small-shape"))) {
            shape.dModel = 768;
            shape.heads = 12;
            shape.encoderLayers = 12;
            shape.decoderLayers = 12;
            shape.ffn = 3072;
            shape.dtype = quillora::ml::DType::F16;
        }
        if (!writeTinyWhisperModel(written.toStdString(), shape)) {
            std::fprintf(stderr, "could not write the Whisper model into %s\n", qPrintable(written));
            return 1;
        }
        serveFolder(hub, whisperRepositories, written);
    }
    if (arguments.contains(QLatin1String("--llm"))) {
        const QString written = folder + QStringLiteral("/llm");
        writeTinyModel(written.toStdString(), TinyModelSpec{});
        serveFolder(hub, languageModelRepositories, written);
    }
    const qsizetype throttle = arguments.indexOf(QLatin1String("--throttle-ms"));
    if (throttle >= 0 && throttle + 1 < arguments.size()) {
        const int pauseMs = arguments.at(throttle + 1).toInt();
        hub.setContentReply([pauseMs](const HttpRequest &request, const QByteArray &content) {
            HttpResponse reply = rangedReply(request, content);
            reply.chunked = true;
            reply.chunkBytes = 64 * 1024;
            reply.chunkDelayMs = pauseMs;
            return reply;
        });
    }
    std::printf("endpoint %s\n", qPrintable(hub.endpoint()));
    std::fflush(stdout);
    // The servers answer on threads of their own; this thread only waits for the end.
    while (std::cin.get() != EOF) {
    }
    return 0;
}
