quillora_add_bench(bench_export GUI SOURCES export_bench.cpp LIBS quillora_export Qt6::Gui)
