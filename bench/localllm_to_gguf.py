#!/usr/bin/env python3
"""Writes the bench's 4-bit Llama model as a GGUF file of type Q4_0 for llama.cpp,
without loss, so both engines run the same weights.

The input is a folder in the MLX layout (config.json, tokenizer.json, one
model.safetensors of 4-bit matrices in groups of 64 with F16 scales and biases).
Q4_0 stores w = d · (q − 8) per block of 32, so a group converts exactly when
its bias is −8 × its scale, as the bench's generator makes them; any other
group stops the conversion. Query and key rows are reordered per head from the
Hugging Face rotation (dimension i turns with i + d/2) to llama.cpp's (i with
i + 1); rows are quantised independently, so that is exact too. Llama 3's RoPE
scaling goes in as llama.cpp's per-frequency factors. The vocabulary is the
tokenizer's tokens, then placeholders up to the embedding's rows.

Needs numpy and llama.cpp's own gguf-py (PYTHONPATH=<llama.cpp>/gguf-py).

    bench/localllm_to_gguf.py MODEL_FOLDER OUTPUT.gguf
"""
import json
import math
import sys
from pathlib import Path

import numpy as np

import gguf

from safetensorsfile import read_safetensors

GROUP, BLOCK = 64, 32



def q4_0_rows(words, scales, biases):
    """MLX 4-bit rows (codes least significant nibble first) as Q4_0 blocks, one byte row per matrix row."""
    if not np.array_equal(biases.astype(np.float32), -8.0 * scales.astype(np.float32)):
        raise ValueError("a group's bias is not -8 x its scale, so Q4_0 cannot hold it exactly")
    rows, cols = words.shape[0], words.shape[1] * 8
    packed = np.ascontiguousarray(words).view(np.uint8).reshape(rows, cols // 2)
    codes = np.empty((rows, cols), dtype=np.uint8)
    codes[:, 0::2] = packed & 0x0F
    codes[:, 1::2] = packed >> 4
    blocks = codes.reshape(rows, cols // BLOCK, BLOCK)
    quants = blocks[:, :, :BLOCK // 2] | (blocks[:, :, BLOCK // 2:] << 4)
    # Both blocks of a 64-group share its scale.
    d = np.repeat(scales.astype(np.float16), GROUP // BLOCK, axis=1).view(np.uint8).reshape(rows, -1, 2)
    return np.concatenate([d, quants], axis=2).reshape(rows, -1)


def rotation_order(rows, head_dim):
    """Row order that turns Hugging Face's half-split RoPE pairs into adjacent ones."""
    half = head_dim // 2
    within = np.stack([np.arange(half), np.arange(half) + half], axis=1).reshape(-1)
    return (np.arange(rows // head_dim)[:, None] * head_dim + within[None, :]).reshape(-1)


def llama3_rope_factors(config, head_dim):
    scaling = config["rope_scaling"]
    factor, low, high = scaling["factor"], scaling["low_freq_factor"], scaling["high_freq_factor"]
    original = scaling["original_max_position_embeddings"]
    factors = []
    for i in range(head_dim // 2):
        frequency = config["rope_theta"] ** (-2.0 * i / head_dim)
        wavelength = 2.0 * math.pi / frequency
        if wavelength < original / high:
            factors.append(1.0)
        elif wavelength > original / low:
            factors.append(factor)
        else:
            smooth = (original / wavelength - low) / (high - low)
            factors.append(1.0 / ((1.0 - smooth) / factor + smooth))
    return np.array(factors, dtype=np.float32)


def vocabulary(tokenizer, rows):
    tokens = {}
    for text, index in tokenizer["model"]["vocab"].items():
        tokens[index] = (text, gguf.TokenType.NORMAL)
    for added in tokenizer.get("added_tokens", []):
        tokens[added["id"]] = (added["content"], gguf.TokenType.CONTROL)
    texts, types = [], []
    for index in range(rows):
        text, kind = tokens.get(index, (f"[placeholder {index}]", gguf.TokenType.UNUSED))
        texts.append(text)
        types.append(kind)
    merges = [m if isinstance(m, str) else " ".join(m) for m in tokenizer["model"].get("merges", [])]
    return texts, types, merges


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    folder, target = Path(sys.argv[1]), Path(sys.argv[2])
    config = json.loads((folder / "config.json").read_text())
    tokenizer = json.loads((folder / "tokenizer.json").read_text(encoding="utf-8"))
    tensors = read_safetensors(folder / "model.safetensors")
    quantization = config["quantization"]
    if quantization["bits"] != 4 or quantization["group_size"] != GROUP or not config.get("tie_word_embeddings"):
        raise SystemExit("only tied 4-bit models in groups of 64 convert to Q4_0")

    heads, kv_heads = config["num_attention_heads"], config["num_key_value_heads"]
    head_dim = config.get("head_dim", config["hidden_size"] // heads)
    writer = gguf.GGUFWriter(str(target), "llama")
    writer.add_name("Quillora bench model")
    writer.add_context_length(config["max_position_embeddings"])
    writer.add_embedding_length(config["hidden_size"])
    writer.add_block_count(config["num_hidden_layers"])
    writer.add_feed_forward_length(config["intermediate_size"])
    writer.add_head_count(heads)
    writer.add_head_count_kv(kv_heads)
    writer.add_rope_dimension_count(head_dim)
    writer.add_rope_freq_base(config["rope_theta"])
    writer.add_layer_norm_rms_eps(config["rms_norm_eps"])
    writer.add_file_type(gguf.LlamaFileType.MOSTLY_Q4_0)

    rows = tensors["model.embed_tokens.weight"].shape[0]
    writer.add_vocab_size(rows)
    texts, types, merges = vocabulary(tokenizer, rows)
    writer.add_tokenizer_model("gpt2")
    writer.add_tokenizer_pre("llama-bpe")
    writer.add_token_list(texts)
    writer.add_token_types(types)
    writer.add_token_merges(merges)
    eos = config["eos_token_id"]
    writer.add_eos_token_id(eos[0] if isinstance(eos, list) else eos)
    writer.add_add_bos_token(False)

    def quantized(path, our_name, order=None):
        words, scales, biases = (tensors[f"{path}.{part}"] for part in ("weight", "scales", "biases"))
        if order is not None:
            words, scales, biases = words[order], scales[order], biases[order]
        blocks = q4_0_rows(words, scales, biases)
        writer.add_tensor(our_name, blocks, raw_shape=blocks.shape, raw_dtype=gguf.GGMLQuantizationType.Q4_0)

    def norm(path, our_name):
        writer.add_tensor(our_name, np.asarray(tensors[path], dtype=np.float32))

    quantized("model.embed_tokens", "token_embd.weight")
    norm("model.norm.weight", "output_norm.weight")
    if config.get("rope_scaling", {}).get("rope_type") == "llama3":
        writer.add_tensor("rope_freqs.weight", llama3_rope_factors(config, head_dim))
    query_order = rotation_order(heads * head_dim, head_dim)
    key_order = rotation_order(kv_heads * head_dim, head_dim)
    for layer in range(config["num_hidden_layers"]):
        p, b = f"model.layers.{layer}.", f"blk.{layer}."
        norm(p + "input_layernorm.weight", b + "attn_norm.weight")
        norm(p + "post_attention_layernorm.weight", b + "ffn_norm.weight")
        quantized(p + "self_attn.q_proj", b + "attn_q.weight", query_order)
        quantized(p + "self_attn.k_proj", b + "attn_k.weight", key_order)
        quantized(p + "self_attn.v_proj", b + "attn_v.weight")
        quantized(p + "self_attn.o_proj", b + "attn_output.weight")
        quantized(p + "mlp.gate_proj", b + "ffn_gate.weight")
        quantized(p + "mlp.up_proj", b + "ffn_up.weight")
        quantized(p + "mlp.down_proj", b + "ffn_down.weight")

    writer.write_header_to_file()
    writer.write_kv_data_to_file()
    writer.write_tensors_to_file()
    writer.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
