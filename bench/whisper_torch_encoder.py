#!/usr/bin/env python3
"""A plain PyTorch CPU Whisper encoder at the small model's dimensions, random
weights, float32 under torch.no_grad(): the side-by-side figure for
bench_whisper. Prints the median seconds per 30-second window."""
import argparse
import statistics
import time

import torch
import torch.nn.functional as F

D, LAYERS, HEADS, FFN, MELS, SOURCES = 768, 12, 12, 3072, 80, 1500


def layer_weights():
    r = lambda *shape: torch.randn(*shape) * 0.02
    return {
        "ln1": (torch.ones(D), torch.zeros(D)), "q": (r(D, D), r(D)), "k": r(D, D), "v": (r(D, D), r(D)),
        "out": (r(D, D), r(D)), "ln2": (torch.ones(D), torch.zeros(D)), "fc1": (r(FFN, D), r(FFN)),
        "fc2": (r(D, FFN), r(D)),
    }


def encoder(mel, conv1, conv2, positions, layers):
    x = F.gelu(F.conv1d(mel, *conv1, padding=1))
    x = F.gelu(F.conv1d(x, *conv2, stride=2, padding=1)).permute(0, 2, 1) + positions
    for w in layers:
        h = F.layer_norm(x, (D,), *w["ln1"])
        split = lambda t: t.view(1, SOURCES, HEADS, D // HEADS).transpose(1, 2)
        q, k, v = split(F.linear(h, *w["q"])), split(F.linear(h, w["k"])), split(F.linear(h, *w["v"]))
        scores = (q @ k.transpose(-1, -2)) / (D // HEADS) ** 0.5
        attended = (scores.softmax(-1) @ v).transpose(1, 2).reshape(1, SOURCES, D)
        x = x + F.linear(attended, *w["out"])
        h = F.layer_norm(x, (D,), *w["ln2"])
        x = x + F.linear(F.gelu(F.linear(h, *w["fc1"])), *w["fc2"])
    return F.layer_norm(x, (D,))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--threads", type=int, required=True)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    torch.set_num_threads(args.threads)
    torch.manual_seed(0)
    mel = torch.randn(1, MELS, 2 * SOURCES)
    conv1 = (torch.randn(D, MELS, 3) * 0.06, torch.zeros(D))
    conv2 = (torch.randn(D, D, 3) * 0.02, torch.zeros(D))
    positions = torch.randn(SOURCES, D) * 0.5
    layers = [layer_weights() for _ in range(LAYERS)]
    times = []
    with torch.no_grad():
        encoder(mel, conv1, conv2, positions, layers)
        for _ in range(args.rounds):
            start = time.perf_counter()
            encoder(mel, conv1, conv2, positions, layers)
            times.append(time.perf_counter() - start)
    print(f"{statistics.median(times):.6f}")


if __name__ == "__main__":
    main()
