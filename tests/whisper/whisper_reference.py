#!/usr/bin/env python3
"""Independent numpy forward pass of a Hugging Face layout Whisper checkpoint.

    whisper_reference.py mel <samples.f32> <n_mels> <out.f32>
    whisper_reference.py forward <model_dir> <mel.f32> <tokens,comma,separated> <encoder_out.f32> <logits_out.f32>

The mel holds num_mel_bins rows of any even number of frames (3000 for a full
window); a shorter window uses the first of the encoder's positions.

Written from the published formulas (openai/whisper audio.py and model.py), not
from the engine's code, so the C++ tests can compare against it.
"""
import json
import math
import struct
import sys

import numpy as np

DTYPES = {"F32": np.float32, "F16": np.float16, "BF16": None}


def load_safetensors(path):
    with open(path, "rb") as f:
        data = f.read()
    (n,) = struct.unpack("<Q", data[:8])
    header = json.loads(data[8:8 + n])
    base = 8 + n
    tensors = {}
    for name, info in header.items():
        if name == "__metadata__":
            continue
        begin, end = info["data_offsets"]
        raw = data[base + begin:base + end]
        if info["dtype"] == "BF16":
            bits = np.frombuffer(raw, dtype=np.uint16).astype(np.uint32) << 16
            array = bits.view(np.float32)
        else:
            array = np.frombuffer(raw, dtype=DTYPES[info["dtype"]])
        tensors[name] = array.astype(np.float64).reshape(info["shape"])
    return tensors


def slaney_mel_filters(n_mels, sr=16000, n_fft=400):
    f_sp = 200.0 / 3
    min_log_hz, min_log_mel, logstep = 1000.0, 15.0, math.log(6.4) / 27.0

    def hz_to_mel(f):
        return f / f_sp if f < min_log_hz else min_log_mel + math.log(f / min_log_hz) / logstep

    def mel_to_hz(m):
        return np.where(m >= min_log_mel, min_log_hz * np.exp(logstep * (m - min_log_mel)), f_sp * m)

    fftfreqs = np.linspace(0, sr / 2, 1 + n_fft // 2)
    mel_f = mel_to_hz(np.linspace(hz_to_mel(0.0), hz_to_mel(sr / 2), n_mels + 2))
    fdiff = np.diff(mel_f)
    ramps = mel_f[:, None] - fftfreqs[None, :]
    lower = -ramps[:-2] / fdiff[:-1, None]
    upper = ramps[2:] / fdiff[1:, None]
    weights = np.maximum(0, np.minimum(lower, upper))
    enorm = 2.0 / (mel_f[2:n_mels + 2] - mel_f[:n_mels])
    return weights * enorm[:, None]


def log_mel(samples, n_mels):
    audio = np.concatenate([samples.astype(np.float64), np.zeros(480000)])
    padded = np.pad(audio, 200, mode="reflect")
    frames = 1 + (len(padded) - 400) // 160
    window = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(400) / 400)
    index = np.arange(400)[None, :] + 160 * np.arange(frames)[:, None]
    spectrum = np.fft.rfft(padded[index] * window, axis=1)
    power = np.abs(spectrum[:-1]) ** 2
    mel = slaney_mel_filters(n_mels) @ power.T
    log_spec = np.log10(np.maximum(mel, 1e-10))
    log_spec = np.maximum(log_spec, log_spec.max() - 8.0)
    return (log_spec + 4.0) / 4.0


def layer_norm(x, w, b):
    mean = x.mean(-1, keepdims=True)
    var = ((x - mean) ** 2).mean(-1, keepdims=True)
    return (x - mean) / np.sqrt(var + 1e-5) * w + b


_erf = np.vectorize(math.erf)


def gelu(x):
    return 0.5 * x * (1 + _erf(x / math.sqrt(2)))


def softmax(x):
    e = np.exp(x - x.max(-1, keepdims=True))
    return e / e.sum(-1, keepdims=True)


