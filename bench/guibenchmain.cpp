#include <QGuiApplication>

#include <benchmark/benchmark.h>

// The main of the benches that lay out text with real fonts or drive views: they
// need a QGuiApplication, on the offscreen platform unless one is chosen.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
