"""The tensors of a safetensors file, for the benches' weight converters."""
import json

import numpy as np

TYPES = {"F32": "<f4", "F16": "<f2", "U32": "<u4"}


def read_safetensors(path):
    """Each tensor as a read-only numpy view of the mapped file."""
    data = np.memmap(path, dtype=np.uint8, mode="r")
    length = int(np.frombuffer(data[:8].tobytes(), dtype="<u8")[0])
    header = json.loads(data[8:8 + length].tobytes())
    body = 8 + length
    tensors = {}
    for name, entry in header.items():
        if name == "__metadata__":
            continue
        begin, end = entry["data_offsets"]
        tensors[name] = data[body + begin:body + end].view(TYPES[entry["dtype"]]).reshape(entry["shape"])
    return tensors
