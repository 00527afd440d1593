#!/usr/bin/env python3
"""Independent float64 reference for the local language-model tests.

Reads an MLX-layout model folder (config.json, safetensors shards, 4-bit
group-wise affine weights) with numpy only and prints the next-token logits
after the given token ids as JSON. Usage: reference_forward.py FOLDER ID...
"""
import json
import math
import os
import struct
import sys

import numpy as np


def read_tensors(folder):
    single = os.path.join(folder, "model.safetensors")
    if os.path.exists(single):
        files = [single]
    else:
        with open(os.path.join(folder, "model.safetensors.index.json")) as f:
            files = sorted({os.path.join(folder, name) for name in json.load(f)["weight_map"].values()})
    tensors = {}
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        (length,) = struct.unpack("<Q", data[:8])
        header = json.loads(data[8:8 + length])
        base = 8 + length
        for name, entry in header.items():
            if name == "__metadata__":
                continue
            begin, end = entry["data_offsets"]
            raw = data[base + begin:base + end]
            dtype = entry["dtype"]
            if dtype == "BF16":
                values = (np.frombuffer(raw, np.uint16).astype(np.uint32) << 16).view(np.float32)
            elif dtype == "F16":
                values = np.frombuffer(raw, np.float16).astype(np.float32)
            elif dtype == "F32":
                values = np.frombuffer(raw, np.float32)
            elif dtype == "U32":
                values = np.frombuffer(raw, np.uint32)
            else:
                raise ValueError(dtype)
            tensors[name] = values.reshape(entry["shape"])
    return tensors


def matrix(tensors, config, path):
    if path + ".scales" not in tensors:
        return tensors[path + ".weight"].astype(np.float64)
    quant = config["quantization"].get(path) or config["quantization"]
    group, bits = quant["group_size"], quant["bits"]
    words = tensors[path + ".weight"]
    shifts = np.arange(0, 32, bits, dtype=np.uint32)
    codes = ((words[..., None] >> shifts) & ((1 << bits) - 1)).reshape(words.shape[0], -1).astype(np.float64)
    scales = np.repeat(tensors[path + ".scales"].astype(np.float64), group, axis=1)
    biases = np.repeat(tensors[path + ".biases"].astype(np.float64), group, axis=1)
    return scales * codes + biases


def inverse_frequencies(config, head_dim):
    theta = config.get("rope_theta", 10000.0)
    freqs = theta ** (-np.arange(0, head_dim, 2, dtype=np.float64) / head_dim)
    scaling = config.get("rope_scaling")
    if scaling and scaling.get("rope_type") == "llama3":
        factor, low, high = scaling["factor"], scaling["low_freq_factor"], scaling["high_freq_factor"]
        original = scaling["original_max_position_embeddings"]
        out = []
        for f in freqs:
            wavelength = 2 * math.pi / f
            if wavelength < original / high:
                out.append(f)
            elif wavelength > original / low:
                out.append(f / factor)
            else:
                smooth = (original / wavelength - low) / (high - low)
                out.append((1 - smooth) * f / factor + smooth * f)
        freqs = np.array(out)
    return freqs


def main():
    folder = sys.argv[1]
    tokens = [int(t) for t in sys.argv[2:]]
    with open(os.path.join(folder, "config.json")) as f:
        config = json.load(f)
    t = read_tensors(folder)
    hidden = config["hidden_size"]
    heads = config["num_attention_heads"]
    kv_heads = config.get("num_key_value_heads", heads)
    head_dim = config.get("head_dim") or hidden // heads
    eps = config["rms_norm_eps"]
    qwen = config["model_type"] == "qwen2"

    def norm(x, name):
        return x / np.sqrt((x * x).mean(-1, keepdims=True) + eps) * t[name].astype(np.float64)

    def proj(x, path, bias=False):
        y = x @ matrix(t, config, path).T
        if bias:
            y = y + t[path + ".bias"].astype(np.float64)
        return y

    n = len(tokens)
    positions = np.arange(n, dtype=np.float64)
    angles = positions[:, None] * inverse_frequencies(config, head_dim)[None, :]
    cos, sin = np.cos(angles)[:, None, :], np.sin(angles)[:, None, :]

    def rope(x):
        first, second = x[..., :head_dim // 2], x[..., head_dim // 2:]
        return np.concatenate([first * cos - second * sin, second * cos + first * sin], axis=-1)

    x = matrix(t, config, "model.embed_tokens")[tokens]
    mask = np.triu(np.full((n, n), -np.inf), 1)
    for layer in range(config["num_hidden_layers"]):
        p = "model.layers.%d." % layer
        h = norm(x, p + "input_layernorm.weight")
        q = rope(proj(h, p + "self_attn.q_proj", qwen).reshape(n, heads, head_dim))
        k = rope(proj(h, p + "self_attn.k_proj", qwen).reshape(n, kv_heads, head_dim))
        v = proj(h, p + "self_attn.v_proj", qwen).reshape(n, kv_heads, head_dim)
        out = np.zeros((n, heads, head_dim))
        for head in range(heads):
            kv = head // (heads // kv_heads)
            scores = q[:, head] @ k[:, kv].T / math.sqrt(head_dim) + mask
            weights = np.exp(scores - scores.max(-1, keepdims=True))
            weights /= weights.sum(-1, keepdims=True)
            out[:, head] = weights @ v[:, kv]
        x = x + proj(out.reshape(n, -1), p + "self_attn.o_proj")
        h = norm(x, p + "post_attention_layernorm.weight")
        gate = proj(h, p + "mlp.gate_proj")
        x = x + proj(gate / (1 + np.exp(-gate)) * proj(h, p + "mlp.up_proj"), p + "mlp.down_proj")
    last = norm(x[-1:], "model.norm.weight")
    head = "model.embed_tokens" if config.get("tie_word_embeddings", False) else "lm_head"
    print(json.dumps((last @ matrix(t, config, head).T)[0].tolist()))


if __name__ == "__main__":
    main()
