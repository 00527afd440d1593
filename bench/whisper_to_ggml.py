#!/usr/bin/env python3
"""Writes the bench's Whisper checkpoint as a whisper.cpp model file, F16, so both
engines run the same weights.

The input is a folder in the Hugging Face layout (config.json, tokenizer.json and
an F32 model.safetensors); the output is whisper.cpp's own format: a header of
hyper-parameters, the mel filterbank, the text vocabulary, then every tensor
under whisper.cpp's names, matrices as F16 and vectors as F32. The filterbank
is the Slaney one our front end computes, so both front ends use the same one.
Needs only numpy.

    bench/whisper_to_ggml.py MODEL_FOLDER OUTPUT.bin
"""
import json
import struct
import sys
from pathlib import Path

import numpy as np

from safetensorsfile import read_safetensors

MAGIC = 0x67676D6C  # "ggml"
SAMPLE_RATE, FFT_SIZE = 16000, 400

# Our names (after "model.encoder." / "model.decoder.") to whisper.cpp's.
MODULES = {
    "self_attn.q_proj": "attn.query",
    "self_attn.k_proj": "attn.key",
    "self_attn.v_proj": "attn.value",
    "self_attn.out_proj": "attn.out",
    "self_attn_layer_norm": "attn_ln",
    "encoder_attn.q_proj": "cross_attn.query",
    "encoder_attn.k_proj": "cross_attn.key",
    "encoder_attn.v_proj": "cross_attn.value",
    "encoder_attn.out_proj": "cross_attn.out",
    "encoder_attn_layer_norm": "cross_attn_ln",
    "fc1": "mlp.0",
    "fc2": "mlp.2",
    "final_layer_norm": "mlp_ln",
}
TOP_LEVEL = {
    "encoder.layer_norm.weight": "encoder.ln_post.weight",
    "encoder.layer_norm.bias": "encoder.ln_post.bias",
    "encoder.embed_positions.weight": "encoder.positional_embedding",
    "decoder.layer_norm.weight": "decoder.ln.weight",
    "decoder.layer_norm.bias": "decoder.ln.bias",
    "decoder.embed_positions.weight": "decoder.positional_embedding",
    "decoder.embed_tokens.weight": "decoder.token_embedding.weight",
}
KEPT_F32 = {"encoder.positional_embedding", "decoder.positional_embedding"}



def ggml_name(name):
    parts = name.split(".")[1:]  # drop "model."
    if parts[1] == "layers":
        module = ".".join(parts[3:-1])
        return ".".join([parts[0], "blocks", parts[2], MODULES[module], parts[-1]])
    return TOP_LEVEL.get(".".join(parts), ".".join(parts))


def slaney_filters(mels):
    """librosa's mel filterbank (Slaney scale and area norm), as our front end computes it."""
    def hz_to_mel(hz):
        hz = np.asarray(hz, dtype=np.float64)
        linear = hz * 3.0 / 200.0
        return np.where(hz >= 1000.0, 15.0 + np.log(np.maximum(hz, 1e-9) / 1000.0) / (np.log(6.4) / 27.0), linear)

    def mel_to_hz(mel):
        mel = np.asarray(mel, dtype=np.float64)
        return np.where(mel >= 15.0, 1000.0 * np.exp((np.log(6.4) / 27.0) * (mel - 15.0)), mel * 200.0 / 3.0)

    bins = FFT_SIZE // 2 + 1
    centres = mel_to_hz(np.linspace(hz_to_mel(0.0), hz_to_mel(SAMPLE_RATE / 2), mels + 2))
    hz = np.arange(bins) * SAMPLE_RATE / FFT_SIZE
    filters = np.zeros((mels, bins))
    for m in range(mels):
        left, centre, right = centres[m:m + 3]
        rising = (hz - left) / (centre - left)
        falling = (right - hz) / (right - centre)
        filters[m] = np.maximum(0.0, np.minimum(rising, falling)) * 2.0 / (right - left)
    return filters.astype(np.float32)


def byte_decoder():
    """GPT-2's map from the printable characters of token strings back to bytes."""
    printable = list(range(ord("!"), ord("~") + 1)) + list(range(0xA1, 0xAD)) + list(range(0xAE, 0x100))
    characters = printable[:]
    extra = 0
    for b in range(256):
        if b not in printable:
            printable.append(b)
            characters.append(256 + extra)
            extra += 1
    return {chr(c): b for b, c in zip(printable, characters)}


def write_tensor(out, name, array):
    array = np.asarray(array)
    if name in ("encoder.conv1.bias", "encoder.conv2.bias"):
        array = array.reshape(array.shape[0], 1)
    half = array.ndim >= 2 and name not in KEPT_F32 and not name.endswith(".bias")
    array = np.ascontiguousarray(array, dtype=np.float16 if half else np.float32)
    encoded = name.encode()
    out.write(struct.pack("<iii", array.ndim, len(encoded), 1 if half else 0))
    for size in reversed(array.shape):
        out.write(struct.pack("<i", size))
    out.write(encoded)
    array.tofile(out)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, target = Path(sys.argv[1]), Path(sys.argv[2])
    config = json.loads((folder / "config.json").read_text())
    vocab = json.loads((folder / "tokenizer.json").read_text(encoding="utf-8"))["model"]["vocab"]
    tensors = read_safetensors(folder / "model.safetensors")

    with open(target, "wb") as out:
        header = [MAGIC, config["vocab_size"], config["max_source_positions"], config["d_model"],
                  config["encoder_attention_heads"], config["encoder_layers"], config["max_target_positions"],
                  config["d_model"], config["decoder_attention_heads"], config["decoder_layers"],
                  config["num_mel_bins"], 1]  # 1: F16 matrices
        out.write(struct.pack("<12i", *header))
        filters = slaney_filters(config["num_mel_bins"])
        out.write(struct.pack("<ii", *filters.shape))
        filters.tofile(out)

        decode = byte_decoder()
        words = sorted(vocab.items(), key=lambda item: item[1])
        out.write(struct.pack("<i", len(words)))
        for word, _ in words:
            text = bytes(decode[c] for c in word)
            out.write(struct.pack("<i", len(text)))
            out.write(text)

        for name, array in tensors.items():
            write_tensor(out, ggml_name(name), array)
    return 0


if __name__ == "__main__":
    sys.exit(main())
