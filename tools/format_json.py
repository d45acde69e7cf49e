#!/usr/bin/env python3
"""Rewrites JSON asset files in the house layout: objects indented by two spaces,
short arrays of numbers and strings on one line. Usage: format_json.py FILE..."""
import collections
import json
import sys


def dump(v, indent=0):
    pad = "  " * indent
    if isinstance(v, dict):
        if not v:
            return "{}"
        items = [f'{pad}  {json.dumps(k, ensure_ascii=False)}: {dump(x, indent + 1)}' for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(v, list):
        flat = all(not isinstance(x, (dict, list)) for x in v) or all(
            isinstance(x, list) and all(not isinstance(y, (dict, list)) for y in x) for x in v)
        if flat:
            text = "[" + ", ".join(dump(x) for x in v) + "]"
            if len(text) <= 100:
                return text
        if not v:
            return "[]"
        return "[\n" + ",\n".join(pad + "  " + dump(x, indent + 1) for x in v) + "\n" + pad + "]"
    return json.dumps(v, ensure_ascii=False)


for path in sys.argv[1:]:
    with open(path, encoding="utf-8") as f:
        data = json.load(f, object_pairs_hook=collections.OrderedDict)
    with open(path, "w", encoding="utf-8") as f:
        f.write(dump(data) + "\n")
