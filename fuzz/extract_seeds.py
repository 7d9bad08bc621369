#!/usr/bin/env python3
"""Writes the fuzzer's seed scripts into a directory: every example model and
every script written out in the tests (a run of adjacent C++ string literals
that holds a "declare" line).

Usage: extract_seeds.py ROOT OUTDIR
"""
import hashlib
import pathlib
import re
import sys

LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*)"')
# Between two literals that the compiler joins: blanks and comments only.
JOINER = re.compile(r'(?:\s|//[^\n]*\n|/\*.*?\*/)*', re.S)
ESCAPES = {'n': '\n', 't': '\t', 'r': '\r', '0': '\0', '\\': '\\', '"': '"', "'": "'", 'a': '\a',
           'b': '\b', 'f': '\f', 'v': '\v', '?': '?'}


def unescape(text):
    out, i = [], 0
    while i < len(text):
        c = text[i]
        if c != '\\' or i + 1 == len(text):
            out.append(c)
            i += 1
            continue
        e = text[i + 1]
        if e == 'x':
            m = re.match(r'[0-9a-fA-F]+', text[i + 2:])
            out.append(chr(int(m.group(0), 16) & 0xff) if m else 'x')
            i += 2 + (len(m.group(0)) if m else 0)
        else:
            out.append(ESCAPES.get(e, e))
            i += 2
    return ''.join(out)


def scripts_in(source):
    pos = 0
    while True:
        m = LITERAL.search(source, pos)
        if not m:
            return
        # Skip character literals such as '"'.
        if m.start() > 0 and source[m.start() - 1] == "'":
            pos = m.start() + 1
            continue
        parts, end = [m.group(1)], m.end()
        while True:
            j = JOINER.match(source, end).end()
            n = LITERAL.match(source, j)
            if not n:
                break
            parts.append(n.group(1))
            end = n.end()
        pos = end
        text = unescape(''.join(parts))
        if re.search(r'(?im)^declare\r?$', text):
            yield text


def main():
    root, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    seeds = [p.read_bytes() for p in sorted((root / 'examples').rglob('*.txt'))]
    for source in sorted((root / 'tests').rglob('*.[ch]*')):
        seeds += [s.encode('latin-1') for s in scripts_in(source.read_text(encoding='utf-8', errors='replace'))]
    for seed in seeds:
        (out / hashlib.sha1(seed).hexdigest()).write_bytes(seed)
    print(f'{len(seeds)} seed scripts in {out}')


if __name__ == '__main__':
    main()
