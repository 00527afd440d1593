#!/usr/bin/env python3
"""bench_localllm beside a peer engine, in the same rounds on the same machine.

The peer is a built llama.cpp `llama-bench`, named by QUILLORA_PEER_LLAMA_BENCH,
running a GGUF file of the same dimensions (Llama-3.2-1B, 4-bit Q4_0) named by
QUILLORA_PEER_MODEL. No Debian package provides one, so without both this
prints "skipped" and exits 0. Each round runs our decode and prefill, then the
peer's 64-token generation and 512-token prompt, and prints both; the last
lines give the medians over the rounds and our speed as a multiple of the
peer's.

    bench/localllm_peer.py --ours build/bench/bench_localllm --threads 8 --rounds 3
"""
import argparse
import json
import os
import statistics
import subprocess
import sys


def ours(binary, threads):
    """Our decode median tokens/s, its share of the bandwidth bound, and prefill tokens/s."""
    output = subprocess.run(
        [binary, f"--threads={threads}", "--benchmark_filter=Decode|Prefill", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    runs = {run["name"].split("/")[0]: run for run in json.loads(output)["benchmarks"]}
    decode, prefill = runs["BM_Decode"], runs["BM_Prefill512"]
    return decode["median_tokens_per_s"], decode["of_bound"], prefill["tokens_per_s"]


def peer(binary, model, threads):
    """The peer's generation and prompt tokens/s from its JSON-lines rows."""
    output = subprocess.run(
        [binary, "-m", model, "-t", str(threads), "-p", "512", "-n", "64", "-r", "3", "-o", "jsonl"],
        check=True, capture_output=True, text=True).stdout
    generation = prompt = None
    for line in output.splitlines():
        if not line.startswith("{"):
            continue
        row = json.loads(line)
        if row.get("n_gen", 0) > 0 and row.get("n_prompt", 0) == 0:
            generation = row["avg_ts"]
        elif row.get("n_prompt", 0) > 0 and row.get("n_gen", 0) == 0:
            prompt = row["avg_ts"]
    if generation is None or prompt is None:
        raise RuntimeError("the peer printed no generation and prompt rows")
    return generation, prompt


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ours", default="build/bench/bench_localllm", help="path of bench_localllm")
    parser.add_argument("--threads", type=int, default=8)
    parser.add_argument("--rounds", type=int, default=3)
    arguments = parser.parse_args()

    peer_binary = os.environ.get("QUILLORA_PEER_LLAMA_BENCH", "")
    peer_model = os.environ.get("QUILLORA_PEER_MODEL", "")
    if not (os.access(peer_binary, os.X_OK) and os.path.isfile(peer_model)):
        print("skipped: set QUILLORA_PEER_LLAMA_BENCH to a built llama-bench and QUILLORA_PEER_MODEL to its model")
        return 0

    rows = []
    for round_number in range(1, arguments.rounds + 1):
        decode, share, prefill = ours(arguments.ours, arguments.threads)
        peer_decode, peer_prefill = peer(peer_binary, peer_model, arguments.threads)
        rows.append((decode, share, prefill, peer_decode, peer_prefill))
        print(f"round {round_number}: decode {decode:.1f} tokens/s ({share:.0%} of the bound), peer {peer_decode:.1f};"
              f" prefill {prefill:.0f} tokens/s, peer {peer_prefill:.0f}")
    decode, share, prefill, peer_decode, peer_prefill = (statistics.median(column) for column in zip(*rows))
    print(f"median decode: {decode:.1f} tokens/s, {share:.0%} of the bound, {decode / peer_decode:.2f}x the peer")
    print(f"median prefill: {prefill:.0f} tokens/s, {prefill / peer_prefill:.2f}x the peer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