def attention(t, prefix, x, source, heads, causal):
    q = x @ t[prefix + "q_proj.weight"].T + t[prefix + "q_proj.bias"]
    k = source @ t[prefix + "k_proj.weight"].T
    v = source @ t[prefix + "v_proj.weight"].T + t[prefix + "v_proj.bias"]
    d = q.shape[-1]
    hd = d // heads
    out = np.zeros_like(q)
    for h in range(heads):
        s = slice(h * hd, (h + 1) * hd)
        scores = q[:, s] @ k[:, s].T / math.sqrt(hd)
        if causal:
            scores = scores + np.triu(np.full(scores.shape, -np.inf), 1)
        out[:, s] = softmax(scores) @ v[:, s]
    return out @ t[prefix + "out_proj.weight"].T + t[prefix + "out_proj.bias"]


def mlp(t, prefix, x):
    h = layer_norm(x, t[prefix + "final_layer_norm.weight"], t[prefix + "final_layer_norm.bias"])
    h = gelu(h @ t[prefix + "fc1.weight"].T + t[prefix + "fc1.bias"])
    return h @ t[prefix + "fc2.weight"].T + t[prefix + "fc2.bias"]


def conv1d(x, w, b, stride):
    # x [channels, frames], w [out, in, 3], padding 1
    padded = np.pad(x, ((0, 0), (1, 1)))
    frames = (x.shape[1] + 2 - 3) // stride + 1
    out = np.zeros((w.shape[0], frames))
    for k in range(3):
        out += w[:, :, k] @ padded[:, k:k + stride * (frames - 1) + 1:stride]
    return out + b[:, None]


def forward(model_dir, mel, tokens):
    cfg = json.load(open(model_dir + "/config.json"))
    t = load_safetensors(model_dir + "/model.safetensors")
    heads = cfg["encoder_attention_heads"]
    x = gelu(conv1d(mel, t["model.encoder.conv1.weight"], t["model.encoder.conv1.bias"], 1))
    x = gelu(conv1d(x, t["model.encoder.conv2.weight"], t["model.encoder.conv2.bias"], 2)).T
    x = x + t["model.encoder.embed_positions.weight"][: x.shape[0]]
    for i in range(cfg["encoder_layers"]):
        p = "model.encoder.layers.%d." % i
        h = layer_norm(x, t[p + "self_attn_layer_norm.weight"], t[p + "self_attn_layer_norm.bias"])
        x = x + attention(t, p + "self_attn.", h, h, heads, False)
        x = x + mlp(t, p, x)
    enc = layer_norm(x, t["model.encoder.layer_norm.weight"], t["model.encoder.layer_norm.bias"])

    emb = t["model.decoder.embed_tokens.weight"]
    y = emb[tokens] + t["model.decoder.embed_positions.weight"][: len(tokens)]
    for i in range(cfg["decoder_layers"]):
        p = "model.decoder.layers.%d." % i
        h = layer_norm(y, t[p + "self_attn_layer_norm.weight"], t[p + "self_attn_layer_norm.bias"])
        y = y + attention(t, p + "self_attn.", h, h, heads, True)
        h = layer_norm(y, t[p + "encoder_attn_layer_norm.weight"], t[p + "encoder_attn_layer_norm.bias"])
        y = y + attention(t, p + "encoder_attn.", h, enc, heads, False)
        y = y + mlp(t, p, y)
    y = layer_norm(y, t["model.decoder.layer_norm.weight"], t["model.decoder.layer_norm.bias"])
    return enc, y @ emb.T


def main():
    if sys.argv[1] == "mel":
        samples = np.fromfile(sys.argv[2], dtype=np.float32)
        log_mel(samples, int(sys.argv[3])).astype(np.float32).tofile(sys.argv[4])
    elif sys.argv[1] == "forward":
        cfg = json.load(open(sys.argv[2] + "/config.json"))
        mel = np.fromfile(sys.argv[3], dtype=np.float32).astype(np.float64).reshape(cfg["num_mel_bins"], -1)
        tokens = [int(v) for v in sys.argv[4].split(",")]
        enc, logits = forward(sys.argv[2], mel, tokens)
        enc.astype(np.float32).tofile(sys.argv[5])
        logits.astype(np.float32).tofile(sys.argv[6])


if __name__ == "__main__":
    main()
