#pragma once

// The instruction sets the language model's kernels are compiled for, one
// function at a time, so one build runs on every x86-64 CPU and picks its
// kernels at start.
#define QUILLORA_TARGET_AVX2 "avx2,fma,f16c"
#define QUILLORA_TARGET_AVXVNNI "avx2,fma,f16c,avxvnni"
#define QUILLORA_TARGET_VNNI "avx2,fma,f16c,avx512f,avx512bw,avx512vl,avx512vnni"
