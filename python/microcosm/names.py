"""Names of substrates and populations: from a model script, the way the
simulator derives them, and from the codes of the registry."""

import re


class ModelNames:
    def __init__(self):
        self.ns = []
        self.ss = []
        self.populations = []  # declared populations and phages, in order


def script_names(text):
    """The substrate and population names a script declares (block names or
    N1.., list form N0..; POP_NAME or P<n>, P<n>(PHAGE))."""
    names = ModelNames()
    lines = [line.rstrip("\r") for line in text.split("\n")]
    lines = [line for line in lines if len(line) > 2]
    start = next((i for i, line in enumerate(lines) if line.lower() == "declare"), None)
    if start is None:
        return names

    def split(line):
        parts = line.split("=")
        key = parts[0].upper().strip()
        value = parts[1] if len(parts) > 1 else None
        return key, value

    ns_count = ss_count = 0
    block_ns, block_ss = [], []
    block_used = False
    volume_after_block = False
    i = start + 1
    while i < len(lines):
        line = lines[i]
        low = line.lower()
        if low == "end declare":
            break
        key, value = split(line)
        if key.startswith("/"):
            i += 1
            continue
        if key in ("NONSPECIFIC", "NONSPEC", "NONSPECIFIC SUBSTRATES") and value is not None:
            ns_count = int(value.strip() or 0)
        elif key in ("SPECIFIC", "SPEC", "SPECIFIC SUBSTRATES") and value is not None:
            ss_count = int(value.strip() or 0)
        elif key in ("VOLUME", "ENV_VOLUME", "ENVIRONMENT_VOLUME"):
            if block_used:
                volume_after_block = True
        elif key == "SUBSTRATES":
            block_used = True
            volume_after_block = False
            i += 1
            kind, name = None, ""
            while i < len(lines) and not lines[i].lower().startswith("end substrates"):
                sub = lines[i]
                subkey, subvalue = split(sub)
                if sub.startswith("/"):
                    pass
                elif kind is None and subkey in ("NSUB", "SSUB"):
                    kind, name = subkey, ""
                elif kind is not None and sub.upper().startswith("END " + kind):
                    (block_ns if kind == "NSUB" else block_ss).append(name)
                    kind = None
                elif kind is not None and subkey == "SUB_NAME" and subvalue is not None:
                    name = subvalue.strip()
                i += 1
        elif key in ("POPULATION", "POP", "P", "PHAGE_POPULATION", "PHAGE", "PH"):
            phage = key in ("PHAGE_POPULATION", "PHAGE", "PH")
            number = len(names.populations) + 1
            name = None
            i += 1
            while i < len(lines):
                sub = lines[i]
                lowsub = sub.lower()
                if lowsub.startswith("end pop") or (phage and lowsub.startswith("end phage")):
                    break
                subkey, subvalue = split(sub)
                if not sub.startswith("/") and subkey == "POP_NAME" and subvalue is not None:
                    name = subvalue.strip()
                i += 1
            if name is None:
                name = "P%d%s" % (number, "(PHAGE)" if phage else "")
            names.populations.append(name)
        i += 1

    if block_used and not volume_after_block:
        names.ns = [n or "N%d" % (k + 1) for k, n in enumerate(block_ns)]
        names.ss = [n or "S%d" % (k + 1) for k, n in enumerate(block_ss)]
    elif block_used:
        names.ns = ["N%d" % k for k in range(len(block_ns))]
        names.ss = ["S%d" % k for k in range(len(block_ss))]
    else:
        names.ns = ["N%d" % k for k in range(ns_count)]
        names.ss = ["S%d" % k for k in range(ss_count)]
    return names


def read_script_names(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return script_names(f.read())


def population_labels(names, codes):
    """Declared names first; populations that appeared during the run are
    named like their biography files: Pop<n>, Inf<n> (infected) or Phage<n>."""
    labels = list(names.populations[:len(codes)])
    for k in range(len(labels), len(codes)):
        groups = [g.strip() for g in codes[k].split("|")]
        if re.search(r"phages: 0\b", codes[k]) or len(groups) < 4:
            prefix = "Pop"
        elif not any(groups[1:4]):
            prefix = "Phage"
        else:
            prefix = "Inf"
        labels.append("%s%d" % (prefix, k + 1))
    return labels


def substrate_labels(names, ns_count, ss_count):
    ns = names.ns if len(names.ns) == ns_count else ["NS%d" % (k + 1) for k in range(ns_count)]
    ss = names.ss if len(names.ss) == ss_count else ["SS%d" % (k + 1) for k in range(ss_count)]
    return ns, ss
